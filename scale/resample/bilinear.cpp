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
//
// The column tables are filled in chunks of columns that the bands share
// out (Prepare). Each chunk works out its own columns' positions and
// weights and writes only the tables that its kernels read: for the
// shuffles, not the per-column tables they are made from. Writes are what
// costs here, each landing on a cache line that the last call's bands may
// have left on other cores.
#include <algorithm>
#include <atomic>
#include <iterator>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

#include "band_kernels.h"
#include "bilinear_rows.h"
#include "core/shared_chunks.h"
#include "core/stepped_quotient.h"
#include "core/uninit_vector.h"

namespace scale {

namespace {

void BilinearRowsPlain(const BilinearMethod& method, std::int32_t y0, std::int32_t y1) {
    method.FillRowsPlain(y0, y1);
}

// Destination pixels per chunk of the shared filling, about a microsecond
// of work: whole steps of four pixels, and whole blocks of 32 bytes of the
// shuffle tables.
constexpr std::size_t kPixelsPerChunk = 128;
static_assert(kPixelsPerChunk % 4 == 0 && 3 * kPixelsPerChunk % 32 == 0);

// The pairs are weighed by signed 16-bit multiplies: every weight, up to
// DstMaxX itself, must fit.
constexpr std::int32_t kMaxWordWeight = std::numeric_limits<std::int16_t>::max();

// The shuffle tables per block of 32 destination bytes (four vectors):
// two windows and 32 mask bytes a vector, and 16 weights a vector for the
// pairs' layout or 8 for the multipliers'.
constexpr std::size_t kWindowsPerBlock = 8;
constexpr std::size_t kMaskBytesPerBlock = 128;
constexpr std::size_t kPairWeightsPerBlock = 64;
constexpr std::size_t kMultipliersPerBlock = 32;

}  // namespace

// The byte offsets in a row of the pixel's left and right source pixels,
// and their weights.
struct BilinearMethod::ColumnPair {
    std::int32_t left, right;
    std::uint16_t left_weight, right_weight;
};

struct BilinearMethod::Pending {
    explicit Pending(std::size_t pixels)
        : tables_work(ChunksOf(pixels)), fallback_work(ChunksOf(pixels)),
          plain_work(ChunksOf(pixels)) {}
    static std::size_t ChunksOf(std::size_t pixels) {
        return (pixels + kPixelsPerChunk - 1) / kPixelsPerChunk;
    }

    core::SharedChunks tables_work;    // the kernels' tables
    core::SharedChunks fallback_work;  // the column tables, if the shuffles could not be had
    core::SharedChunks plain_work;     // ColQ_ and ColR_, for the plain rows
    bool row_tables = false;
    // Left, Right and the weights per byte (PixelWeights too when
    // gathering): what every kernel but the shuffles reads.
    bool column_tables = false;

    // Across by shuffles, tried where the weights and the divider allow;
    // given up if some group's pairs lie too far apart.
    bool shuffles = false;
    std::atomic<bool> shuffles_failed{false};
    std::optional<core::ExactDivider> high_x;
    core::UninitVector<std::int32_t> window_start;
    core::UninitVector<std::uint8_t> mask;
    core::UninitVector<std::int16_t> weights;
    // The multipliers of the column weights, if the divisor has them; the
    // shuffles weigh by them if every column's weight has one.
    std::shared_ptr<const WeightMultipliers> columns;
    bool by_multiplier = false;

