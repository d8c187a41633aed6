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

#include "core/bitmap.h"

namespace zoomdemo {

// At most this many destination rows are blended from one pair at a time
// (a magnification of 10 gives 10).
inline constexpr std::int32_t kMaxRowsPerPair = 16;

// The column table as the kernels read it (plain pointers: the kernels'
// files use nothing of the standard library's templates).
struct ColumnTable {
    const std::int32_t* src_column;  // 0-based column of P00, per written column
    const double* fraction;          // fx, per written column
    std::int32_t n;                  // written columns
    std::int32_t src_lowest;         // source columns src_lowest ..
    std::int32_t src_pixels;         // .. src_lowest + src_pixels - 1 are read
    bool ascending;                  // src_column never falls from one column to the next
    // 8 * (src_column - src_lowest), per written column: how many doubles
    // its pair's 8 lie from the lowest pair's in a row of pairs, ready to be
    // an address's index.
    const std::int32_t* pair_slot;
};

// Source pixel pairs a kernel may hold as doubles at a time: 8 doubles each,
// 4 KiB in all, so that they stay in the first-level cache.
inline constexpr std::int32_t kPairsPerChunk = 64;

// Kernels for calls whose every fx and fy is a multiple of 2^-bits, bits at
// most kMaxShortBits (magnifications 1, 2, 4 and 8 and their inverses at the
// demo's fixed point). Then each of the routine's double-precision steps is
// exact: a and b are multiples of 2^-bits below 256, b - a too, (b - a) * fy
// and v multiples of 2^-2bits below 256, all well inside 53 bits. So v is
// exactly V / 2^(2 bits) for the integer V = A * 2^bits + (B - A) * ky, with
// A = p00 * 2^bits + (p10 - p00) * kx (B likewise), kx = fx * 2^bits and
// ky = fy * 2^bits; and rounding v to nearest, ties to even, is rounding V
// by the same rule in integers. With bits <= 3, V < 255 * 64 fits 16 bits.
inline constexpr int kMaxShortBits = 3;

struct ShortRowKernels {
    // out[4i + c] = A for channels c = 0..3 (the fourth is carried and
    // dropped) of columns i = 0..n-1, from p0 at column src_column[i] of
    // src_row, p1 the next, and kx4[4i..4i+3] = kx. `out` holds 4n + 16.
    void (*blend_along_row)(const std::uint8_t* src_row, const ColumnTable& table,
                            const std::int16_t* kx4, int bits, std::int16_t* out);
    // As RowKernels::blend_across_rows, from two rows of A and B.
    void (*blend_across_rows)(const std::int16_t* a, const std::int16_t* b, const double* fy,
                              int bits, core::View dest);
};

#if defined(__x86_64__)
extern const ShortRowKernels kShortAvx2Kernels;
#endif

// For a kernel that gathers a row's bytes with byte shuffles. The values
// blend_along_row makes (three a column) go in runs of four, out[4q] to
// out[4q + 3], and every pixel pair that a run reads lies in one 16-byte
// window of the source row. For run q: window[q] is the window's first byte
// in the row; control[16q + 4l ..] holds, for its output l, p0's byte within
// the window, 0x80, p1's byte, 0x80 (a byte shuffle then makes the 32-bit
// lane p0 + p1 * 2^16); scale[4q + l] is the output's fx * 2^23, a whole
// number since fx is a multiple of 2^-23. Then a = p0 + (p1 - p0) * fx is
// exactly (p0 * 2^23 + (p1 - p0) * scale) * 2^-23, all of it in 32 bits.
struct WindowTable {
    const std::int32_t* window;
    const std::uint8_t* control;
    const std::int32_t* scale;
    std::int32_t runs;  // even; the outputs past 4 * runs are left to plain code
    // Set when runs 2g and 2g + 1 (a kernel's step of eight) share their
    // window and their lanes hold the step's outputs 0 1 4 5 and 2 3 6 7.
    bool shared;
};

struct RowKernels {
    // out[3i + c] = p0 + (p1 - p0) * fraction[i] for channel c (blue, green,
    // red) of columns i = 0..n-1, p0 the pixel at column src_column[i] of
    // src_row and p1 the next. `out` holds 3n + 1 doubles (a kernel may write
    // one past 3n); `scratch` holds 8 * kPairsPerChunk doubles, 32-byte
    // aligned, for a kernel that turns each source pixel into doubles once
    // when columns outnumber them.
    void (*blend_along_row)(const std::uint8_t* src_row, const ColumnTable& table, double* out,
                            double* scratch);
    // For the destination rows that land on the same pair of source rows:
    // `dest` is their written columns (width n, at most kMaxRowsPerPair
    // rows), row j with its own fy[j]. In pixel i of each, bytes 0 to 2
    // become v = a + (b - a) * fy[j] rounded to nearest, ties to even,
    // clamped to 0..255, with a and b from two rows made by blend_along_row.
    // Byte 3 keeps its value. Doing the rows of a pair together reads a and
    // b once for all of them.
    void (*blend_across_rows)(const double* a, const double* b, const double* fy,
                              core::View dest);
    // For calls with short fractions; none where plain doubles are as fast
    // (without 16 lanes a vector, integers gain nothing over them).
    const ShortRowKernels* short_fractions;
    // As blend_along_row, the same values, by the windows of a call whose
    // pairs fit them; none where the kernels have no byte shuffle.
    void (*blend_along_row_by_windows)(const std::uint8_t* src_row, const ColumnTable& table,
                                       const WindowTable& windows, double* out);
};

extern const RowKernels kPortableKernels;
#if defined(__x86_64__)
extern const RowKernels kSse2Kernels;
extern const RowKernels kAvx2Kernels;
#endif

}  // namespace zoomdemo

namespace zoomdemo {

enum class ZoomPath;

// The row kernels of a fast path that runs here; none for the plain path
// and for one that does not run.
const RowKernels* RowKernelsOf(ZoomPath path);

}  // namespace zoomdemo
