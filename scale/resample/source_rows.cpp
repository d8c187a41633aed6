// The source rows each band of destination rows reads, row by row from the
// maps the methods walk: a band is ready to fill once these hold their
// final bytes. No map is assumed to be monotonic.
#include "scale/source_rows.h"

#include <algorithm>

#include "bilinear_rows.h"
#include "cubic_rows.h"
#include "nearest_rows.h"

namespace scale {

namespace {

// The memory row that a row pointer of the source points at.
std::int32_t RowIndex(const ScaleFrame& f, const std::uint8_t* row) {
    return std::int32_t((row - f.Src.bits) / f.Src.stride);
}

// The span of rows that `rows_of(i)` gives for i in [y0, y1), as a pair of
// the lowest and the highest memory row of each destination row.
template <class RowsOf>
RowSpan SpanOver(std::int32_t y0, std::int32_t y1, RowsOf rows_of) {
    RowSpan span{INT32_MAX, INT32_MIN};
    for (std::int32_t i = y0; i < y1; ++i) {
        const auto [low, high] = rows_of(i);
        span.begin = std::min(span.begin, low);
        span.end = std::max(span.end, high + 1);
    }
    return span;
}

struct LowHigh {
    std::int32_t low, high;
};

}  // namespace

RowSpan NearestSourceRows(const ScaleFrame& f, std::int32_t y0, std::int32_t y1) {
    return SpanOver(y0, y1, [&](std::int32_t i) {
        const std::int32_t sy = NearestSourceRow(f, i);
        return LowHigh{sy, sy};
    });
}

RowSpan BilinearSourceRows(const ScaleFrame& f, std::int32_t y0, std::int32_t y1) {
    // Both rows, the second read even under a weight of 0.
    return SpanOver(y0, y1, [&](std::int32_t i) {
        const SourceRows rows = SourceRowsOf(f, i);
        const std::int32_t a = RowIndex(f, rows.row0), b = RowIndex(f, rows.row1);
        return LowHigh{std::min(a, b), std::max(a, b)};
    });
}

RowSpan CubicSourceRows(const CubicMethod& method, std::int32_t y0, std::int32_t y1) {
    const ScaleFrame& f = method.Frame();
    return SpanOver(y0, y1, [&](std::int32_t i) {
        const RowSources rows = SourcesOf(method, i);
        LowHigh span{INT32_MAX, INT32_MIN};
        for (const std::uint8_t* row : rows.r) {
            span.low = std::min(span.low, RowIndex(f, row));
            span.high = std::max(span.high, RowIndex(f, row));
        }
        return span;
    });
}

RowSpan WithNeighbourBytes(const ScaleFrame& f, RowSpan rows, std::int64_t bytes) {
    const auto reach = std::int32_t((bytes + f.Src.stride - 1) / f.Src.stride);
    return {std::max(0, rows.begin - reach), std::min(f.Src.height, rows.end + reach)};
}

}  // namespace scale
