// Method 3 from a row buffer of column sums (cubic_rows.h): the walk one
// row at a time and the baseline kernel, portable C++.
#include "band_kernels.h"
#include "cubic_rows.h"

namespace scale {
namespace {

void ColumnSums(const RowSources& rs, const std::vector<CubicMethod::ByteRun>& runs, double* body,
                std::size_t n) {
    const std::uint8_t *r0 = rs.r[0], *r1 = rs.r[1], *r2 = rs.r[2], *r3 = rs.r[3];
    const double w0 = rs.w[0], w1 = rs.w[1], w2 = rs.w[2], w3 = rs.w[3];
    for (const CubicMethod::ByteRun& run : runs) {
        for (std::size_t b = run.from; b < run.to; ++b) {
            body[b] = ColumnSum(r0[b], r1[b], r2[b], r3[b], w0, w1, w2, w3);
        }
    }
    // Has to follow the loop, since it copies this row's first and last three sums outward; run
    // earlier, it would repeat those of the row before.
    RepeatEdgeSums(body, n);
}

void PixelRow(const CubicMethod& method, const double* sums, std::uint8_t* out) {
    const std::int32_t last = method.Frame().DstMaxX();
    const CubicMethod::ColumnTaps* const cols = method.Columns().data();
    const double* const col_w = method.ColumnWeights().data();
    for (std::int32_t k = 0; k <= last; ++k, out += 3) {
        // The buffer starts one column early, so entry 3 * ColX belongs to column ColX - 1: with
        // ColX = 0 the taps read the repeated column 0, then columns 0, 1 and 2.
        const double* s = sums + 3 * std::size_t(cols[k].ColX);
        const double* w = col_w + 4 * std::size_t(k);
        for (int c = 0; c < 3; ++c) out[c] = PixelByte(s, w, c);
    }
}

}  // namespace

void RowsOneByOne(const CubicMethod& method, std::int32_t y0, std::int32_t y1,
                  ColumnSumsFn column_sums, PixelRowFn pixel_row) {
    // The AVX2 kernel also calls this when its groups have used up the band; no buffer is then
    // allocated.
    if (y0 == y1) return;
    const ScaleFrame& f = method.Frame();
    const std::size_t src_bytes = std::size_t(f.Src.PixelBytes());
    const std::vector<CubicMethod::ByteRun>& runs = method.BytesRead();
    // Local to the call, so bands on several threads share no sums; a source 10 pixels wide takes
    // 3 + 30 + 6 + 1 = 40 entries.
    std::vector<double> sums(RowEntries(f));
    double* const body = sums.data() + 3 * kLeadColumns;
    for (std::int32_t i = y0; i < y1; ++i) {
        column_sums(SourcesOf(method, i), runs, body, src_bytes);
        pixel_row(method, sums.data(), f.Dst.Row(i));
    }
}

void CubicRowsBaseline(const CubicMethod& method, std::int32_t y0, std::int32_t y1) {
    RowsOneByOne(method, y0, y1, ColumnSums, PixelRow);
}

}  // namespace scale
