#include "plan.h"

#include <algorithm>
#include <numeric>

namespace area_average {

AxisTaps BuildAxisTaps(Sampling sampling, std::int64_t dst_pos, std::int64_t dst_len,
                       int dst_limit, std::int64_t src_pos, std::int64_t src_len,
                       int src_lo, int src_hi) {
    AxisTaps taps;
    const std::int64_t g = std::gcd(src_len, dst_len);
    const std::int64_t dst_units = src_len / g;  // length of a destination pixel
    const std::int64_t src_units = dst_len / g;  // length of a source pixel
    taps.full_total = sampling == Sampling::Area ? dst_units : 1;
    taps.start.push_back(0);

    const std::int64_t lo = std::max<std::int64_t>(dst_pos, 0);
    const std::int64_t hi = std::min<std::int64_t>(dst_pos + dst_len, dst_limit);
    bool started = false;
    for (std::int64_t px = lo; px < hi; ++px) {
        const std::int64_t x = px - dst_pos;
        const std::int64_t u0 = x * dst_units;
        const std::int64_t u1 = u0 + dst_units;
        std::int64_t first, last;
        if (sampling == Sampling::Area) {
            first = src_pos + u0 / src_units;
            last = src_pos + (u1 - 1) / src_units;
        } else {
            first = last = src_pos + (2 * x + 1) * dst_units / (2 * src_units);
        }
        first = std::max<std::int64_t>(first, src_lo);
        last = std::min<std::int64_t>(last, src_hi - 1);
        if (first > last) {
            // Covered pixels form one run: past its end nothing more is covered.
            if (started) break;
            continue;
        }
        if (!started) {
            taps.dst_begin = static_cast<int>(px);
            taps.src_begin = static_cast<int>(first);
            started = true;
        }
        taps.dst_end = static_cast<int>(px) + 1;
        taps.src_begin = std::min(taps.src_begin, static_cast<int>(first));
        taps.src_end = std::max(taps.src_end, static_cast<int>(last) + 1);
        taps.first.push_back(static_cast<int>(first));
        std::int64_t total = 0;
        for (std::int64_t s = first; s <= last; ++s) {
            std::int64_t w = 1;
            if (sampling == Sampling::Area) {
                const std::int64_t v0 = (s - src_pos) * src_units;
                w = std::min(u1, v0 + src_units) - std::max(u0, v0);
            }
            taps.weight.push_back(w);
            total += w;
        }
        taps.total.push_back(total);
        taps.start.push_back(static_cast<std::int32_t>(taps.weight.size()));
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
