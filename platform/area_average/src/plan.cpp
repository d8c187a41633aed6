#include "plan.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "core/stepped_quotient.h"

namespace area_average {

namespace {

// Fills [block, size) of a table with copies of its entries [0, block).
template <class T>
void RepeatBlock(T* table, std::size_t block, std::size_t size) {
    for (std::size_t done = block; done < size;) {
        const std::size_t step = std::min(done, size - done);
        std::memcpy(table + done, table, step * sizeof(T));
        done += step;
    }
}

// One axis in units: destination pixel x covers [x * dst_units,
// (x + 1) * dst_units), source pixel s covers [(s - src_pos) * src_units,
// ... + src_units), and only source pixels [src_lo, src_hi) may be read.
struct AxisUnits {
    std::int64_t dst_pos, dst_units, src_pos, src_units;
    std::int64_t src_lo, src_hi;
};

// Fills the taps of destination pixels [lo, hi) into tables sized for the
// most they can take, and cuts the tables to what they took. Area: each
// source pixel counts with the units it shares with the destination pixel.
// Nearest: pixel x takes source pixel src_pos + floor((2 x + 1) * dst_units
// / (2 src_units)). Where no pixel is clipped the caller gives the axis's
// period, src_units: pixel x + period then reads what pixel x reads,
// dst_units source pixels further on, so only the first period is worked
// out and the rest copied.
template <bool kArea>
void FillTaps(const AxisUnits& a, std::int64_t lo, std::int64_t hi, std::int64_t period,
              AxisTaps& taps) {
    int* first_out = taps.first.data();
    std::int64_t* total_out = taps.total.data();
    std::int32_t* start_out = taps.start.data();
    std::int64_t* const weight_out = taps.weight.data();
    std::int32_t weights = 0;
    *start_out++ = 0;

    const std::int64_t x0 = lo - a.dst_pos;
    core::SteppedQuotient begin =
        kArea ? core::SteppedQuotient(x0 * a.dst_units, a.dst_units, a.src_units)
              : core::SteppedQuotient((2 * x0 + 1) * a.dst_units, 2 * a.dst_units, 2 * a.src_units);
    // The run of covered pixels, kept in locals until the loop ends.
    std::int64_t covered_begin = -1;
    std::int64_t src_begin = 0, src_end = 0;
    const std::int64_t worked_out = period > 0 ? std::min(hi, lo + period) : hi;
    for (std::int64_t px = lo; px < worked_out; ++px) {
        // Unclipped, the pixel reads from `offset` units into source pixel
        // whole_first to `last_units` units into whole_last.
        const std::int64_t whole_first = a.src_pos + begin.Quotient();
        const std::int64_t offset = begin.Remainder();
        begin.Next();
        std::int64_t whole_last = whole_first, last_units = 0;
        if (kArea) {
            // The last unit lies in the source pixel where the next
            // destination pixel starts, or in the one before when that
            // starts exactly at this one's end.
            const bool ends_on_edge = begin.Remainder() == 0;
            whole_last = a.src_pos + begin.Quotient() - (ends_on_edge ? 1 : 0);
            last_units = ends_on_edge ? a.src_units : begin.Remainder();
        }
        const std::int64_t first = std::max(whole_first, a.src_lo);
        const std::int64_t last = std::min(whole_last, a.src_hi - 1);
        if (first > last) {
            // Covered pixels form one run: past its end nothing more is covered.
            if (covered_begin >= 0) break;
            continue;
        }
        if (covered_begin < 0) {
            covered_begin = px;
            src_begin = first;
        }
        src_end = last + 1;
        *first_out++ = static_cast<int>(first);
        std::int64_t total = 1;
        if (kArea) {
            total = 0;
            for (std::int64_t s = first; s <= last; ++s) {
                const std::int64_t w =
                    s == whole_first ? (s == whole_last ? a.dst_units : a.src_units - offset)
                                     : (s == whole_last ? last_units : a.src_units);
                weight_out[weights++] = w;
                total += w;
            }
        } else {
            weight_out[weights++] = 1;
        }
        *total_out++ = total;
        *start_out++ = weights;
    }
    std::size_t covered = std::size_t(first_out - taps.first.data());
    if (period > 0) {
        // Each entry from the first period's, so that no entry waits for
        // the one just written; the weights and totals repeat as they are,
        // copied in doubling blocks.
        int* const first = taps.first.data();
        std::int64_t* const total = taps.total.data();
        std::int32_t* const start = taps.start.data();
        const std::size_t p = covered, n = std::size_t(hi - lo);
        const std::int32_t period_weights = start[p];
        int shift = 0;
        std::int32_t weights_before = 0;
        for (std::size_t i = p, j = p; i < n; ++i, ++j) {
            if (j == p) {
                j = 0;
                shift += static_cast<int>(a.dst_units);
                weights_before += period_weights;
            }
            first[i] = first[j] + shift;
            start[i + 1] = start[j + 1] + weights_before;
        }
        RepeatBlock(total, p, n);
        weights = start[n];
        RepeatBlock(weight_out, std::size_t(period_weights), std::size_t(weights));
        covered = n;
        src_end = first[n - 1] + (start[n] - start[n - 1]);
    }
    // Pixels before the covered run took no entries; those after it are cut.
    if (covered_begin >= 0) {
        taps.dst_begin = static_cast<int>(covered_begin);
        taps.dst_end = taps.dst_begin + static_cast<int>(covered);
        taps.src_begin = static_cast<int>(src_begin);
        taps.src_end = static_cast<int>(src_end);
    }
    taps.first.resize(covered);
    taps.total.resize(covered);
    taps.start.resize(covered + 1);
    taps.weight.resize(std::size_t(weights));
}

}  // namespace

AxisTaps BuildAxisTaps(Sampling sampling, std::int64_t dst_pos, std::int64_t dst_len,
                       int dst_limit, std::int64_t src_pos, std::int64_t src_len,
                       int src_lo, int src_hi) {
    AxisTaps taps;
    const std::int64_t g = std::gcd(src_len, dst_len);
    const std::int64_t dst_units = src_len / g;  // length of a destination pixel
    const std::int64_t src_units = dst_len / g;  // length of a source pixel
    const bool area = sampling == Sampling::Area;
    taps.full_total = area ? dst_units : 1;

    const std::int64_t lo = std::max<std::int64_t>(dst_pos, 0);
    const std::int64_t hi = std::min<std::int64_t>(dst_pos + dst_len, dst_limit);
    if (lo >= hi || src_lo >= src_hi) {
        taps.start.push_back(0);
        return taps;
    }
    // A pixel reads at most ceil(dst_units / src_units) + 1 source pixels,
    // and neighbours share at most one, so all of them read at most
    // n + (src_hi - src_lo).
    const std::int64_t n = hi - lo;
    const std::int64_t readable = src_hi - src_lo;
    const std::int64_t most_per_pixel = area ? (dst_units + src_units - 1) / src_units + 1 : 1;
    taps.first.resize(std::size_t(n));
    taps.total.resize(std::size_t(n));
    taps.start.resize(std::size_t(n) + 1);
    taps.weight.resize(std::size_t(std::min(n + readable, n * std::min(most_per_pixel, readable))));
    // No pixel is clipped when the first reads nothing before src_lo and
    // the last nothing from src_hi on (what pixels read only moves right).
    const std::int64_t last_x = hi - 1 - dst_pos;
    const std::int64_t first_read =
        src_pos + (area ? (lo - dst_pos) * dst_units / src_units
                        : (2 * (lo - dst_pos) + 1) * dst_units / (2 * src_units));
    const std::int64_t last_read =
        src_pos + (area ? ((last_x + 1) * dst_units - 1) / src_units
                        : (2 * last_x + 1) * dst_units / (2 * src_units));
    const std::int64_t period = first_read >= src_lo && last_read < src_hi ? src_units : 0;
    const AxisUnits units{dst_pos, dst_units, src_pos, src_units, src_lo, src_hi};
    if (area) {
        FillTaps<true>(units, lo, hi, period, taps);
    } else {
        FillTaps<false>(units, lo, hi, period, taps);
    }
    return taps;
}

StretchPlan PlanStretch(Sampling sampling, const Destination& dst, const Rect& dst_rect,
                        const Source& src, const Rect& src_rect) {
    StretchPlan plan;
    plan.src = src;
    plan.dst = dst;
    const auto [dx, dy, dw, dh] = dst_rect;
    const auto [sx, sy, sw, sh] = src_rect;
    const int src_row_lo = std::max(src.first_row, 0);
    const int src_row_hi = std::min(src.first_row + src.rows.height, src.height);
    const int dst_row_lo = std::max(dst.first_row, 0);
    const int dst_row_hi = std::min(dst.first_row + dst.rows.height, dst.height);
    if (src_row_lo >= src_row_hi || dst_row_lo >= dst_row_hi) return plan;

    // Sums reach 255 * tx * ty: keep that below 2^63.
    if (sampling == Sampling::Area) {
        const unsigned __int128 tx = sw / std::gcd(sw, dw);
        const unsigned __int128 ty = sh / std::gcd(sh, dh);
        if (tx * ty > (static_cast<unsigned __int128>(1) << 55)) {
            plan.status = PlanStatus::TooLarge;
            return plan;
        }
    }
    // Rows outside the destination's band are clipped like any other.
    plan.y = BuildAxisTaps(sampling, dy - dst_row_lo, dh, dst_row_hi - dst_row_lo, sy, sh,
                           src_row_lo, src_row_hi);
    plan.y.dst_begin += dst_row_lo;
    plan.y.dst_end += dst_row_lo;
    plan.x = BuildAxisTaps(sampling, dx, dw, dst.rows.width, sx, sw, 0, src.rows.width);
    if (plan.x.size() > 0 && plan.y.size() > 0) plan.status = PlanStatus::Ready;
    return plan;
}

}  // namespace area_average
