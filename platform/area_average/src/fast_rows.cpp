#include "fast_rows.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace area_average {

namespace {

// The checks below look at every entry without stopping at the first
// mismatch, so that they run as vector loops: these tables are read on one
// thread before the bands start.
bool AllFull(const AxisTaps& taps) {
    std::int64_t differs = 0;
    for (const std::int64_t t : taps.total) differs |= t ^ taps.full_total;
    return differs == 0;
}

int TapCount(const AxisTaps& taps, int i) { return taps.start[i + 1] - taps.start[i]; }

bool SameTaps(const AxisTaps& taps, int a, int b) {
    if (taps.first[a] != taps.first[b] || TapCount(taps, a) != TapCount(taps, b)) return false;
    return std::equal(taps.weight.begin() + taps.start[a], taps.weight.begin() + taps.start[a + 1],
                      taps.weight.begin() + taps.start[b]);
}

RowShape ShapeOf(const AxisTaps& x, std::uint64_t total, int& block) {
    const int n = x.size();
    if (x.full_total == 1) return RowShape::Replicate;
    // Shrinking by a whole factor f: pixel i reads f pixels from first[0] + f i.
    const std::int64_t f = x.full_total;
    if (f <= FastPlan::kMaxBlock && total <= LaneDivider::kMaxDivisor &&
        std::int64_t{x.src_end} - x.src_begin == f * n) {
        // Pixel i's taps start at weight f i and at source pixel
        // src_begin + f i, and the last one's end at f n.
        std::int32_t differs = x.start[n] ^ static_cast<std::int32_t>(f * n);
        const int* first = x.first.data();
        const std::int32_t* start = x.start.data();
        const std::int32_t step = static_cast<std::int32_t>(f);
        for (std::int32_t i = 0; i < n; ++i)
            differs |= (first[i] ^ (x.src_begin + step * i)) | (start[i] ^ (step * i));
        if (differs == 0) {
            block = static_cast<int>(f);
            return block == 2 && total == 4 ? RowShape::Box2x2 : RowShape::BlockMeans;
        }
    }
    for (int i = 0; i < n; ++i)
        if (TapCount(x, i) > 2) return RowShape::General;
    return RowShape::TwoTap;
}

}  // namespace

std::optional<FastPlan> PlanFast(const StretchPlan& plan) {
    if (plan.status != PlanStatus::Ready || plan.src.reader != nullptr ||
        plan.dst.writer != nullptr)
        return std::nullopt;
    const AxisTaps& x = plan.x;
    const AxisTaps& y = plan.y;
    // Weights never exceed the full total; the kernels multiply 15-bit weights.
    if (!AllFull(x) || !AllFull(y) || y.full_total >= (1 << 15)) return std::nullopt;
    const std::uint64_t total = std::uint64_t(x.full_total) * std::uint64_t(y.full_total);
    if (total > core::WideDivider::kMaxDivisor) return std::nullopt;

    FastPlan fast;
    fast.total = total;
    fast.span = x.src_end - x.src_begin;
    fast.shape = ShapeOf(x, total, fast.block);
    const int n = x.size();
    if (fast.shape == RowShape::Replicate || fast.shape == RowShape::TwoTap) {
        fast.lane.resize(n);
        for (int i = 0; i < n; ++i) fast.lane[i] = 3 * (x.first[i] - x.src_begin);
        fast.identity = true;
        for (int i = 0; i < n && fast.identity; ++i) fast.identity = fast.lane[i] == 3 * i;
    }
    if (fast.shape == RowShape::TwoTap) {
        fast.weight0.resize(n);
        fast.weight1.resize(n);
        for (int i = 0; i < n; ++i) {
            fast.weight0[i] = static_cast<std::uint32_t>(x.weight[x.start[i]]);
            fast.weight1[i] =
                TapCount(x, i) == 2 ? static_cast<std::uint32_t>(x.weight[x.start[i] + 1]) : 0;
        }
    }
    return fast;
}

