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
#include <iterator>
#include <limits>

#include "band_kernels.h"
#include "bilinear_rows.h"
#include "core/stepped_quotient.h"

namespace scale {

namespace {
void BilinearRowsPlain(const BilinearMethod& method, std::int32_t y0, std::int32_t y1) {
    method.FillRowsPlain(y0, y1);
}
}  // namespace

BilinearMethod::BilinearMethod(const ScaleFrame& frame, KernelSet kernels)
    : frame_(frame), ColQ_(std::size_t(frame.DstMaxX())), ColR_(std::size_t(frame.DstMaxX())) {
    kernels = RunnableKernelSet(kernels);
    // Plain pointers here and in the tables below: through the vectors,
    // every store makes the compiler read their data pointers again.
    core::SteppedQuotient column(0, frame.SrcMaxX(), frame.DstMaxX());
    std::int32_t* const col_q = ColQ_.data();
    std::int32_t* const col_r = ColR_.data();
    for (std::int32_t k = 0; k < frame.DstMaxX(); ++k, column.Next()) {
        col_q[k] = std::int32_t(column.Quotient());
        col_r[k] = std::int32_t(column.Remainder());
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
    const std::int32_t last = f.DstMaxX();
    const std::int32_t* const col_q = ColQ_.data();
    const std::int32_t* const col_r = ColR_.data();
    std::int32_t* const left_of = t.Left.data();
    std::int32_t* const right_of = t.Right.data();
    std::uint16_t* const left_weight = t.LeftWeight.data();
    std::uint16_t* const right_weight = t.RightWeight.data();
    auto column = [=](std::int32_t k, std::int32_t left, std::int32_t r) {
        left_of[k] = left;
        right_of[k] = left + (r > 0 ? next : 0);
        const auto lw = std::uint16_t(last - r), rw = std::uint16_t(r);
        std::uint16_t* const lws = left_weight + 3 * std::size_t(k);
        std::uint16_t* const rws = right_weight + 3 * std::size_t(k);
        lws[0] = lws[1] = lws[2] = lw;
        rws[0] = rws[1] = rws[2] = rw;
    };
    column(0, 0, 0);
    for (std::int32_t k = 1; k < last; ++k) column(k, 3 * col_q[k], col_r[k]);
    column(last, 3 * col_q[last - 1] + next, 0);  // the right-hand column of the last pair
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
    // The multipliers of the divisor across, for the column weights that
    // have one.
    const auto columns = WeightMultipliersAvx2(std::uint32_t(f.DstMaxX()));
    if (t.GatherFirst && t.RecipX && t.RecipY && f.DstMaxX() <= kMaxWordWeight &&
        f.DstMaxY() <= kMaxWordWeight) {
        t.PixelWeights.resize(t.Left.size());
        for (std::size_t k = 0; k < t.PixelWeights.size(); ++k) {
            t.PixelWeights[k] =
                std::uint32_t(t.LeftWeight[3 * k]) | std::uint32_t(t.RightWeight[3 * k]) << 16;
        }
        t.PairsGathered = true;
        if (columns) BuildGatheredMultiplierSteps(*columns);
    }
    const auto high_x = t.DivX.WithHighShift();
    if (f.DstMaxX() > kMaxWordWeight || !high_x) return;

    // Across by multipliers where every column's weight has one.
    bool by_multiplier = columns != nullptr;
    const std::size_t width = t.Left.size();
    // Per destination pixel: the offsets of the first and the second byte
    // of its pairs (base and other, or left and right) and the pair's
    // weights (the multiplier, or the left and the right weight).
    std::vector<std::int32_t> offsets(2 * width);
    std::vector<std::int16_t> pixel_weights(2 * width);
    std::int32_t* const first_of = offsets.data();
    std::int32_t* const second_of = first_of + width;
    std::int16_t* const weight0_of = pixel_weights.data();
    std::int16_t* const weight1_of = weight0_of + width;
    const std::int32_t* const left_of = t.Left.data();
    const std::int32_t* const right_of = t.Right.data();
    const std::uint16_t* const left_weight = t.LeftWeight.data();
    const std::uint16_t* const right_weight = t.RightWeight.data();
    for (std::size_t k = 0; by_multiplier && k < width; ++k) {
        const auto found = columns->Of(right_weight[3 * k]);
        if (!found) {
            by_multiplier = false;
            break;
        }
        first_of[k] = found->swap ? right_of[k] : left_of[k];
        second_of[k] = found->swap ? left_of[k] : right_of[k];
        weight0_of[k] = found->m;
    }
    if (!by_multiplier) {
        for (std::size_t k = 0; k < width; ++k) {
            first_of[k] = left_of[k];
            second_of[k] = right_of[k];
            weight0_of[k] = std::int16_t(left_weight[3 * k]);
            weight1_of[k] = std::int16_t(right_weight[3 * k]);
        }
    }

    const std::size_t row_bytes = std::size_t(f.Dst.PixelBytes());
    const std::size_t vectors = 4 * ((row_bytes + 31) / 32);
    std::vector<std::int32_t> window_start(2 * vectors, 0);
    std::vector<std::uint8_t> mask(32 * vectors, 0x80);  // 0x80 shuffles in a zero
    std::vector<std::int16_t> weights(by_multiplier ? 8 * vectors : 16 * vectors, 0);
    std::int32_t* const starts = window_start.data();
    std::uint8_t* const masks = mask.data();
    std::int16_t* const weight_of = weights.data();
    // Every four bytes of the row are the half of one vector: its window,
    // from the least left offset of the four, and their pairs. Byte j of the
    // four is channel c[j] of pixel k + dk[j].
    auto group = [=](std::size_t first, std::size_t k, const std::size_t (&dk)[4],
                     const std::int32_t (&c)[4], std::size_t count) __attribute__((always_inline)) {
        const std::size_t half = (first / 16) % 2;
        const std::size_t e = 4 * (first / 32) + (first % 16) / 4;
        std::int32_t start = left_of[k + dk[0]] + c[0];
        std::int32_t end = right_of[k + dk[0]] + c[0];
        for (std::size_t j = 1; j < count; ++j) {
            start = std::min(start, left_of[k + dk[j]] + c[j]);
            end = std::max(end, right_of[k + dk[j]] + c[j]);
        }
        if (end - start > 15) return false;  // farther apart than one window holds
        starts[2 * e + half] = start;
        for (std::size_t j = 0; j < count; ++j) {
            const std::size_t p = k + dk[j];
            const auto a = std::uint8_t(first_of[p] + c[j] - start);
            const auto b = std::uint8_t(second_of[p] + c[j] - start);
            if (by_multiplier) {
                // Pair j in the vector's half of its register; the
                // multipliers in register order.
                std::uint8_t* pair = masks + 32 * e + 16 * half + 8 * (e % 2) + 2 * j;
                pair[0] = a;
                pair[1] = b;
                weight_of[32 * (e / 4) + 16 * ((e % 4) / 2) + 8 * half + 4 * (e % 2) + j] =
                    weight0_of[p];
            } else {
                std::uint8_t* pair = masks + 32 * e + 16 * half + 4 * j;
                pair[0] = a;
                pair[2] = b;
                std::int16_t* weight = weight_of + 16 * e + 8 * half + 2 * j;
                weight[0] = weight0_of[p];
                weight[1] = weight1_of[p];
            }
        }
        return true;
    };
    // Twelve bytes, four pixels, three groups a step: each byte's pixel and
    // channel are constants. On this thread: handing a row of 4500 bytes
    // to the other cores cost more than it saved (15-25 us at 15 threads).
    constexpr std::size_t kPixel[3][4] = {{0, 0, 0, 1}, {1, 1, 2, 2}, {2, 3, 3, 3}};
    constexpr std::int32_t kChannel[3][4] = {{0, 1, 2, 0}, {1, 2, 0, 1}, {2, 0, 1, 2}};
    std::size_t first = 0;
    for (; first + 12 <= row_bytes; first += 12) {
        const std::size_t k = first / 3;
        if (!group(first, k, kPixel[0], kChannel[0], 4) ||
            !group(first + 4, k, kPixel[1], kChannel[1], 4) ||
            !group(first + 8, k, kPixel[2], kChannel[2], 4)) {
            return;
        }
    }
    // The last 3, 6 or 9 bytes.
    for (std::size_t g = 0; first < row_bytes; ++g, first += 4) {
        if (!group(first, (first - 4 * g) / 3, kPixel[g], kChannel[g],
                   std::min<std::size_t>(4, row_bytes - first))) {
            return;
        }
    }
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

void BilinearMethod::BuildGatheredMultiplierSteps(const WeightMultipliers& columns) {
    RowTables& t = tables_;
    const std::size_t steps = GatheredStoreSteps(std::size_t(frame_.Dst.PixelBytes()));
    // A lane's two windows at 0 and 8, left pixel first or right pixel first.
    constexpr std::uint8_t kLeftFirst[6] = {0, 3, 1, 4, 2, 5};
    constexpr std::uint8_t kRightFirst[6] = {3, 0, 4, 1, 5, 2};
    std::vector<RowTables::GatheredMultiplierStep> out(steps);
    for (std::size_t g = 0; g < steps; ++g) {
        RowTables::GatheredMultiplierStep& step = out[g];
        std::fill(std::begin(step.order), std::end(step.order), 0x80);  // 0x80 shuffles in a zero
        for (std::size_t p = 0; p < 4; ++p) {
            const auto mult = columns.Of(t.PixelWeights[4 * g + p] >> 16);
            if (!mult) return;
            const std::uint8_t* order = mult->swap ? kRightFirst : kLeftFirst;
            std::uint8_t* lane = step.order + 16 * (p / 2) + 6 * (p % 2);
            for (std::size_t j = 0; j < 6; ++j) lane[j] = std::uint8_t(order[j] + 8 * (p % 2));
            step.weights[p] = std::uint32_t(std::uint16_t(-mult->m)) |
                              std::uint32_t(std::uint16_t(mult->m)) << 16;
        }
    }
    t.GatheredMultiplierSteps = std::move(out);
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
