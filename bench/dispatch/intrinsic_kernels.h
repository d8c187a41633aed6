// Today's AVX2 horizontal pass of the bilinear method, reachable from the
// benchmark (intrinsic_kernels.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "scale/resample_kernels.h"

namespace vs_dispatch {

// One destination row from the vertically interpolated row `vert` through
// the shuffle tables, divided by HighDivX.
void IntrinsicShuffledPairs(const std::uint8_t* vert, const scale::BilinearMethod::RowTables& t,
                            std::uint8_t* out, std::size_t n);

}  // namespace vs_dispatch
