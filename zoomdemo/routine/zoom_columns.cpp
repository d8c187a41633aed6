#include <new>

#include "zoomdemo/zoom_mapping.h"

namespace zoomdemo {

bool BuildColumnSpan(const ZoomFrame& frame, ColumnSpan& span) {
    span = ColumnSpan{};
    for (std::int32_t x = 1; x <= frame.DestWidth; ++x) {
        const SourcePosition col = MapCoordinate(x, frame.x0, frame.inv);
        if (col.index < 1 || col.index >= frame.SrcWidth) continue;
        if (span.fraction.empty()) {
            span.first = x;
        } else if (span.last != x - 1) {
            return false;  // a gap: the written columns are not one run
        }
        span.last = x;
        span.src_offset.push_back(static_cast<std::size_t>(col.index - 1) * 4);
        span.fraction.push_back(col.fraction);
    }
    return true;
}

}  // namespace zoomdemo
