// Method 3, cubic convolution over a 4 x 4 neighbourhood (kernel parameter
// -1), applied down the columns first and then across them.
//
// Positions: q = (SrcMaxX * k) / DstMaxX in double precision from an exact
// integer product; the sample is s = floor(q), the fraction t = float(q) - s.
// Samples s - 1, s, s + 1, s + 2 weigh Outer(1 + t), Inner(t), Inner(1 - t),
// Outer(2 - t), each stored as a float; rows likewise. Outside the picture
// the neighbourhood is clamped: the edge sample is counted again with the
// weight of the missing one.
//
// Sums: each of the four columns gives, per channel, the float
// ((b1 w1 + b0 w0) + b2 w2) + b3 w3 in double precision over its four rows;
// the pixel is ((S1 W1 + W0 S0) + S2 W2) + S3 W3 in double precision,
// rounded to nearest with halves to even and clamped to 0 .. 255.
//
// Within one destination row the row weights are fixed, so a column sum
// depends only on its source column: a repeated source position reuses all
// twelve sums, and a step to the next source column shifts them and
// computes three.
#include <algorithm>

#include "band_kernels.h"
#include "core/rounding.h"

namespace scale {
namespace {

// The sample and fraction of one axis position; n = SrcMax * index, d = DstMax.
struct Position {
    std::int32_t s;
    float t;
};

Position PositionOf(std::int64_t n, std::int32_t d, std::int32_t src_max) {
    const double q = double(n) / double(d);
    // Never past the last sample, even where a product beyond 2^53 rounds.
    const std::int32_t s = std::min(std::int32_t(q), src_max);
    return {s, float(double(float(q)) - double(s))};
}

void Weights(float t, float w[4]) {
    const double x = t;
    w[0] = float(CubicMethod::Outer(1.0 + x));
    w[1] = float(CubicMethod::Inner(x));
    w[2] = float(CubicMethod::Inner(1.0 - x));
    w[3] = float(CubicMethod::Outer(2.0 - x));
}

void CubicRowsPlain(const CubicMethod& method, std::int32_t y0, std::int32_t y1) {
    method.FillRowsPlain(y0, y1);
}

}  // namespace

double CubicMethod::Outer(double x) {
    return ((4.0 - 8.0 * x) + 5.0 * (x * x)) - (x * x) * x;
}

double CubicMethod::Inner(double x) {
    return (1.0 - (x * x + x * x)) + x * (x * x);
}

CubicMethod::Taps CubicMethod::RowTaps(std::int32_t i) const {
    const Position p =
        PositionOf(std::int64_t{frame_.SrcMaxY()} * i, frame_.DstMaxY(), frame_.SrcMaxY());
    Taps taps{p.s, {}};
    Weights(p.t, taps.w);
    return taps;
}

CubicMethod::CubicMethod(const ScaleFrame& frame, KernelSet kernels)
    : frame_(frame), Cols_(std::size_t(frame.DstMaxX()) + 1),
      ColWeights_(4 * (std::size_t(frame.DstMaxX()) + 1)), kernels_(RunnableKernelSet(kernels)),
      band_(PickBand<Band>(kernels_, CubicRowsPlain, CubicRowsBaseline, CubicRowsAvx2)) {
    for (std::int32_t k = 0; k <= frame.DstMaxX(); ++k) {
        const Position p = PositionOf(std::int64_t{frame.SrcMaxX()} * k, frame.DstMaxX(),
                                      frame.SrcMaxX());
        ColumnTaps& col = Cols_[k];
        col.ColX = p.s;
        col.ColByte = 3 * std::ptrdiff_t{p.s};
        col.Offset[0] = p.s > 0 ? -3 : 0;
        col.Offset[1] = 0;
        col.Offset[2] = p.s + 1 <= frame.SrcMaxX() ? 3 : 0;
        col.Offset[3] = p.s + 2 <= frame.SrcMaxX() ? col.Offset[2] + 3 : col.Offset[2];
        Weights(p.t, col.ColW);
        for (int j = 0; j < 4; ++j) ColWeights_[4 * std::size_t(k) + j] = col.ColW[j];
    }
    if (kernels_ != KernelSet::Plain) FindBytesRead();
}

void CubicMethod::FindBytesRead() {
    const ScaleFrame& f = frame_;
    if (f.DstMaxX() >= f.SrcMaxX()) {
        BytesRead_ = {{0, 3 * (std::size_t(f.SrcMaxX()) + 1)}};
        return;
    }
    std::int32_t lo = 0, hi = -2;  // the run being gathered, in columns
    for (const ColumnTaps& col : Cols_) {
        const std::int32_t first = std::max(col.ColX - 1, 0);
        const std::int32_t last = std::min(col.ColX + 2, f.SrcMaxX());
        if (first > hi + 1) {
            if (hi >= lo) BytesRead_.push_back({3 * std::size_t(lo), 3 * (std::size_t(hi) + 1)});
            lo = first;
        }
        hi = std::max(hi, last);
    }
    BytesRead_.push_back({3 * std::size_t(lo), 3 * (std::size_t(hi) + 1)});
}

void CubicMethod::FillRowsPlain(std::int32_t y0, std::int32_t y1) const {
    const ScaleFrame& f = frame_;
    for (std::int32_t i = y0; i < y1; ++i) {
        std::uint8_t* DstPtr = f.Dst.Row(i);
        const Taps row = RowTaps(i);
        const double rw[4] = {row.w[0], row.w[1], row.w[2], row.w[3]};

        const std::int32_t r = row.s;
        const std::int64_t stride = f.Src.stride;
        const std::uint8_t* RowPtr1 = f.Src.Row(r);
        const std::uint8_t* RowPtr0 = r > 0 ? RowPtr1 - stride : RowPtr1;
        const std::uint8_t* RowPtr2 = r < f.SrcMaxY() ? RowPtr1 + stride : RowPtr1;
        const std::uint8_t* RowPtr3 = r + 1 < f.SrcMaxY() ? RowPtr2 + stride : RowPtr2;

        // The vertical sum of one channel of the column at byte offset b.
        auto column_sum = [&](std::ptrdiff_t b) {
            return float(((double(RowPtr1[b]) * rw[1] + double(RowPtr0[b]) * rw[0]) +
                          double(RowPtr2[b]) * rw[2]) +
                         double(RowPtr3[b]) * rw[3]);
        };

        float ColSum[3][4];
        std::int32_t cache_col = -10;  // no source column cached yet
        for (std::int32_t k = 0; k <= f.DstMaxX(); ++k) {
            const ColumnTaps& col = Cols_[k];
            if (col.ColX == cache_col + 1) {
                const std::ptrdiff_t b = col.ColByte + col.Offset[3];
                for (int c = 0; c < 3; ++c) {
                    ColSum[c][0] = ColSum[c][1];
                    ColSum[c][1] = ColSum[c][2];
                    ColSum[c][2] = ColSum[c][3];
                    ColSum[c][3] = column_sum(b + c);
                }
                cache_col = col.ColX;
            } else if (col.ColX != cache_col) {
                for (int j = 0; j < 4; ++j) {
                    const std::ptrdiff_t b = col.ColByte + col.Offset[j];
                    for (int c = 0; c < 3; ++c) {
                        ColSum[c][j] = column_sum(b + c);
                    }
                }
                cache_col = col.ColX;
            }
            const double cw[4] = {col.ColW[0], col.ColW[1], col.ColW[2], col.ColW[3]};
            for (int c = 0; c < 3; ++c) {
                const double s0 = ColSum[c][0], s1 = ColSum[c][1];
                const double s2 = ColSum[c][2], s3 = ColSum[c][3];
                const double v = ((s1 * cw[1] + cw[0] * s0) + s2 * cw[2]) + s3 * cw[3];
                DstPtr[c] = core::RoundToByte(v);
            }
            DstPtr += 3;
        }
    }
}

}  // namespace scale
