// Drawing at the source's own size. When every destination pixel takes
// exactly one source pixel, the next one to its right the next source
// pixel, and the same down the rows, the stretch averages one pixel with
// weight 1: the result is that pixel converted to the destination's layout.
// This is the loader's copy and every unscaled draw, so it is a row loop
// spread over the cores instead of the general filter.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/bands.h"
#include "rows.h"

namespace area_average {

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
    const RowReader* reader = plan.src.reader;
    const RowWriter* writer = plan.dst.writer;

    auto copy_rows = [&](std::int64_t row_begin, std::int64_t row_end) {
        // A 24-bit side is blue, green, red already: the other side is read
        // straight out of it or written straight into it.
        std::vector<std::uint8_t> bgr(reader != nullptr && writer != nullptr ? std::size_t(n) * 3
                                                                             : 0);
        for (auto j = static_cast<int>(row_begin); j < row_end; ++j) {
            const std::uint8_t* src = plan.src.Row(plan.y.first[j]);
            std::uint8_t* dst = plan.dst.Row(plan.y.dst_begin + j);
            if (writer == nullptr) {
                std::uint8_t* to = dst + std::int64_t{dst_x} * 3;
                if (reader == nullptr) {
                    std::memcpy(to, src + std::int64_t{src_x} * 3, std::size_t(n) * 3);
                } else {
                    reader->Read(src, src_x, n, to);
                }
            } else if (reader == nullptr) {
                writer->Write(src + std::int64_t{src_x} * 3, n, dst, dst_x);
            } else {
                reader->Read(src, src_x, n, bgr.data());
                writer->Write(bgr.data(), n, dst, dst_x);
            }
        }
    };
    core::ForEachBand(0, plan.y.size(), core::RowsPerBand(n), copy_rows);
}

}  // namespace area_average