    // The gathered steps by multipliers, tried where gathering has them.
    bool gathered_steps = false;
    std::atomic<bool> gathered_steps_failed{false};
    core::UninitVector<RowTables::GatheredMultiplierStep> steps;
};

BilinearMethod::BilinearMethod(const ScaleFrame& frame, KernelSet kernels)
    : frame_(frame),
      ColQ_(std::size_t(frame.DstMaxX())),
      ColR_(std::size_t(frame.DstMaxX())),
      pending_(std::make_unique<Pending>(std::size_t(frame.DstMaxX()) + 1)) {
    kernels = RunnableKernelSet(kernels);
    if (kernels != KernelSet::Plain && !SizeRowTables()) kernels = KernelSet::Plain;
    if (kernels == KernelSet::Avx2) {
        tables_.RowMultipliers = WeightMultipliersAvx2(std::uint32_t(frame.DstMaxY()));
        SizeShuffleTables();
    }
    Pending& p = *pending_;
    // A shrink by more than 2 is most often gathered: its shuffles are
    // only tried.
    p.column_tables = p.row_tables && (!p.shuffles || tables_.GatherFirst);
    kernels_ = kernels;
    band_ = PickBand<Band>(kernels, BilinearRowsPlain, BilinearRowsBaseline, BilinearRowsAvx2);
}

BilinearMethod::~BilinearMethod() = default;

bool BilinearMethod::SizeRowTables() {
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
    // Sized here, since a chunk may not allocate; filled only if read.
    const std::size_t width = std::size_t(f.DstMaxX()) + 1;
    t.Left.resize(width);
    t.Right.resize(width);
    t.LeftWeight.resize(3 * width);
    t.RightWeight.resize(3 * width);
    t.GatherFirst = std::int64_t{f.SrcMaxX()} + 1 > 2 * std::int64_t(width);
    pending_->row_tables = true;
    return true;
}

void BilinearMethod::SizeShuffleTables() {
    const ScaleFrame& f = frame_;
    RowTables& t = tables_;
    Pending& p = *pending_;
    const auto dx = std::uint32_t(f.DstMaxX()), dy = std::uint32_t(f.DstMaxY());
    t.RecipX = core::ReciprocalDivider::For(dx, 255u * dx);
    t.RecipY = core::ReciprocalDivider::For(dy, 255u * dy);
    if (const auto high_y = t.DivY.WithHighShift()) {
        t.HighDivY = *high_y;
        t.RowPairsInWords = f.DstMaxY() <= kMaxWordWeight;
    }
    p.columns = WeightMultipliersAvx2(dx);
    if (t.GatherFirst && t.RecipX && t.RecipY && f.DstMaxX() <= kMaxWordWeight &&
        f.DstMaxY() <= kMaxWordWeight) {
        t.PixelWeights.resize(t.Left.size());
        t.PairsGathered = true;
        if (p.columns) {
            p.gathered_steps = true;
            p.steps.resize(GatheredStoreSteps(std::size_t(f.Dst.PixelBytes())));
        }
    }
    p.high_x = t.DivX.WithHighShift();
    if (f.DstMaxX() > kMaxWordWeight || !p.high_x) return;

    p.shuffles = true;
    // The weights k * SrcMaxX mod DstMaxX of the columns k = 0 .. DstMaxX - 1
    // (and the last column's 0) are the multiples of gcd(SrcMaxX, DstMaxX)
    // below DstMaxX, all of them.
    p.by_multiplier =
        p.columns && p.columns->EveryMultipleOf(std::gcd(std::uint32_t(f.SrcMaxX()), dx));
    // Filled block by block with the groups (FillShuffleGroups).
    const std::size_t blocks = (std::size_t(f.Dst.PixelBytes()) + 31) / 32;
    p.window_start.resize(kWindowsPerBlock * blocks);
    p.mask.resize(kMaskBytesPerBlock * blocks);
    p.weights.resize(kPairWeightsPerBlock * blocks);
}

std::pair<std::size_t, std::size_t> BilinearMethod::ChunkColumns(std::size_t chunk) const {
    const std::size_t pixels = std::size_t(frame_.DstMaxX()) + 1;
    const std::size_t k0 = chunk * kPixelsPerChunk;
    return {k0, std::min(pixels, k0 + kPixelsPerChunk)};
}

void BilinearMethod::Prepare() const {
    Pending& p = *pending_;
    // Read once the tables' chunks are done: a chunk whose groups did not
    // fit a window leaves the column tables to the fallback. Up to a 2:1
    // shrink, where the shuffles go without them, a group's pairs span at
    // most 13 bytes of the 16, so that is a guard, not a path taken.
    auto needs_fallback = [&p] {
        return !p.column_tables && p.shuffles_failed.load(std::memory_order_relaxed);
    };
    if (p.tables_work.Done() && (!needs_fallback() || p.fallback_work.Done())) return;
    p.tables_work.Share([&](std::size_t chunk) { FillChunk(chunk); },
                        [&] {
                            if (!needs_fallback()) EndTables();
                        });
    if (!needs_fallback()) return;
    p.fallback_work.Share(
        [&](std::size_t chunk) {
            const auto [k0, k1] = ChunkColumns(chunk);
            ColumnPair pairs[kPixelsPerChunk];
            PairsOf(k0, k1, pairs);
            WriteColumnTables(k0, k1, pairs);
        },
        [&] { EndTables(); });
}

void BilinearMethod::PairsOf(std::size_t k0, std::size_t k1, ColumnPair* pairs) const {
    const ScaleFrame& f = frame_;
    const std::int32_t last = f.DstMaxX();
    // Bytes from a column to its right-hand neighbour (none in a row of one).
    const std::int32_t next = f.SrcMaxX() > 0 ? 3 : 0;
    core::SteppedQuotient column(std::int64_t{f.SrcMaxX()} * std::int64_t(k0), f.SrcMaxX(),
                                 last);
    for (std::size_t k = k0; k < k1; ++k, column.Next()) {
        std::int32_t left = 3 * std::int32_t(column.Quotient());
        std::int32_t r = std::int32_t(column.Remainder());
        if (k == std::size_t(last)) {
            // The right-hand column of the last pair.
            left = 3 * std::int32_t(std::int64_t{f.SrcMaxX()} * (last - 1) / last) + next;
            r = 0;
        }
        pairs[k - k0] = {left, left + (r > 0 ? next : 0), std::uint16_t(last - r),
                         std::uint16_t(r)};
    }
}

void BilinearMethod::FillChunk(std::size_t chunk) const {
    const Pending& p = *pending_;
    if (!p.row_tables) return;
    const auto [k0, k1] = ChunkColumns(chunk);
    ColumnPair pairs[kPixelsPerChunk];
    PairsOf(k0, k1, pairs);
    if (p.column_tables) WriteColumnTables(k0, k1, pairs);
    if (p.gathered_steps) FillGatheredMultiplierSteps(k0, k1, pairs);
    if (p.shuffles) FillShuffleGroups(k0, k1, pairs);
}

void BilinearMethod::WriteColumnTables(std::size_t k0, std::size_t k1,
                                       const ColumnPair* pairs) const {
    RowTables& t = tables_;
    // Plain pointers here and below: through the vectors, every store makes
    // the compiler read their data pointers again.
    std::int32_t* const left_of = t.Left.data();
    std::int32_t* const right_of = t.Right.data();
    std::uint16_t* const left_weight = t.LeftWeight.data();
    std::uint16_t* const right_weight = t.RightWeight.data();
    std::uint32_t* const pixel_weights = t.PixelWeights.empty() ? nullptr : t.PixelWeights.data();
    for (std::size_t k = k0; k < k1; ++k) {
        const ColumnPair& pair = pairs[k - k0];
        left_of[k] = pair.left;
        right_of[k] = pair.right;
        std::uint16_t* const lws = left_weight + 3 * k;
        std::uint16_t* const rws = right_weight + 3 * k;
        lws[0] = lws[1] = lws[2] = pair.left_weight;
        rws[0] = rws[1] = rws[2] = pair.right_weight;
        if (pixel_weights) {
            pixel_weights[k] = std::uint32_t(pair.left_weight) | std::uint32_t(pair.right_weight) << 16;
        }
    }
}

void BilinearMethod::FillShuffleGroups(std::size_t k0, std::size_t k1,
                                       const ColumnPair* pairs) const {
    Pending& p = *pending_;
    if (p.shuffles_failed.load(std::memory_order_relaxed)) return;
    const bool by_multiplier = p.by_multiplier;
    // Per pixel of the chunk: the offsets of the first and the second byte
    // of its pairs (base and other, or left and right) and the pair's
    // weights (the multiplier, or the left and the right weight).
    std::int32_t first_of[kPixelsPerChunk], second_of[kPixelsPerChunk];
    std::int16_t weight0_of[kPixelsPerChunk], weight1_of[kPixelsPerChunk];
    for (std::size_t i = 0; i < k1 - k0; ++i) {
        const ColumnPair& pair = pairs[i];
        if (by_multiplier) {
            const RowMultiplier m = *p.columns->Of(pair.right_weight);
            first_of[i] = m.swap ? pair.right : pair.left;
            second_of[i] = m.swap ? pair.left : pair.right;
            weight0_of[i] = m.m;
        } else {
            first_of[i] = pair.left;
            second_of[i] = pair.right;
            weight0_of[i] = std::int16_t(pair.left_weight);
            weight1_of[i] = std::int16_t(pair.right_weight);
        }
    }

    std::int32_t* const starts = p.window_start.data();
    std::uint8_t* const masks = p.mask.data();
    std::int16_t* const weight_of = p.weights.data();
    const std::size_t row_bytes = std::size_t(frame_.Dst.PixelBytes());
    const bool last_chunk = k1 == std::size_t(frame_.DstMaxX()) + 1;
    {
        // This chunk's blocks, the bytes past the row with the last: no
        // pairs until a group writes them (0x80 shuffles in a zero).
        const std::size_t b0 = 3 * k0 / 32;
        const std::size_t b1 = last_chunk ? (row_bytes + 31) / 32 : 3 * k1 / 32;
        const std::size_t per_block = by_multiplier ? kMultipliersPerBlock : kPairWeightsPerBlock;
        std::fill(starts + kWindowsPerBlock * b0, starts + kWindowsPerBlock * b1, 0);
        std::fill(masks + kMaskBytesPerBlock * b0, masks + kMaskBytesPerBlock * b1, 0x80);
        std::fill(weight_of + per_block * b0, weight_of + per_block * b1, 0);
    }
    // Every four bytes of the row are the half of one vector: its window,
    // from the least left offset of the four, and their pairs. Byte j of the
    // four is channel c[j] of pixel k + dk[j], i = k - k0 in the chunk.
    auto group = [&](std::size_t first, std::size_t i, const std::size_t (&dk)[4],
                     const std::int32_t (&c)[4], std::size_t count) __attribute__((always_inline)) {
        const std::size_t half = (first / 16) % 2;
        const std::size_t e = 4 * (first / 32) + (first % 16) / 4;
        std::int32_t start = pairs[i + dk[0]].left + c[0];
        std::int32_t end = pairs[i + dk[0]].right + c[0];
        for (std::size_t j = 1; j < count; ++j) {
            start = std::min(start, pairs[i + dk[j]].left + c[j]);
            end = std::max(end, pairs[i + dk[j]].right + c[j]);
        }
        if (end - start > 15) return false;  // farther apart than one window holds
        starts[2 * e + half] = start;
        for (std::size_t j = 0; j < count; ++j) {
            const std::size_t q = i + dk[j];
            const auto a = std::uint8_t(first_of[q] + c[j] - start);
            const auto b = std::uint8_t(second_of[q] + c[j] - start);
            if (by_multiplier) {
                // Pair j in the vector's half of its register; the
                // multipliers in register order.
                std::uint8_t* pair = masks + 32 * e + 16 * half + 8 * (e % 2) + 2 * j;
                pair[0] = a;
                pair[1] = b;
                weight_of[32 * (e / 4) + 16 * ((e % 4) / 2) + 8 * half + 4 * (e % 2) + j] =
                    weight0_of[q];
            } else {
                std::uint8_t* pair = masks + 32 * e + 16 * half + 4 * j;
                pair[0] = a;
                pair[2] = b;
                std::int16_t* weight = weight_of + 16 * e + 8 * half + 2 * j;
                weight[0] = weight0_of[q];
                weight[1] = weight1_of[q];
            }
        }
        return true;
    };
    // Twelve bytes, four pixels, three groups a step: each byte's pixel and
    // channel are constants.
    constexpr std::size_t kPixel[3][4] = {{0, 0, 0, 1}, {1, 1, 2, 2}, {2, 3, 3, 3}};
    constexpr std::int32_t kChannel[3][4] = {{0, 1, 2, 0}, {1, 2, 0, 1}, {2, 0, 1, 2}};
    const std::size_t whole_steps = row_bytes / 12;
    const std::size_t step_end = std::min(whole_steps, (k1 + 3) / 4);
    for (std::size_t s = k0 / 4; s < step_end; ++s) {
        const std::size_t first = 12 * s, i = 4 * s - k0;
        if (!group(first, i, kPixel[0], kChannel[0], 4) ||
            !group(first + 4, i, kPixel[1], kChannel[1], 4) ||
            !group(first + 8, i, kPixel[2], kChannel[2], 4)) {
            p.shuffles_failed.store(true, std::memory_order_relaxed);
            return;
        }
    }
    if (!last_chunk) return;
    // The last 3, 6 or 9 bytes, with the row's last chunk.
    std::size_t first = 12 * whole_steps;
    for (std::size_t g = 0; first < row_bytes; ++g, first += 4) {
        if (!group(first, (first - 4 * g) / 3 - k0, kPixel[g], kChannel[g],
                   std::min<std::size_t>(4, row_bytes - first))) {
            p.shuffles_failed.store(true, std::memory_order_relaxed);
            return;
        }
    }
}

void BilinearMethod::FillGatheredMultiplierSteps(std::size_t k0, std::size_t k1,
                                                 const ColumnPair* pairs) const {
    Pending& p = *pending_;
    if (p.gathered_steps_failed.load(std::memory_order_relaxed)) return;
    // A lane's two windows at 0 and 8, left pixel first or right pixel first.
    constexpr std::uint8_t kLeftFirst[6] = {0, 3, 1, 4, 2, 5};
    constexpr std::uint8_t kRightFirst[6] = {3, 0, 4, 1, 5, 2};
    const std::size_t step_end = std::min(p.steps.size(), (k1 + 3) / 4);
    for (std::size_t g = k0 / 4; g < step_end; ++g) {
        RowTables::GatheredMultiplierStep& step = p.steps[g];
        std::fill(std::begin(step.order), std::end(step.order), 0x80);  // 0x80 shuffles in a zero
        for (std::size_t q = 0; q < 4; ++q) {
            const auto mult = p.columns->Of(pairs[4 * g + q - k0].right_weight);
            if (!mult) {
                p.gathered_steps_failed.store(true, std::memory_order_relaxed);
                return;
            }
            const std::uint8_t* order = mult->swap ? kRightFirst : kLeftFirst;
            std::uint8_t* lane = step.order + 16 * (q / 2) + 6 * (q % 2);
            for (std::size_t j = 0; j < 6; ++j) lane[j] = std::uint8_t(order[j] + 8 * (q % 2));
            step.weights[q] = std::uint32_t(std::uint16_t(-mult->m)) |
                              std::uint32_t(std::uint16_t(mult->m)) << 16;
        }
    }
}

void BilinearMethod::EndTables() const {
    Pending& p = *pending_;
    RowTables& t = tables_;
    if (p.gathered_steps && !p.gathered_steps_failed.load(std::memory_order_relaxed)) {
        t.GatheredMultiplierSteps = std::move(p.steps);
    }
    if (!p.shuffles || p.shuffles_failed.load(std::memory_order_relaxed)) return;
    t.WindowStart = std::move(p.window_start);
    if (p.by_multiplier) {
        p.weights.resize(p.weights.size() / kPairWeightsPerBlock * kMultipliersPerBlock);
        t.BaseOtherMask = std::move(p.mask);
        t.AcrossMultiplier = std::move(p.weights);
    } else {
        t.PairMask = std::move(p.mask);
        t.PairWeight = std::move(p.weights);
    }
    t.HighDivX = *p.high_x;
    t.Shuffled = true;
    t.AcrossByMultiplier = p.by_multiplier;
}

void BilinearMethod::PreparePlain() const {
    pending_->plain_work.Share(
        [&](std::size_t chunk) {
            const ScaleFrame& f = frame_;
            const auto [k0, k1] = ChunkColumns(chunk);
            core::SteppedQuotient column(std::int64_t{f.SrcMaxX()} * std::int64_t(k0), f.SrcMaxX(),
                                         f.DstMaxX());
            std::int32_t* const col_q = ColQ_.data();
            std::int32_t* const col_r = ColR_.data();
            // No entry for the last column.
            for (std::size_t k = k0; k < std::min(k1, std::size_t(f.DstMaxX())); ++k, column.Next()) {
                col_q[k] = std::int32_t(column.Quotient());
                col_r[k] = std::int32_t(column.Remainder());
            }
        },
        [] {});
}

void BilinearMethod::FillRowsPlain(std::int32_t y0, std::int32_t y1) const {
    PreparePlain();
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
