/*
 * Describes two grids in a parameter block and runs the zoom on it. The block borrows the grids'
 * bytes, so its pointers must not be used after either grid is destroyed.
 */
#include "zoomdemo/run_zoom.h"

#include <cmath>

namespace zoomdemo {

std::int32_t MagTenthsOf(float Mag) {
    // In the default rounding mode 2.25 gives 22.5, a tie, and so 22.
    return static_cast<std::int32_t>(std::lrint(double{Mag} * 10.0));
}

void FillZoomParams(ZoomParams& Params, const PixelGrid& SrcGrid, PixelGrid& DestGrid) {
    Params.DestWidth = DestGrid.Width();
    Params.DestHeight = DestGrid.Height();
    Params.SrcBits = SrcGrid.Data();
    Params.DestBits = DestGrid.Data();
    Params.SrcWidth = SrcGrid.Width();
    Params.SrcHeight = SrcGrid.Height();
    Params.Spare = 1;
}

void RunZoom(ZoomParams& Params, const PixelGrid& SrcGrid, PixelGrid& DestGrid, float Mag) {
    // Must come first: the anchor below reads the DestHeight set here.
    FillZoomParams(Params, SrcGrid, DestGrid);
    // AnchorX 0 and AnchorTopY = DestHeight put the fixed point at (0, 0).
    ZoomRoutine(&Params, 0.0f, static_cast<float>(Params.DestHeight), MagTenthsOf(Mag));
}

}  // namespace zoomdemo