namespace {

// The horizontal passes over one row of vertical sums. `Divide` is the
// exact divider for the plan's total: LaneDivider when it allows, else
// WideDivider. Sums stay below 256 times the total.
template <class Divide>
void TwoTapRow(const FastPlan& fast, const std::uint32_t* sums, int n, std::uint64_t half,
               const Divide& divide, std::uint8_t* out) {
    for (int i = 0; i < n; ++i) {
        const std::uint32_t* p = sums + fast.lane[i];
        const std::uint64_t w0 = fast.weight0[i], w1 = fast.weight1[i];
        for (int c = 0; c < 3; ++c)
            out[3 * i + c] = static_cast<std::uint8_t>(divide(w0 * p[c] + w1 * p[c + 3] + half));
    }
}

template <class Divide>
void GeneralRow(const AxisTaps& x, const std::uint32_t* sums, std::uint64_t half,
                const Divide& divide, std::uint8_t* out) {
    const int n = x.size();
    for (int i = 0; i < n; ++i) {
        const std::uint32_t* p = sums + 3 * (x.first[i] - x.src_begin);
        std::uint64_t b = half, g = half, r = half;
        for (std::int32_t k = x.start[i]; k < x.start[i + 1]; ++k, p += 3) {
            const std::uint64_t w = static_cast<std::uint64_t>(x.weight[k]);
            b += w * p[0];
            g += w * p[1];
            r += w * p[2];
        }
        out[3 * i] = static_cast<std::uint8_t>(divide(b));
        out[3 * i + 1] = static_cast<std::uint8_t>(divide(g));
        out[3 * i + 2] = static_cast<std::uint8_t>(divide(r));
    }
}

// A LaneDivider taking the 64-bit sums of the scalar passes (below 2^31
// when it is used).
struct NarrowDivide {
    LaneDivider divide;
    std::uint64_t operator()(std::uint64_t n) const {
        return divide(static_cast<std::uint32_t>(n));
    }
};

// Pixel i of the output takes the pixel at lane[i] of `from`, a row of
// `lanes` bytes. Pixels move as four bytes, the fourth overwritten by the
// next pixel, except the last one and any read that would pass the row
// (which may be a source row at the end of its bitmap).
void Gather(const std::uint8_t* from, int lanes, const std::int32_t* lane, int n,
            std::uint8_t* out) {
    // Lanes never decrease: past the first read that would pass the row,
    // all would.
    int i = 0;
    for (; i + 1 < n && lane[i] + 4 <= lanes; ++i) std::memcpy(out + 3 * i, from + lane[i], 4);
    for (; i < n; ++i) std::memcpy(out + 3 * i, from + lane[i], 3);
}

// BlockMeans' means sit at every `block`-th pixel of the row it fills.
void Compact(const std::uint8_t* from, int block, int n, std::uint8_t* out) {
    const int step = 3 * block;
    int i = 0;
    // Two pixels per eight-byte store while eight bytes fit in the row.
    for (; i + 3 < n; i += 2) {
        std::uint64_t a, b;
        std::memcpy(&a, from + step * i, 8);
        std::memcpy(&b, from + step * (i + 1), 8);
        const std::uint64_t pair = (a & 0xFFFFFF) | (b & 0xFFFFFF) << 24;
        std::memcpy(out + 3 * i, &pair, 8);
    }
    for (; i < n; ++i) std::memcpy(out + 3 * i, from + step * i, 3);
}

}  // namespace

