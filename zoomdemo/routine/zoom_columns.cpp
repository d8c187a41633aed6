/*
 * Walks the destination columns once, keeping those whose source pixel pair lies inside the
 * source, and records each one's left pixel, its fraction and the source range covered.
 */
#include <algorithm>

#include "zoomdemo/zoom_mapping.h"

namespace zoomdemo {

bool BuildColumnSpan(const ZoomFrame& frame, ColumnSpan& span) {
    span = ColumnSpan{};
    // A negative width cast to size_t would ask for an enormous reservation.
    span.src_column.reserve(std::size_t(frame.dest.width > 0 ? frame.dest.width : 0));
    span.fraction.reserve(span.src_column.capacity());
    for (std::int32_t x = 1; x <= frame.dest.width; ++x) {
        const SourcePosition col = MapCoordinate(x, frame.x0, frame.inv);
        // The right neighbour is read too: at source width 5, indices 1 to 4 pass and are stored
        // as 0 to 3.
        if (col.index < 1 || col.index >= frame.src.width) continue;
        if (span.fraction.empty()) {
            span.first = x;
        } else if (span.last != x - 1) {
            return false;  // a gap: the written columns are not one run
        }
        span.last = x;
        // ix < SrcWidth, so ix - 1 fits.
        const auto column = static_cast<std::int32_t>(col.index - 1);
        if (!span.src_column.empty() && column < span.src_column.back()) span.ascending = false;
        span.src_column.push_back(column);
        span.fraction.push_back(col.fraction);
        // FractionBits gives at most 4: once there, no column changes it.
        if (span.fraction_bits < 4) {
            span.fraction_bits = std::max(span.fraction_bits, FractionBits(col.fraction));
        }
        if (span.src_column.size() == 1 || column < span.src_lowest) span.src_lowest = column;
        if (span.src_column.size() == 1 || column > span.src_highest) span.src_highest = column;
    }
    // Also reached when no column was kept, with both tables empty.
    return true;
}

}  // namespace zoomdemo
