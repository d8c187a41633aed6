// What the row kernels of method 2 share: the buffered way to make rows
// (BufferedRows), walked with the steps of one kernel set, and the plain
// byte loops that every set ends its rows with.
//
// Each destination row is made in two steps, each a plain loop over bytes:
// down the two source rows into a buffer of vertically interpolated bytes,
// then across, every destination byte the weighted pair of its left and
// right buffer bytes (BilinearMethod::RowTables). Both divisions go through
// the exact dividers, so every byte is the plain method's: the vertical
// value of a column is the same whether the cache of the plain method kept
// it or this buffer does.
//
// Where the source is more than twice as wide as the destination, only
// the pixels that some destination pixel uses are interpolated down: they
// are gathered from both source rows first (RowTables::GatherFirst).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/exact_division.h"
#include "scale/resample_kernels.h"

namespace scale {

// out[b] = (r0[b] * w0 + r1[b] * w1) / d, truncated, for bytes [b, n).
inline void WeighPairsFrom(std::size_t b, const std::uint8_t* r0, const std::uint8_t* r1,
                           std::uint32_t w0, std::uint32_t w1, core::ExactDivider div,
                           std::uint8_t* out, std::size_t n) {
    for (; b < n; ++b) {
        out[b] = std::uint8_t(div.Divide(std::uint32_t(r0[b]) * w0 + std::uint32_t(r1[b]) * w1));
    }
}

// The same with a weight pair per byte.
inline void WeighPairsByByteFrom(std::size_t b, const std::uint8_t* left,
                                 const std::uint8_t* right, const std::uint16_t* w_left,
                                 const std::uint16_t* w_right, core::ExactDivider div,
                                 std::uint8_t* out, std::size_t n) {
    for (; b < n; ++b) {
        out[b] = std::uint8_t(
            div.Divide(std::uint32_t(left[b]) * w_left[b] + std::uint32_t(right[b]) * w_right[b]));
    }
}

// The two source rows of destination row i and their weights: the row at
// or before the exact position SrcMaxY * i / DstMaxY weighs DstMaxY - ry,
// the next one ry (the remainder); on the last source row, with ry = 0,
// the row stands in for the next.
struct SourceRows {
    std::int64_t sy;  // index of the first
    const std::uint8_t* row0;
    const std::uint8_t* row1;
    std::uint32_t w0, w1;
};

inline SourceRows SourceRowsOf(const ScaleFrame& f, std::int32_t i) {
    const std::int64_t n = std::int64_t{f.SrcMaxY()} * i;
    const std::int64_t sy = n / f.DstMaxY();
    const auto ry = std::uint32_t(n % f.DstMaxY());
    const std::uint8_t* row0 = f.Src.Row(std::int32_t(sy));
    const std::uint8_t* row1 = sy < f.SrcMaxY() ? row0 + f.Src.stride : row0;
    return {sy, row0, row1, std::uint32_t(f.DstMaxY()) - ry, ry};
}

// The two steps of the buffered rows in one kernel set.
struct BufferedSteps {
    // out[b] = (r0[b] * w0 + r1[b] * w1) / DstMaxY, truncated, for b < n:
    // down two whole source rows, and down the pixels gathered from them.
    using Down = void (*)(const BilinearMethod::RowTables& t, const std::uint8_t* r0,
                          const std::uint8_t* r1, std::uint32_t w0, std::uint32_t w1,
                          std::uint8_t* out, std::size_t n);
    Down down_rows;
    Down down_gathered;
    // out[b] = (left[b] * LeftWeight[b] + right[b] * RightWeight[b]) / DstMaxX,
    // truncated, for b < n.
    void (*across)(const BilinearMethod::RowTables& t, const std::uint8_t* left,
                   const std::uint8_t* right, std::uint8_t* out, std::size_t n);
};

// Destination rows [y0, y1) the buffered way, by the given steps.
void BufferedRows(const BilinearMethod& method, std::int32_t y0, std::int32_t y1,
                  const BufferedSteps& steps);

// A weight whose pairs can be made in 16-bit lanes, down a row pair
// (D = DstMaxY) or across a column pair (D = DstMaxX). The value
// (a * (D - r) + b * r) / D of a byte a and a byte b weighing r is
// a + floor((b - a) * r / D), or b + floor((a - b) * (D - r) / D) with the
// two swapped; taking the swap where r > D - r, the weight w = min(r, D - r)
// is at most D / 2, and m stands for w / D if
// floor(d * m / 2^16) == floor(d * w / D) for every d in [-255, 255], which
// a 16-bit multiply-high gives for sixteen bytes at once. Many weights admit
// such an m, but none whose w / D is a fraction with a denominator below
// 256 (other than one that m / 2^16 is exactly): some d then lands exactly
// on an integer, which no other m reaches from both sides.
struct RowMultiplier {
    bool swap;  // b is the base: the second row (column) weighs more
    std::int16_t m;
};

// The multiplier of the weight r of the second row (0 <= r <= den), if one
// is exact for every difference d; for divisors den up to 32767. Checks all
// the d at once in vector lanes; defined on x86-64 only
// (bilinear_multipliers_avx2.cpp), for a processor with AVX2.
std::optional<RowMultiplier> RowMultiplierAvx2(std::uint32_t den, std::uint32_t r);

// The RowMultiplier of every weight r (0 <= r <= den) of one divisor.
class WeightMultipliers {
public:
    static constexpr std::int16_t kNone = -1;
    // by_weight[w] for w = 0 .. den / 2: the multiplier of w, or kNone.
    WeightMultipliers(std::uint32_t den, std::vector<std::int16_t> by_weight)
        : den_(den), by_weight_(std::move(by_weight)),
          every_(std::find(by_weight_.begin(), by_weight_.end(), kNone) == by_weight_.end()) {}
    std::uint32_t Den() const { return den_; }
    // Whether every multiple of step (0 < step) up to den has a multiplier;
    // known once per divisor where every weight has one.
    bool EveryMultipleOf(std::uint32_t step) const {
        if (every_) return true;
        for (std::uint32_t w = 0; w <= den_ / 2; w += step) {
            if (by_weight_[w] == kNone) return false;  // w and den - w share one
        }
        return true;
    }
    // What RowMultiplierAvx2(den, r) gives.
    std::optional<RowMultiplier> Of(std::uint32_t r) const {
        if (r > den_) return std::nullopt;
        const bool swap = r > den_ - r;
        const std::int16_t m = by_weight_[swap ? den_ - r : r];
        if (m == kNone) return std::nullopt;
        return RowMultiplier{swap, m};
    }

private:
    std::uint32_t den_;
    std::vector<std::int16_t> by_weight_;
    bool every_;  // every weight has a multiplier
};

// Those of a divisor den (1 to 32767), or null for any other; made on
// first use and kept for later calls with the same divisor. For a
// processor with AVX2 (bilinear_multipliers_avx2.cpp).
#if defined(__x86_64__)
std::shared_ptr<const WeightMultipliers> WeightMultipliersAvx2(std::uint32_t den);
#else
// No AVX2 kernels to use them.
inline std::shared_ptr<const WeightMultipliers> WeightMultipliersAvx2(std::uint32_t) {
    return nullptr;
}
#endif

// The gathering kernel's steps of four pixels in a destination row of
// row_bytes bytes whose last 8-byte store, 6 bytes past its pixels, stays
// within the row.
inline std::size_t GatheredStoreSteps(std::size_t row_bytes) {
    return row_bytes >= 2 ? (row_bytes - 2) / 12 : 0;
}

// The AVX2 kernel's step across through the shuffle tables
// (RowTables::Shuffled), dividing by HighDivX: one destination row of n
// bytes from the vertically interpolated row `vert`, readable 16 bytes
// past every window start. For benchmarks of this loop; defined on x86-64
// only (bilinear_avx2.cpp), for a processor with AVX2.
void ShuffledPairsAvx2(const std::uint8_t* vert, const BilinearMethod::RowTables& t,
                       std::uint8_t* out, std::size_t n);

}  // namespace scale
