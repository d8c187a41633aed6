// The halftone stretch: exact area averaging, and nearest-pixel sampling
// through the same tables.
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
// bitmap (or outside the band of rows the source holds) are left out of both
// the sum and the total; destination pixels with nothing left are not
// written.
//
// Nearest sampling: destination pixel x takes source pixel
// floor((x + 1/2) * src_len / dst_len), as one tap of weight 1.
#pragma once

#include <cstdint>
#include <vector>

#include "core/exact_division.h"
#include "dib_format.h"

namespace platform::gdi {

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

enum class Sampling { Area, Nearest };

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
    PixelView src;
    PixelView dst;
};

// The plan for drawing source rectangle (sx, sy, sw, sh) onto destination
// rectangle (dx, dy, dw, dh), top-down coordinates, sizes positive.
StretchPlan PlanStretch(Sampling sampling, const PixelView& dst,
                                       std::int64_t dx, std::int64_t dy, std::int64_t dw,
                                       std::int64_t dh, const PixelView& src,
                                       std::int64_t sx, std::int64_t sy, std::int64_t sw,
                                       std::int64_t sh);

// Fills the destination rows y.dst_begin + [row_begin, row_end) of a plan.
void StretchRows(const StretchPlan& plan, int row_begin, int row_end);

// Fills every destination row of a plan, in bands of rows on all threads,
// through the current kernel path.
void StretchAll(const StretchPlan& plan);

// Whether a plan draws at the source's own size: each destination pixel
// takes one source pixel, consecutive ones for consecutive pixels, along
// both axes.
bool IsOwnSizeCopy(const StretchPlan& plan);
// Fills every destination row of such a plan by converting each source row
// to the destination's format, in bands of rows on all threads: the same
// bytes as StretchRows.
void CopyAtOwnSize(const StretchPlan& plan);

// Which code stretches between 24-bit bitmaps: the plain path above (the
// reference, the only one for other formats and outside x86-64), or the
// fast path with SSE2 or AVX2 kernels; either fast path also draws at the source's own
// size by CopyAtOwnSize, in any format. All give the same bytes.
enum class KernelPath { Plain, Sse2, Avx2 };

bool KernelPathAvailable(KernelPath path);
// AVX2 where the processor has it, else SSE2; plain under VS_SIMD=plain;
// unless the environment variable VS_HALFTONE names another: "plain", "sse2"
// or "avx2".
KernelPath CurrentKernelPath();
// Chooses the path from now on; false, changing nothing, for a path the
// processor lacks.
bool SetKernelPath(KernelPath path);

}  // namespace platform::gdi
