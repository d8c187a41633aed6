// What the row kernels of method 3 share: the row buffer of column sums,
// the walk that makes one row at a time from it (RowsOneByOne), and the
// plain arithmetic of one sum and one byte that every set ends with.
//
// Within one destination row the row weights are fixed, so the column sum
// of a channel depends only on its source column. Each row first works out
// the sum of every source column and channel, in the method's order and
// rounded to single precision as it stores them, into a buffer one column
// wider on the left and two on the right, where the edge sums are repeated:
// the four columns around ColX are then always the four buffer columns
// ColX .. ColX + 3, clamped as the method clamps them. Each destination
// byte is then the method's sum over four buffer entries. The buffer holds
// the single-precision sums widened back to double, which is exact and
// spares a conversion per use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/rounding.h"
#include "scale/resample_kernels.h"

namespace scale {

// Columns of the buffer before column 0 and after the last one.
inline constexpr std::size_t kLeadColumns = 1;
inline constexpr std::size_t kTrailColumns = 2;

// Entries of a row buffer: the source row's bytes, the lead and trail
// columns, and one more, since the last pixel's four-lane loads read one
// past.
inline std::size_t RowEntries(const ScaleFrame& f) {
    return 3 * kLeadColumns + std::size_t(f.Src.PixelBytes()) + 3 * kTrailColumns + 1;
}

// The four source rows of destination row i, clamped, and their weights.
struct RowSources {
    const std::uint8_t* r[4];
    double w[4];
};

inline RowSources SourcesOf(const CubicMethod& method, std::int32_t i) {
    const ScaleFrame& f = method.Frame();
    const CubicMethod::Taps row = method.RowTaps(i);
    const std::int64_t stride = f.Src.stride;
    RowSources rs;
    rs.r[1] = f.Src.Row(row.s);
    rs.r[0] = row.s > 0 ? rs.r[1] - stride : rs.r[1];
    rs.r[2] = row.s < f.SrcMaxY() ? rs.r[1] + stride : rs.r[1];
    rs.r[3] = row.s + 1 < f.SrcMaxY() ? rs.r[2] + stride : rs.r[2];
    for (int n = 0; n < 4; ++n) rs.w[n] = row.w[n];
    return rs;
}

// One channel's sum down a column, of the bytes b0 .. b3 of its four rows,
// as the method rounds it: in double precision, stored as a float. The
// weights come as values, so that a caller's loop keeps them in registers.
inline double ColumnSum(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3,
                        double w0, double w1, double w2, double w3) {
    return float(((double(b1) * w1 + double(b0) * w0) + double(b2) * w2) + double(b3) * w3);
}

// The edge columns' sums repeated into the lead and trail columns of a
// row of n source bytes; body points past the lead column.
inline void RepeatEdgeSums(double* body, std::size_t n) {
    for (int c = 0; c < 3; ++c) {
        body[-3 + c] = body[c];
        body[n + c] = body[n + 3 + c] = body[n - 3 + c];
    }
}

// Channel c of the destination pixel whose four buffer columns start at s,
// with column weights w.
inline std::uint8_t PixelByte(const double* s, const double* w, int c) {
    const double s0 = s[c], s1 = s[3 + c], s2 = s[6 + c], s3 = s[9 + c];
    return core::RoundToByte(((s1 * w[1] + w[0] * s0) + s2 * w[2]) + s3 * w[3]);
}

// The column sums of one destination row over the runs of its n source
// bytes, with the edge columns repeated on both sides; body points past
// the lead column. Entries outside the runs keep what they held.
using ColumnSumsFn = void (*)(const RowSources& rs, const std::vector<CubicMethod::ByteRun>& runs,
                              double* body, std::size_t n);
// One destination row from its column sums (sums starts at the lead column).
using PixelRowFn = void (*)(const CubicMethod& method, const double* sums, std::uint8_t* out);

// Destination rows [y0, y1), one at a time, through one row buffer.
void RowsOneByOne(const CubicMethod& method, std::int32_t y0, std::int32_t y1,
                  ColumnSumsFn column_sums, PixelRowFn pixel_row);

}  // namespace scale
