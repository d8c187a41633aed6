// The fast path of the area average between two 24-bit pictures: the same bytes as
// StretchRows, from 32-bit integer sums and vector kernels.
//
// Order of work for one destination row: the source rows it covers are
// summed vertically with their weights into one row of 32-bit lanes
// (B, G, R interleaved, as in the source), then those lanes are summed
// horizontally per destination pixel and divided by the pixel's total,
// rounding halves up. Summing in the other order gives the same integers,
// so the result equals the plain path's. A row whose source rows and
// weights repeat those of the row above in the same band is a copy of it.
//
// Taken only when every pixel is wholly inside the source (one total for
// all), vertical weights fit 15 bits (the kernels multiply 16-bit halves)
// and the total allows the exact divider; everything else is the plain
// path's.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kernels.h"
#include "plan.h"

namespace area_average {

// How destination pixels take source pixels along a row.
enum class RowShape {
    BlockMeans,  // integer shrink by at most kMaxBlock: `block` neighbours each, weight 1
    Box2x2,      // BlockMeans halving both ways: rows of two source rows take box2x2_means
    Replicate,   // the width divides the destination's: one source pixel each
    TwoTap,      // one or two source pixels each (enlargement, shrinks up to 2x)
    General,
};

// Per-call tables of the fast path, read by every band.
struct FastPlan {
    static constexpr int kMaxBlock = 8;
    RowShape shape = RowShape::General;
    int block = 1;            // BlockMeans: source pixels per destination pixel
    int span = 0;             // source pixels read per row
    bool identity = false;    // Replicate: destination pixel i is source pixel i
    std::uint64_t total = 0;  // the total of every destination pixel
    // Replicate and TwoTap: the first source pixel's lane in the row sums,
    // and TwoTap's two weights (the second 0 for a single tap).
    std::vector<std::int32_t> lane;
    std::vector<std::uint32_t> weight0, weight1;
};

// The fast tables for a plan, or nothing when the plan needs the plain path.
std::optional<FastPlan> PlanFast(const StretchPlan& plan);

// Fills the plan's destination rows [row_begin, row_end), as StretchRows.
void FastStretchRows(const StretchPlan& plan, const FastPlan& fast,
                     const Kernels& kernels, int row_begin, int row_end);

}  // namespace area_average
