// The two row kernels of the fast paths, one set per instruction set.
//
// Blending is separable here because the routine's own arithmetic is: for a
// destination pixel, a = p00 + (p10 - p00) * fx and b = p01 + (p11 - p01) * fx
// depend only on its column and on one source row each, so a whole source
// row can be blended along the columns once and reused by every destination
// row that needs it. Both kernels evaluate exactly the routine's expressions
// in double precision (no fused multiply-add, no reordering), so they give
// the plain path's values; only the order in which pixels are done differs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zoomdemo {

struct RowKernels {
    // out[3i + c] = p0 + (p1 - p0) * fraction[i] for channel c (blue, green,
    // red) of columns i = 0..n-1, p0 at src_row + src_offset[i] and p1 the next
    // pixel. `out` holds 3n + 1 doubles (a kernel may write one past 3n).
    void (*blend_along_row)(const std::uint8_t* src_row, const std::size_t* src_offset,
                            const double* fraction, std::int32_t n, double* out);
    // For pixels i = 0..n-1 from `dest` on: bytes 0 to 2 become v = a + (b - a)
    // * fy rounded to nearest, ties to even, clamped to 0..255, with a and b
    // from two rows made by blend_along_row. Byte 3 keeps its value.
    void (*blend_across_rows)(const double* a, const double* b, double fy, std::int32_t n,
                              std::uint8_t* dest);
};

extern const RowKernels kPortableKernels;
#if defined(__x86_64__)
extern const RowKernels kSse2Kernels;
extern const RowKernels kAvx2Kernels;
#endif

}  // namespace zoomdemo

namespace zoomdemo {

struct ZoomFrame;

// The whole call by the given kernels: the column table, then bands of
// destination rows on oneTBB's threads (rows_per_band > 0 fixes their height).
// Falls back to the plain rows where a table cannot be had.
void ZoomInBands(const ZoomFrame& frame, const RowKernels& kernels, std::int32_t rows_per_band);

}  // namespace zoomdemo
