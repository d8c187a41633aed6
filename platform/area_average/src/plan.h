// The tables of one draw, built once before any row: per axis, which source
// pixels each destination pixel reads and with what weights.
//
// Area averaging. Along an axis of `src_len` source pixels drawn onto
// `dst_len` destination pixels, destination pixel x covers the source
// interval [x * src_len / dst_len, (x + 1) * src_len / dst_len). Measured in
// units of 1 / dst_len of a source pixel (reduced by gcd(src_len, dst_len)),
// every source pixel is `dst_len` units long and every destination pixel
// `src_len` units, so each overlap is an integer weight and the weights of a
// destination pixel add up to its total exactly. A destination pixel is
//     (sum of value * wx * wy + total / 2) / total,  total = tx * ty,
// per channel in 64-bit integers: the mean rounded to nearest, halves up.
// The filter is separable: rows are first summed horizontally (weights wx),
// then those sums vertically (weights wy); the result is identical to the
// direct 2-D sum. Parts of a destination pixel that fall outside the source
// picture (or outside the band of rows the source holds) are left out of
// both the sum and the total; destination pixels with nothing left are not
// written.
//
// Nearest sampling: destination pixel x takes source pixel
// floor((x + 1/2) * src_len / dst_len), as one tap of weight 1.
#pragma once

#include <cstdint>
#include <vector>

#include "area_average/area_average.h"

namespace area_average {

// Taps of one axis for the destination pixels [dst_begin, dst_end)
// (bitmap coordinates). Pixel dst_begin + i reads source pixels
// first[i] ... first[i] + (start[i + 1] - start[i]) - 1 with weights
// weight[start[i] ...]; their sum is total[i].
struct AxisTaps {
    int dst_begin = 0;
    int dst_end = 0;
    int src_begin = 0;  // the source pixels read lie in [src_begin, src_end)
    int src_end = 0;
    std::vector<int> first;
    std::vector<std::int32_t> start;
    std::vector<std::int64_t> weight;
    std::vector<std::int64_t> total;
    std::int64_t full_total = 0;  // the total of a pixel wholly inside the source

    int size() const { return dst_end - dst_begin; }
};

// One axis: the destination span [dst_pos, dst_pos + dst_len) clipped to
// [0, dst_limit), drawn from the source span [src_pos, src_pos + src_len)
// of which only [src_lo, src_hi) may be read. Both lengths are positive.
AxisTaps BuildAxisTaps(Sampling sampling, std::int64_t dst_pos, std::int64_t dst_len,
                       int dst_limit, std::int64_t src_pos, std::int64_t src_len,
                       int src_lo, int src_hi);

// Everything a band of destination rows needs, built once per call; bands
// only read it, so any split of the rows gives the same bytes.
enum class PlanStatus {
    Ready,
    NothingCovered,  // no destination pixel takes any source pixel
    TooLarge,        // totals would not fit in 64 bits (rectangles far larger than any bitmap)
};

struct StretchPlan {
    PlanStatus status = PlanStatus::NothingCovered;
    AxisTaps x;
    AxisTaps y;
    Source src;
    Destination dst;
};

// The plan for drawing the source rectangle onto the destination one.
StretchPlan PlanStretch(Sampling sampling, const Destination& dst, const Rect& dst_rect,
                        const Source& src, const Rect& src_rect);

}  // namespace area_average
