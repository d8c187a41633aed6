// RunZoom: the demo's call of ZoomRoutine, with the fixed point at the outer
// corner next to pixel (1, 1) (the lower-left corner of a bottom-up picture).
#pragma once

#include <cstdint>

#include "zoomdemo/pixel_grid.h"
#include "zoomdemo/zoom_routine.h"

namespace zoomdemo {

// The magnification times ten, rounded to nearest with ties to even. For Mag
// = slider value / 10 in single precision this gives back the slider value.
std::int32_t MagTenthsOf(float Mag);

// Fills a block from the two grids: sizes from the grids themselves, so they
// always match the memory, and Spare 1.
void FillZoomParams(ZoomParams& Params, const PixelGrid& SrcGrid, PixelGrid& DestGrid);

// Refills the caller's block from the two grids (sizes from the grids
// themselves, so they always match the memory; Spare 1) and calls
// ZoomRoutine(&Params, 0.0, DestHeight as a float, MagTenthsOf(Mag)), which
// makes the fixed point (0, 0). The destination's unwritten pixels keep
// their bytes.
void RunZoom(ZoomParams& Params, const PixelGrid& SrcGrid, PixelGrid& DestGrid,
             float Mag);

}  // namespace zoomdemo
