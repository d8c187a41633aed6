// The engine's entry: a plan, then its rows in bands on the threads.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "core/bands.h"
#include "fast_rows.h"
#include "kernels.h"
#include "rows.h"

namespace area_average {

void StretchAll(const StretchPlan& plan) {
    if (plan.status != PlanStatus::Ready) return;
    const KernelPath path = CurrentKernelPath();
    if (path != KernelPath::Plain && IsOwnSizeCopy(plan)) {
        CopyAtOwnSize(plan);
        return;
    }
    const Kernels* kernels = KernelsOf(path);
    const std::optional<FastPlan> fast = kernels == nullptr ? std::nullopt : PlanFast(plan);
    auto fill = [&](std::int64_t row_begin, std::int64_t row_end) {
        const int begin = static_cast<int>(row_begin), end = static_cast<int>(row_end);
        if (fast) {
            FastStretchRows(plan, *fast, *kernels, begin, end);
        } else {
            StretchRows(plan, begin, end);
        }
    };
    // Small pictures are not worth the hand-over to other threads. A row's
    // work is its destination pixels or the source pixels it reads,
    // whichever is more (a strong shrink reads many rows for each).
    const int rows = plan.y.size();
    const std::int64_t rows_read = plan.y.src_end - plan.y.src_begin;
    const std::int64_t row_work =
        std::max<std::int64_t>(plan.x.size(), std::int64_t{plan.x.src_end - plan.x.src_begin} *
                                                  std::max<std::int64_t>(1, rows_read / rows));
    // The same picture is often stretched again (each method and zoom the
    // window tries): each core takes back the rows it had.
    thread_local core::BandAffinity affinity;
    core::ForEachBand(0, rows, core::RowsPerBand(row_work), fill, affinity);
}

namespace {

// The bytes [begin, end) that a band of rows spans, as addresses.
struct Span {
    std::uintptr_t begin, end;
};
template <class View>
Span SpanOf(const View& rows) {
    const std::int64_t stride = rows.stride < 0 ? -rows.stride : rows.stride;
    const auto a = reinterpret_cast<std::uintptr_t>(rows.Row(0));
    const auto b = reinterpret_cast<std::uintptr_t>(rows.Row(rows.height - 1));
    return {std::min(a, b), std::max(a, b) + std::uintptr_t(stride)};
}

}  // namespace

bool Stretch(Sampling sampling, const Destination& dst, const Rect& dst_rect,
             const Source& src, const Rect& src_rect) {
    if (src.rows.Empty() || dst.rows.Empty()) return true;
    // A source sharing memory with the destination is read from a copy of
    // its band, so that no row is read after it was written.
    Source from = src;
    std::vector<std::uint8_t> copy;
    const Span s = SpanOf(src.rows), d = SpanOf(dst.rows);
    if (s.begin < d.end && d.begin < s.end) {
        const std::int64_t stride = src.rows.stride < 0 ? -src.rows.stride : src.rows.stride;
        copy.resize(std::size_t(src.rows.height * stride));
        for (int row = 0; row < src.rows.height; ++row)
            std::memcpy(copy.data() + row * stride, src.rows.Row(row), std::size_t(stride));
        from.rows.bits = copy.data();
        from.rows.stride = stride;
    }
    const StretchPlan plan = PlanStretch(sampling, dst, dst_rect, from, src_rect);
    // Nothing covered is success; too large to average is not.
    if (plan.status == PlanStatus::TooLarge) return false;
    StretchAll(plan);
    return true;
}

}  // namespace area_average
