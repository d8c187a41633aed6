// The engine's AVX2 row kernels of the bilinear method compiled here the
// way the engine compiles them (its headers first, then its row file
// under an AVX2 target pragma), so that the benchmark can call one of the
// file's inner loops, which the engine keeps to itself.
#include <cstring>
#include <vector>

#include "band_kernels.h"
#include "intrinsic_kernels.h"

#define VS_BILINEAR_ROWS DispatchBenchBilinearRowsAvx2
#define VS_ROWS_FILE "bilinear_rows.inc"

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#define VS_ROWS_AVX2 1
#include VS_ROWS_FILE

namespace vs_dispatch {

void IntrinsicShuffledPairs(const std::uint8_t* vert, const scale::BilinearMethod::RowTables& t,
                            std::uint8_t* out, std::size_t n) {
    scale::WeighShuffledPairs(vert, t, scale::HighDivision(t.HighDivX), out, n, nullptr, nullptr);
}

}  // namespace vs_dispatch

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
