// Drawing at the source's own size. When every destination pixel takes
// exactly one source pixel, the next one to its right the next source
// pixel, and the same down the rows, the stretch averages one pixel with
// weight 1: the result is that pixel converted to the destination's format.
// This is the loader's copy and every unscaled draw, so it is a row loop
// spread over the cores instead of the general filter.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "dib_pixels.h"
#include "halftone.h"

namespace platform::gdi {

namespace {

// One tap a destination pixel, consecutive source pixels for consecutive
// destination pixels.
bool IsOwnSizeAxis(const AxisTaps& taps) {
    for (int i = 0; i < taps.size(); ++i) {
        if (taps.start[i + 1] - taps.start[i] != 1) return false;
        if (taps.first[i] != taps.first[0] + i) return false;
    }
    return true;
}

}  // namespace

bool IsOwnSizeCopy(const StretchPlan& plan) {
    return plan.status == PlanStatus::Ready && IsOwnSizeAxis(plan.x) && IsOwnSizeAxis(plan.y);
}

void CopyAtOwnSize(const StretchPlan& plan) {
    const int n = plan.x.size();
    const int src_x = plan.x.first[0];
    const int dst_x = plan.x.dst_begin;
    const PixelFormat& src_format = *plan.src.format;
    const PixelFormat& dst_format = *plan.dst.format;
    // A 24-bit side is blue, green, red already: the other side is read
    // straight out of it or written straight into it.
    const bool via_buffer = src_format.bits != 24 && dst_format.bits != 24;

    auto copy_rows = [&](int row_begin, int row_end) {
        const RowDecoder decoder(src_format);
        const RowEncoder encoder(dst_format);
        std::vector<BYTE> bgr(via_buffer ? std::size_t(n) * 3 : 0);
        for (int j = row_begin; j < row_end; ++j) {
            const BYTE* src = plan.src.Row(plan.y.first[j]);
            BYTE* dst = plan.dst.Row(plan.y.dst_begin + j);
            if (dst_format.bits == 24) {
                decoder.Decode(src, src_x, n, dst + std::int64_t{dst_x} * 3);
            } else if (src_format.bits == 24) {
                encoder.Encode(src + std::int64_t{src_x} * 3, n, dst, dst_x);
            } else {
                decoder.Decode(src, src_x, n, bgr.data());
                encoder.Encode(bgr.data(), n, dst, dst_x);
            }
        }
    };

    // Small pictures are not worth the hand-over to other threads.
    constexpr std::int64_t kPixelsPerBand = 1 << 16;
    const int rows = plan.y.size();
    const int rows_per_band = static_cast<int>(std::max<std::int64_t>(1, kPixelsPerBand / n));
    if (rows <= rows_per_band) {
        copy_rows(0, rows);
        return;
    }
    tbb::parallel_for(tbb::blocked_range<int>(0, rows, rows_per_band),
                      [&copy_rows](const tbb::blocked_range<int>& band) {
                          copy_rows(band.begin(), band.end());
                      });
}

}  // namespace platform::gdi
