// Filling a plan's destination rows: any band of rows from the plan's
// read-only tables, so that the bytes never depend on the split.
#pragma once

#include "plan.h"

namespace area_average {

// The plain reference: fills the destination rows y.dst_begin +
// [row_begin, row_end) of a plan from 64-bit sums, for every layout.
void StretchRows(const StretchPlan& plan, int row_begin, int row_end);

// Fills every destination row of a plan, in bands of rows on all threads,
// through the current kernel path.
void StretchAll(const StretchPlan& plan);

// Whether a plan draws at the source's own size: each destination pixel
// takes one source pixel, consecutive ones for consecutive pixels, along
// both axes.
bool IsOwnSizeCopy(const StretchPlan& plan);
// Fills every destination row of such a plan by converting each source row
// to the destination's layout, in bands of rows on all threads: the same
// bytes as StretchRows.
void CopyAtOwnSize(const StretchPlan& plan);

}  // namespace area_average