void FastStretchRows(const StretchPlan& plan, const FastPlan& fast,
                     const Kernels& kernels, int row_begin, int row_end) {
    const AxisTaps& x = plan.x;
    const AxisTaps& y = plan.y;
    const int n = x.size();
    const int lanes = 3 * fast.span;
    // Room past the row for TwoTap's second tap of weight 0 and BlockMeans'
    // reads of whole vectors; zeroed so that nothing reads unset memory.
    const std::uint64_t half = fast.total / 2;
    // Totals of 2 to 127 keep every sum within 16 bits.
    const bool narrow_lanes = fast.total >= 2 && fast.total <= NarrowDivider::kMaxDivisor;
    const bool needs_sums = fast.shape == RowShape::TwoTap || fast.shape == RowShape::General ||
                            (!narrow_lanes && fast.total != 1);
    std::vector<std::uint32_t> sums(needs_sums ? std::size_t(lanes) + 3 * FastPlan::kMaxBlock : 0,
                                    0);
    // The band's own rows say how many source rows one of them reads, and
    // whether all of them are 2 x 2 blocks, which need no row of means.
    int max_rows = 0;
    bool all_box2x2 = fast.shape == RowShape::Box2x2 && kernels.box2x2_means != nullptr;
    for (int j = row_begin; j < row_end; ++j) {
        max_rows = std::max(max_rows, TapCount(y, j));
        all_box2x2 = all_box2x2 && TapCount(y, j) == 2;
    }
    const bool needs_means = fast.shape == RowShape::Replicate
                                 ? fast.total != 1
                                 : fast.shape == RowShape::BlockMeans ||
                                       (fast.shape == RowShape::Box2x2 && !all_box2x2);
    std::vector<std::uint8_t> means(needs_means ? std::size_t(lanes) + 8 : 0);
    std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(max_rows));
    std::vector<std::int32_t> weights(static_cast<std::size_t>(max_rows));

    const bool narrow = fast.total <= LaneDivider::kMaxDivisor;
    const LaneDivider lane_divide(narrow ? static_cast<std::uint32_t>(fast.total) : 1);
    const core::WideDivider wide_divide(fast.total);
    const NarrowDivider narrow_divide(narrow_lanes ? static_cast<std::uint32_t>(fast.total) : 2);
    const std::uint8_t* above = nullptr;
    for (int j = row_begin; j < row_end; ++j) {
        std::uint8_t* out = plan.dst.Row(y.dst_begin + j) + std::int64_t{3} * x.dst_begin;
        if (above != nullptr && SameTaps(y, j, j - 1)) {
            std::memcpy(out, above, std::size_t(3) * n);
            above = out;
            continue;
        }
        above = out;
        const int count = TapCount(y, j);
        for (int t = 0; t < count; ++t) {
            rows[t] = plan.src.Row(y.first[j] + t) + std::int64_t{3} * x.src_begin;
            weights[t] = static_cast<std::int32_t>(y.weight[y.start[j] + t]);
        }

        switch (fast.shape) {
        case RowShape::Replicate: {
            // One source pixel per destination pixel: the row's means at
            // the source's width, then spread.
            const std::uint8_t* from = rows[0];
            if (fast.total == 1) {
                // Each destination row is one source row.
            } else if (narrow_lanes) {
                kernels.narrow_block_means(rows.data(), weights.data(), count, 1, lanes,
                                           std::uint32_t(half), narrow_divide, means.data());
                from = means.data();
            } else {
                kernels.vertical_sums(rows.data(), weights.data(), count, lanes, sums.data());
                kernels.block_means(sums.data(), 1, lanes, std::uint32_t(half), lane_divide,
                                    means.data());
                from = means.data();
            }
            if (fast.identity) {
                std::memcpy(out, from, std::size_t(3) * n);
            } else {
                Gather(from, lanes, fast.lane.data(), n, out);
            }
            break;
        }
        case RowShape::Box2x2:
            // Rows of one source row of weight 2 (rows enlarged 3/2, 5/2, ...)
            // are BlockMeans'.
            if (count == 2 && kernels.box2x2_means != nullptr) {
                kernels.box2x2_means(rows[0], rows[1], n, out);
                break;
            }
            [[fallthrough]];
        case RowShape::BlockMeans:
            if (narrow_lanes) {
                kernels.narrow_block_means(rows.data(), weights.data(), count, fast.block,
                                           lanes, std::uint32_t(half), narrow_divide,
                                           means.data());
            } else {
                kernels.vertical_sums(rows.data(), weights.data(), count, lanes, sums.data());
                kernels.block_means(sums.data(), fast.block, lanes, std::uint32_t(half),
                                    lane_divide, means.data());
            }
            Compact(means.data(), fast.block, n, out);
            break;
        case RowShape::TwoTap:
            kernels.vertical_sums(rows.data(), weights.data(), count, lanes, sums.data());
            if (narrow) {
                TwoTapRow(fast, sums.data(), n, half, NarrowDivide{lane_divide}, out);
            } else {
                TwoTapRow(fast, sums.data(), n, half, wide_divide, out);
            }
            break;
        case RowShape::General:
            kernels.vertical_sums(rows.data(), weights.data(), count, lanes, sums.data());
            if (narrow) {
                GeneralRow(x, sums.data(), half, NarrowDivide{lane_divide}, out);
            } else {
                GeneralRow(x, sums.data(), half, wide_divide, out);
            }
            break;
        }
    }
}

}  // namespace area_average
