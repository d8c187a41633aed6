// The source rows that a band of destination rows reads, for each method
// whose rows each read a few source rows: from the same row maps the
// methods use. Rows in memory order; [y0, y1) within the destination.
#pragma once

#include <cstdint>

#include "scale/resample_kernels.h"
#include "scale/scale_in_bands.h"

namespace scale {

// The rows whose pixels destination rows [y0, y1) are made from; y0 < y1.
RowSpan NearestSourceRows(const ScaleFrame& frame, std::int32_t y0, std::int32_t y1);
RowSpan BilinearSourceRows(const ScaleFrame& frame, std::int32_t y0, std::int32_t y1);
RowSpan CubicSourceRows(const CubicMethod& method, std::int32_t y0, std::int32_t y1);

// `rows` widened by the rows that lie within `bytes` bytes before the first
// and after the last, within the source.
RowSpan WithNeighbourBytes(const ScaleFrame& frame, RowSpan rows, std::int64_t bytes);

}  // namespace scale
