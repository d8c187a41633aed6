// Where a destination coordinate lands in the source, shared by the plain
// routine (per pixel) and the fast paths (once per column, in a table), so
// that both take their positions from one expression.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/rounding.h"
#include "zoomdemo/zoom_routine.h"

namespace zoomdemo {

// The pixel whose neighbourhood is used, and the fraction towards the next.
struct SourcePosition {
    long index;       // wide, so a far coordinate cannot wrap into range
    double fraction;  // a float's value: a multiple of 2^-23 in [0, 1] when used
};

inline SourcePosition MapCoordinate(std::int32_t d, float anchor, float inv) {
    // Subtract, multiply, add in double; the result is held as a float.
    const double dd = d;
    const float s = static_cast<float>((dd - anchor) * inv + anchor);
    // s - 0.5 is exact in double, so ties happen exactly when s is whole:
    // 3.0 gives 2 and 2.0 gives 2. As std::lrint does: a far or NaN s gives
    // the lowest long, which no bound lets in.
    const long index = core::RoundToEven(double{s} - 0.5);
    // Exact: s and index are close and both fit a float's significand.
    const float fraction = static_cast<float>(double{s} - static_cast<double>(index));
    return {index, fraction};
}

// The least b in 0..3 with f * 2^b whole, or 4 when there is none: how many
// bits below the point a fraction needs, up to the most the integer
// kernels for short fractions take.
inline int FractionBits(double f) {
    for (int b = 0; b <= 3; ++b) {
        const double scaled = f * double(1 << b);  // exact: a power of two
        if (scaled == std::floor(scaled)) return b;
    }
    return 4;
}

// The written columns of one call and where each lands. Every row uses the
// same columns, so this is built once per call, before any row.
struct ColumnSpan {
    std::int32_t first = 1;  // 1-based destination columns first..last
    std::int32_t last = 0;
    std::vector<std::int32_t> src_column;  // 0-based column of P00: ix - 1
    std::vector<double> fraction;          // fx
    std::int32_t src_lowest = 0;   // the least and greatest of src_column
    std::int32_t src_highest = -1;
    bool ascending = true;         // src_column never falls (true for m >= 1)
    int fraction_bits = 0;         // the most FractionBits of any fx

    std::int32_t Count() const { return last - first + 1; }
};

// Fills `span` with the columns that have 1 <= ix < SrcWidth. False when
// those columns are not one run (a mapping that is not monotonic, never for
// a magnification of at least 1), and then `span` means nothing.
bool BuildColumnSpan(const ZoomFrame& frame, ColumnSpan& span);

}  // namespace zoomdemo
