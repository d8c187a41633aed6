// The fast path's vector kernels: one table of functions per instruction
// set, each function with the same results as its plain tail below, which
// also finishes the lanes a vector does not fill. Kernels read and write
// rows of 24-bit blue, green, red, and only the rows they are given.
#pragma once

#include <cstdint>

#include "area_average/area_average.h"
#include "core/exact_division.h"

namespace area_average {

using core::LaneDivider;
using core::NarrowDivider;

// The vector kernels, one table per instruction set, same results.
struct Kernels {
    // sums[k] = sum of weights[r] * rows[r][k] over r < count, for k < lanes.
    // Weights below 2^15.
    void (*vertical_sums)(const std::uint8_t* const* rows, const std::int32_t* weights, int count,
                          int lanes, std::uint32_t* sums);
    // out[k] = divide(sums[k] + sums[k + 3] + ... + sums[k + 3 (taps - 1)] + half)
    // for k < lanes: the means of `taps` neighbouring pixels, B, G, R. Reads
    // sums up to lanes + 3 (taps - 1); the result must be below 256.
    void (*block_means)(const std::uint32_t* sums, int taps, int lanes, std::uint32_t half,
                        LaneDivider divide, std::uint8_t* out);
    // Both at once in 16-bit lanes, for totals up to NarrowDivider's:
    // out[k] = divide(half + sum over r < count, t < taps of
    //                 weights[r] * rows[r][k + 3 t])
    // for k < lanes - 3 (taps - 1), reading rows[r][0, lanes).
    void (*narrow_block_means)(const std::uint8_t* const* rows, const std::int32_t* weights,
                               int count, int taps, int lanes, std::uint32_t half,
                               NarrowDivider divide, std::uint8_t* out);
    // The means of the 2 x 2 blocks of two rows a, b of 2 n pixels each:
    //   out[3 i + c] = (a[6 i + c] + a[6 i + 3 + c] + b[6 i + c] + b[6 i + 3 + c] + 2) >> 2
    // for i < n, c < 3, reading a and b [0, 6 n) and writing out [0, 3 n).
    // Null where the instruction set lacks the byte shuffles it needs.
    void (*box2x2_means)(const std::uint8_t* a, const std::uint8_t* b, int n, std::uint8_t* out);
};

// The kernels' last lanes, one at a time, by the formulas above.
inline void VerticalSumsTail(const std::uint8_t* const* rows, const std::int32_t* weights,
                             int count, int from, int lanes, std::uint32_t* sums) {
    for (int k = from; k < lanes; ++k) {
        std::uint32_t sum = 0;
        for (int r = 0; r < count; ++r) sum += rows[r][k] * std::uint32_t(weights[r]);
        sums[k] = sum;
    }
}

inline void BlockMeansTail(const std::uint32_t* sums, int taps, int from, int lanes,
                           std::uint32_t half, LaneDivider divide, std::uint8_t* out) {
    for (int k = from; k < lanes; ++k) {
        std::uint32_t sum = half;
        for (int t = 0; t < taps; ++t) sum += sums[k + 3 * t];
        out[k] = static_cast<std::uint8_t>(divide(sum));
    }
}

inline void NarrowBlockMeansTail(const std::uint8_t* const* rows, const std::int32_t* weights,
                                 int count, int taps, int from, int limit, std::uint32_t half,
                                 NarrowDivider divide, std::uint8_t* out) {
    for (int k = from; k < limit; ++k) {
        std::uint32_t sum = half;
        for (int r = 0; r < count; ++r) {
            std::uint32_t block = 0;
            for (int t = 0; t < taps; ++t) block += rows[r][k + 3 * t];
            sum += block * std::uint32_t(weights[r]);
        }
        out[k] = static_cast<std::uint8_t>(divide(sum));
    }
}

// The exact 2 x 2 mean of one destination channel, for the kernels' last
// pixels: a halving both ways gives each destination pixel two whole source
// pixels along each axis, every weight 1 and a total of 4, so the general
// (sum + total / 2) / total is (sum + 2) / 4, which for a sum of at most
// 4 * 255 is (sum + 2) >> 2 in 16 bits.
inline void Box2x2MeansTail(const std::uint8_t* a, const std::uint8_t* b, int from, int n,
                            std::uint8_t* out) {
    for (int i = from; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            const int k = 6 * i + c;
            out[3 * i + c] =
                static_cast<std::uint8_t>((a[k] + a[k + 3] + b[k] + b[k + 3] + 2) >> 2);
        }
}

// Kernels::box2x2_means with SSSE3's byte shuffles; only where the
// processor has SSSE3.
void Ssse3Box2x2Means(const std::uint8_t* a, const std::uint8_t* b, int n, std::uint8_t* out);

// The SSE2 table takes SSSE3's box2x2_means where the processor has it.
// x86-64 only.
const Kernels& Sse2Kernels();
const Kernels& Avx2Kernels();  // only where the processor has AVX2

// The table of a fast path, or null for the plain one and for any path
// this build has no kernels for (all but plain outside x86-64).
const Kernels* KernelsOf(KernelPath path);

}  // namespace area_average
