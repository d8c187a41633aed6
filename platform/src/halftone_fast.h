// The fast halftone path between two 24-bit bitmaps: the same bytes as
// StretchRows, from 32-bit integer sums and vector kernels.
//
// Order of work for one destination row: the source rows it covers are
// summed vertically with their weights into one row of 32-bit lanes
// (B, G, R interleaved, as in the source), then those lanes are summed
// horizontally per destination pixel and divided by the pixel's total,
// rounding halves up. Summing in the other order gives the same integers,
// so the result equals the plain path's. A row whose source rows and
// weights repeat those of the row above is a copy of it.
//
// Taken only when every pixel is wholly inside the source (one total for
// all), vertical weights fit 15 bits (the kernels multiply 16-bit halves)
// and the total allows the exact divider; everything else is the plain
// path's.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/exact_division.h"
#include "halftone.h"

namespace platform::gdi {

using core::LaneDivider;
using core::NarrowDivider;

// The vector kernels, one table per instruction set, same results.
struct HalftoneKernels {
    // sums[k] = sum of weights[r] * rows[r][k] over r < count, for k < lanes.
    // Weights below 2^15.
    void (*vertical_sums)(const BYTE* const* rows, const std::int32_t* weights, int count,
                          int lanes, std::uint32_t* sums);
    // out[k] = divide(sums[k] + sums[k + 3] + ... + sums[k + 3 (taps - 1)] + half)
    // for k < lanes: the means of `taps` neighbouring pixels, B, G, R. Reads
    // sums up to lanes + 3 (taps - 1); the result must be below 256.
    void (*block_means)(const std::uint32_t* sums, int taps, int lanes, std::uint32_t half,
                        LaneDivider divide, BYTE* out);
    // Both at once in 16-bit lanes, for totals up to NarrowDivider's:
    // out[k] = divide(half + sum over r < count, t < taps of
    //                 weights[r] * rows[r][k + 3 t])
    // for k < lanes - 3 (taps - 1), reading rows[r][0, lanes).
    void (*narrow_block_means)(const BYTE* const* rows, const std::int32_t* weights, int count,
                               int taps, int lanes, std::uint32_t half, NarrowDivider divide,
                               BYTE* out);
    // The means of the 2 x 2 blocks of two rows a, b of 2 n pixels each:
    //   out[3 i + c] = (a[6 i + c] + a[6 i + 3 + c] + b[6 i + c] + b[6 i + 3 + c] + 2) >> 2
    // for i < n, c < 3, reading a and b [0, 6 n) and writing out [0, 3 n).
    // Null where the instruction set lacks the byte shuffles it needs.
    void (*box2x2_means)(const BYTE* a, const BYTE* b, int n, BYTE* out);
};

// The kernels' last lanes, one at a time, by the formulas above.
inline void VerticalSumsTail(const BYTE* const* rows, const std::int32_t* weights, int count,
                             int from, int lanes, std::uint32_t* sums) {
    for (int k = from; k < lanes; ++k) {
        std::uint32_t sum = 0;
        for (int r = 0; r < count; ++r) sum += rows[r][k] * std::uint32_t(weights[r]);
        sums[k] = sum;
    }
}

inline void BlockMeansTail(const std::uint32_t* sums, int taps, int from, int lanes,
                           std::uint32_t half, LaneDivider divide, BYTE* out) {
    for (int k = from; k < lanes; ++k) {
        std::uint32_t sum = half;
        for (int t = 0; t < taps; ++t) sum += sums[k + 3 * t];
        out[k] = static_cast<BYTE>(divide(sum));
    }
}

inline void NarrowBlockMeansTail(const BYTE* const* rows, const std::int32_t* weights,
                                 int count, int taps, int from, int limit, std::uint32_t half,
                                 NarrowDivider divide, BYTE* out) {
    for (int k = from; k < limit; ++k) {
        std::uint32_t sum = half;
        for (int r = 0; r < count; ++r) {
            std::uint32_t block = 0;
            for (int t = 0; t < taps; ++t) block += rows[r][k + 3 * t];
            sum += block * std::uint32_t(weights[r]);
        }
        out[k] = static_cast<BYTE>(divide(sum));
    }
}

// The exact 2 x 2 mean of one destination channel, for the kernels' last
// pixels: a halving both ways gives each destination pixel two whole source
// pixels along each axis, every weight 1 and a total of 4, so the general
// (sum + total / 2) / total is (sum + 2) / 4, which for a sum of at most
// 4 * 255 is (sum + 2) >> 2 in 16 bits.
inline void Box2x2MeansTail(const BYTE* a, const BYTE* b, int from, int n, BYTE* out) {
    for (int i = from; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            const int k = 6 * i + c;
            out[3 * i + c] = static_cast<BYTE>((a[k] + a[k + 3] + b[k] + b[k + 3] + 2) >> 2);
        }
}

// HalftoneKernels::box2x2_means with SSSE3's byte shuffles; only where the
// processor has SSSE3.
void Ssse3Box2x2Means(const BYTE* a, const BYTE* b, int n, BYTE* out);

// The SSE2 table takes SSSE3's box2x2_means where the processor has it.
// x86-64 only.
const HalftoneKernels& Sse2Kernels();
const HalftoneKernels& Avx2Kernels();  // only where the processor has AVX2

// The table of a fast path, or null for the plain one and for any path
// this build has no kernels for (all but plain outside x86-64).
const HalftoneKernels* KernelsOf(KernelPath path);

// How destination pixels take source pixels along a row.
enum class RowShape {
    BlockMeans,  // integer shrink by at most kMaxBlock: `block` neighbours each, weight 1
    Box2x2,      // BlockMeans halving both ways: rows of two source rows take box2x2_means
    Replicate,   // the width divides the destination's: one source pixel each
    TwoTap,      // one or two source pixels each (enlargement, shrinks up to 2x)
    General,
};

// Per-call tables of the fast path, read by every band.
struct FastPlan {
    static constexpr int kMaxBlock = 8;
    RowShape shape = RowShape::General;
    int block = 1;            // BlockMeans: source pixels per destination pixel
    int span = 0;             // source pixels read per row
    bool identity = false;    // Replicate: destination pixel i is source pixel i
    std::uint64_t total = 0;  // the total of every destination pixel
    int max_rows = 0;         // most source rows one destination row reads
    // Replicate and TwoTap: the first source pixel's lane in the row sums,
    // and TwoTap's two weights (the second 0 for a single tap).
    std::vector<std::int32_t> lane;
    std::vector<std::uint32_t> weight0, weight1;
    // Row j (of the plan's rows) reads the same source rows with the same
    // weights as row j - 1.
    std::vector<bool> repeats_above;
};

// The fast tables for a plan, or nothing when the plan needs the plain path.
std::optional<FastPlan> PlanFast(const StretchPlan& plan);

// Fills the plan's destination rows [row_begin, row_end), as StretchRows.
void FastStretchRows(const StretchPlan& plan, const FastPlan& fast,
                     const HalftoneKernels& kernels, int row_begin, int row_end);

}  // namespace platform::gdi
