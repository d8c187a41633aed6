// Method 2, bilinear interpolation in integers.
//
// Destination column k lies at SrcMaxX * k / DstMaxX: source column
// q = floor of that, with the remainder rx (0 <= rx < DstMaxX) as the weight
// of column q + 1 and DstMaxX - rx as the weight of column q; rows likewise
// with sy, ry and DstMaxY. Each channel is interpolated down the two source
// rows first, dividing with truncation, then across the two columns, again
// truncating; the results are weighted means and stay within 0 .. 255.
//
// Edges: the first destination column is source column 0 exactly. The last
// destination column takes the right-hand column of the last pair, column
// ColQ(DstMaxX - 1) + 1, which is SrcMaxX unless the picture shrinks (10 -> 4
// columns ends on column 7). The last row is row SrcMaxY with weight 0 on the
// row after it, so that row is never read. A source one pixel wide has no
// right-hand column: the single column stands in for it.
#include <algorithm>
#include <atomic>
#include <limits>

#include "band_kernels.h"
#include "bilinear_rows.h"
#include "core/bands.h"
#include "scale/stepped_quotient.h"

namespace scale {

namespace {
void BilinearRowsPlain(const BilinearMethod& method, std::int32_t y0, std::int32_t y1) {
    method.FillRowsPlain(y0, y1);
}
}  // namespace

BilinearMethod::BilinearMethod(const ScaleFrame& frame, KernelSet kernels)
    : frame_(frame), ColQ_(std::size_t(frame.DstMaxX())), ColR_(std::size_t(frame.DstMaxX())) {
    kernels = RunnableKernelSet(kernels);
    SteppedQuotient column(frame.SrcMaxX(), frame.DstMaxX());
    for (std::int32_t k = 0; k < frame.DstMaxX(); ++k, column.Next()) {
        ColQ_[k] = column.Quotient();
        ColR_[k] = column.Remainder();
    }
    if (kernels != KernelSet::Plain && !BuildRowTables()) kernels = KernelSet::Plain;
    if (kernels == KernelSet::Avx2) {
        tables_.RowMultipliers = WeightMultipliersAvx2(std::uint32_t(frame.DstMaxY()));
        BuildShuffleTables();
    }
    kernels_ = kernels;
    band_ = PickBand<Band>(kernels, BilinearRowsPlain, BilinearRowsBaseline, BilinearRowsAvx2);
}

bool BilinearMethod::BuildRowTables() {
    const ScaleFrame& f = frame_;
    // The weights are 16-bit and the numerators, at most 255 * 65535, stay
    // below 2^24.
    constexpr std::int32_t kMaxSide = std::numeric_limits<std::uint16_t>::max();
    if (f.DstMaxX() > kMaxSide || f.DstMaxY() > kMaxSide) return false;
    const auto dx = std::uint32_t(f.DstMaxX()), dy = std::uint32_t(f.DstMaxY());
    const auto div_x = core::ExactDivider::For(dx, 255u * dx);
    const auto div_y = core::ExactDivider::For(dy, 255u * dy);
    if (!div_x || !div_y) return false;

    RowTables& t = tables_;
    t.DivX = *div_x;
    t.DivY = *div_y;
    const std::size_t width = std::size_t(f.DstMaxX()) + 1;
    t.Left.resize(width);
    t.Right.resize(width);
    t.LeftWeight.resize(3 * width);
    t.RightWeight.resize(3 * width);
    // Bytes from a column to its right-hand neighbour (none in a row of one).
    const std::int32_t next = f.SrcMaxX() > 0 ? 3 : 0;
    for (std::int32_t k = 0; k <= f.DstMaxX(); ++k) {
        std::int32_t left = 0, r = 0;
        if (k == f.DstMaxX()) {
            left = 3 * ColQ_[k - 1] + next;  // the right-hand column of the last pair
        } else if (k > 0) {
            left = 3 * ColQ_[k];
            r = ColR_[k];
        }
        t.Left[k] = left;
        t.Right[k] = r > 0 ? left + next : left;
        for (int c = 0; c < 3; ++c) {
            t.LeftWeight[3 * std::size_t(k) + c] = std::uint16_t(f.DstMaxX() - r);
            t.RightWeight[3 * std::size_t(k) + c] = std::uint16_t(r);
        }
    }
    t.GatherFirst = std::int64_t{f.SrcMaxX()} + 1 > 2 * std::int64_t(width);
    return true;
}

void BilinearMethod::BuildShuffleTables() {
    const ScaleFrame& f = frame_;
    RowTables& t = tables_;
    // The pairs are weighed by signed 16-bit multiplies: every weight, up
    // to DstMaxX itself, must fit.
    constexpr std::int32_t kMaxWordWeight = std::numeric_limits<std::int16_t>::max();
    const auto dx = std::uint32_t(f.DstMaxX()), dy = std::uint32_t(f.DstMaxY());
    t.RecipX = core::ReciprocalDivider::For(dx, 255u * dx);
    t.RecipY = core::ReciprocalDivider::For(dy, 255u * dy);
    if (const auto high_y = t.DivY.WithHighShift()) {
        t.HighDivY = *high_y;
        t.RowPairsInWords = f.DstMaxY() <= kMaxWordWeight;
    }
    if (t.GatherFirst && t.RecipX && t.RecipY && f.DstMaxX() <= kMaxWordWeight &&
        f.DstMaxY() <= kMaxWordWeight) {
        t.PixelWeights.resize(t.Left.size());
        for (std::size_t k = 0; k < t.PixelWeights.size(); ++k) {
            t.PixelWeights[k] =
                std::uint32_t(t.LeftWeight[3 * k]) | std::uint32_t(t.RightWeight[3 * k]) << 16;
        }
        t.PairsGathered = true;
    }
    const auto high_x = t.DivX.WithHighShift();
    if (f.DstMaxX() > kMaxWordWeight || !high_x) return;

    // Across by multipliers where every column's weight has one.
    const auto columns = WeightMultipliersAvx2(std::uint32_t(f.DstMaxX()));
    std::vector<RowMultiplier> column_mult(columns ? t.Left.size() : 0);
    bool by_multiplier = columns != nullptr;
    for (std::size_t k = 0; k < column_mult.size(); ++k) {
        const auto found = columns->Of(t.RightWeight[3 * k]);
        if (!found) {
            by_multiplier = false;
            break;
        }
        // Field by field: a copy of the whole optional would wait on its
        // parts' stores (about 9 ns a column).
        column_mult[k].swap = found->swap;
        column_mult[k].m = found->m;
    }

    const std::size_t row_bytes = std::size_t(f.Dst.PixelBytes());
    const std::size_t vectors = 4 * ((row_bytes + 31) / 32);
    std::vector<std::int32_t> window_start(2 * vectors, 0);
    std::vector<std::uint8_t> mask(32 * vectors, 0x80);  // 0x80 shuffles in a zero
    std::vector<std::int16_t> weights(by_multiplier ? 8 * vectors : 16 * vectors, 0);
    // Plain pointers: through the vectors, every byte stored makes the
    // compiler read their data again (4 us a call of 1500 columns).
    const std::int32_t* const left_of = t.Left.data();
    const std::int32_t* const right_of = t.Right.data();
    const std::uint16_t* const left_weight = t.LeftWeight.data();
    const std::uint16_t* const right_weight = t.RightWeight.data();
    const RowMultiplier* const mult_of = column_mult.data();
    std::int32_t* const starts = window_start.data();
    std::uint8_t* const masks = mask.data();
    std::int16_t* const weight_of = weights.data();
    // The window of one half of vector e and its four pairs, or false where
    // a pair lies farther apart than one window holds (shrinking by more
    // than about 3).
    auto fill_half = [=](std::size_t e, std::size_t half) {
        const std::size_t first = 32 * (e / 4) + 16 * half + 4 * (e % 4);
        if (first >= row_bytes) return true;
        const std::size_t count = std::min<std::size_t>(4, row_bytes - first);
        std::size_t pixel[4];
        std::int32_t channel[4];
        for (std::size_t j = 0, k = first / 3, c = first % 3; j < count; ++j) {
            pixel[j] = k;
            channel[j] = std::int32_t(c);
            if (++c == 3) c = 0, ++k;
        }
        std::int32_t start = std::numeric_limits<std::int32_t>::max();
        for (std::size_t j = 0; j < count; ++j) {
            start = std::min(start, left_of[pixel[j]] + channel[j]);
        }
        starts[2 * e + half] = start;
        for (std::size_t j = 0; j < count; ++j) {
            const std::size_t b = first + j;
            const std::int32_t left = left_of[pixel[j]] + channel[j] - start;
            const std::int32_t right = right_of[pixel[j]] + channel[j] - start;
            if (right > 15) return false;
            if (by_multiplier) {
                // Pair j in the vector's half of its register; the
                // multipliers in register order.
                const RowMultiplier m = mult_of[pixel[j]];
                std::uint8_t* pair = masks + 32 * e + 16 * half + 8 * (e % 2) + 2 * j;
                pair[0] = std::uint8_t(m.swap ? right : left);
                pair[1] = std::uint8_t(m.swap ? left : right);
                weight_of[32 * (e / 4) + 16 * ((e % 4) / 2) + 8 * half + 4 * (e % 2) + j] = m.m;
            } else {
                std::uint8_t* pair = masks + 32 * e + 16 * half + 4 * j;
                pair[0] = std::uint8_t(left);
                pair[2] = std::uint8_t(right);
                std::int16_t* weight = weight_of + 16 * e + 8 * half + 2 * j;
                weight[0] = std::int16_t(left_weight[b]);
                weight[1] = std::int16_t(right_weight[b]);
            }
        }
        return true;
    };
    // About 20 us a thousand vectors at one thread: spread over the cores,
    // since every band waits for them.
    std::atomic<bool> fits{true};
    auto fill = [&](std::int64_t e0, std::int64_t e1) {
        for (auto e = std::size_t(e0); e < std::size_t(e1); ++e) {
            if (!fits.load(std::memory_order_relaxed)) return;
            if (!fill_half(e, 0) || !fill_half(e, 1)) fits.store(false, std::memory_order_relaxed);
        }
    };
    core::ForEachBand(0, std::int64_t(vectors), 128, fill);
    if (!fits.load()) return;
    t.WindowStart = std::move(window_start);
    if (by_multiplier) {
        t.BaseOtherMask = std::move(mask);
        t.AcrossMultiplier = std::move(weights);
    } else {
        t.PairMask = std::move(mask);
        t.PairWeight = std::move(weights);
    }
    t.HighDivX = *high_x;
    t.Shuffled = true;
    t.AcrossByMultiplier = by_multiplier;
}

void BilinearMethod::FillRowsPlain(std::int32_t y0, std::int32_t y1) const {
    const ScaleFrame& f = frame_;
    const std::uint64_t den_y = std::uint64_t(f.DstMaxY());
    const std::uint64_t den_x = std::uint64_t(f.DstMaxX());
    // Bytes from a column to its right-hand neighbour.
    const std::ptrdiff_t next = f.SrcMaxX() > 0 ? 3 : 0;

    for (std::int32_t i = y0; i < y1; ++i) {
        std::uint8_t* DstPtr = f.Dst.Row(i);
        const std::int64_t t = std::int64_t{f.SrcMaxY()} * i;
        const std::int64_t sy = t / f.DstMaxY();
        const std::uint64_t ry = std::uint64_t(t % f.DstMaxY());
        const std::uint64_t ry0 = den_y - ry;

        const std::uint8_t* RowPtr0 = f.Src.Row(std::int32_t(sy));
        const std::uint8_t* RowPtr1 = sy < f.SrcMaxY() ? RowPtr0 + f.Src.stride : RowPtr0;
        auto vert = [&](std::ptrdiff_t b) {
            return std::uint32_t((RowPtr1[b] * ry + RowPtr0[b] * ry0) / den_y);
        };

        // ColPair[0] is the column under the cursors, ColPair[1] the next.
        std::uint32_t ColPair[2][3];
        for (int c = 0; c < 3; ++c) {
            ColPair[0][c] = vert(c);
            ColPair[1][c] = vert(next + c);
            DstPtr[c] = std::uint8_t(ColPair[0][c]);
        }
        DstPtr += 3;

        std::int32_t column = 0;
        for (std::int32_t k = 1; k < f.DstMaxX(); ++k) {
            const std::int32_t q = ColQ_[k];
            if (q == column + 1) {
                RowPtr0 += 3;
                RowPtr1 += 3;
                for (int c = 0; c < 3; ++c) {
                    ColPair[0][c] = ColPair[1][c];
                    ColPair[1][c] = vert(3 + c);
                }
                column = q;
            } else if (q != column) {
                RowPtr0 += 3 * std::ptrdiff_t{q - column};
                RowPtr1 += 3 * std::ptrdiff_t{q - column};
                for (int c = 0; c < 3; ++c) {
                    ColPair[0][c] = vert(c);
                    ColPair[1][c] = vert(3 + c);
                }
                column = q;
            }
            const std::uint64_t rx = std::uint64_t(ColR_[k]);
            const std::uint64_t rx0 = den_x - rx;
            for (int c = 0; c < 3; ++c) {
                DstPtr[c] = std::uint8_t((ColPair[1][c] * rx + ColPair[0][c] * rx0) / den_x);
            }
            DstPtr += 3;
        }

        for (int c = 0; c < 3; ++c) {
            DstPtr[c] = std::uint8_t(ColPair[1][c]);
        }
    }
}

}  // namespace scale
