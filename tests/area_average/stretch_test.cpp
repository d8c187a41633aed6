// The area average through StretchBlt against a direct 2-D model, and its
// exact properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <vector>

#include "gdi_test_support.h"
#include "rows.h"

namespace platform {
namespace {

using testing_support::Header;
using testing_support::Section;

// Either corner may be negative and either far edge may pass the bitmap. Nothing is clipped here;
// ModelStretch does that itself, and it expects w and h to be positive.
struct Rect {
    int x, y, w, h;
};

// The definition, directly: destination pixel (X, Y) of rectangle d covers
// [x' * sw, (x' + 1) * sw) in units of 1/dw of a source pixel (likewise
// vertically); every source pixel inside the source bitmap contributes its
// overlap area; the mean is rounded half up. Pixels covering nothing stay.
void ModelStretch(const Section& dst, Rect d, const Section& src, Rect s) {
    // Only the loop bounds are clipped. The offsets below are still taken from the unclipped
    // corner, so cutting off part of the rectangle does not shift the sampling: with d.x = -4,
    // bitmap column 0 is column 4 of the rectangle.
    for (int Y = std::max(d.y, 0); Y < std::min(d.y + d.h, dst.height()); ++Y) {
        for (int X = std::max(d.x, 0); X < std::min(d.x + d.w, dst.width()); ++X) {
            // In these units a destination pixel is s.w wide and a source pixel d.w wide, so every
            // edge is an integer. With s.w = 3 and d.w = 7, rectangle column 2 covers [6, 9);
            // source pixels [0, 7) and [7, 14) overlap it by 1 and 2, which add up to 3.
            const std::int64_t ux0 = std::int64_t(X - d.x) * s.w, ux1 = ux0 + s.w;
            const std::int64_t uy0 = std::int64_t(Y - d.y) * s.h, uy1 = uy0 + s.h;
            std::int64_t sum[3] = {0, 0, 0}, total = 0;
            // Walks the whole source bitmap instead of the rectangle. Pixels outside the rectangle
            // drop out because their overlap is not positive, and parts of the rectangle outside
            // the bitmap add neither to sum nor to total, so the mean is taken over what really
            // exists.
            for (int sy = 0; sy < src.height(); ++sy) {
                const std::int64_t vy0 = std::int64_t(sy - s.y) * d.h;
                const std::int64_t oy = std::min(uy1, vy0 + d.h) - std::max(uy0, vy0);
                if (oy <= 0) continue;
                for (int sx = 0; sx < src.width(); ++sx) {
                    const std::int64_t vx0 = std::int64_t(sx - s.x) * d.w;
                    const std::int64_t ox = std::min(ux1, vx0 + d.w) - std::max(ux0, vx0);
                    if (ox <= 0) continue;
                    for (int c = 0; c < 3; ++c) sum[c] += src.Pixel(sx, sy)[c] * ox * oy;
                    total += ox * oy;
                }
            }
            // Must come before the division, which would otherwise divide by zero for a pixel
            // whose source area lies wholly outside the bitmap.
            if (total == 0) continue;
            // Adding half the weight before the truncating division rounds to nearest. Values 10
            // and 20 with overlaps 1 and 2 give sum 50 and total 3, and (50 + 1) / 3 = 17. An odd
            // total cannot produce a tie, so truncating total / 2 does no harm.
            for (int c = 0; c < 3; ++c)
                dst.Pixel(X, Y)[c] = static_cast<BYTE>((sum[c] + total / 2) / total);
        }
    }
}

// Takes one draw per byte, so the test's seed and the section sizes together fix the picture.
void FillRandom(const Section& s, std::mt19937& rng) {
    for (int i = 0; i < s.size(); ++i) s.bits()[i] = static_cast<BYTE>(rng());
}

// Returns an empty string for equal pictures, so callers compare with "" and a failure prints the
// place. Both sections must be 24-bit and b at least as large as a, whose size sets the loops;
// padding bytes are not compared.
std::string FirstDifference(const Section& a, const Section& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 3; ++x)
            if (a.Row(y)[x] != b.Row(y)[x]) {
                // Here x counts bytes, not pixels: byte 7 of a row is channel 1 of pixel 2.
                std::ostringstream out;
                out << "pixel (" << x / 3 << ", " << y << ") channel " << x % 3 << ": "
                    << int(a.Row(y)[x]) << " vs " << int(b.Row(y)[x]);
                return out.str();
            }
    return "";
}

// Random sizes and rectangles, including ones reaching outside both bitmaps;
// destinations start with the same random bytes so unwritten pixels compare too.
TEST(AreaAverage, MatchesDirectModelByteForByte) {
    // One generator supplies sizes, rectangles and pixels in turn, so adding or moving a draw
    // changes all trials after it.
    std::mt19937 rng(1234);
    auto size = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int trial = 0; trial < 300; ++trial) {
        const int sw = size(1, 23), sh = size(1, 23);
        const int dw = size(1, 29), dh = size(1, 29);
        // A third of the trials use free rectangles. The row order below follows the parity of the
        // trial instead, so clipped and whole rectangles both meet top-down and bottom-up sources.
        const bool clipped = trial % 3 == 0;
        const Rect s = clipped ? Rect{size(-4, 4), size(-4, 4), size(1, 30), size(1, 30)}
                               : Rect{0, 0, sw, sh};
        const Rect d = clipped ? Rect{size(-5, 5), size(-5, 5), size(1, 36), size(1, 36)}
                               : Rect{0, 0, dw, dh};
        SCOPED_TRACE(::testing::Message() << "source " << sw << "x" << sh << " rect " << s.x
                                          << "," << s.y << " " << s.w << "x" << s.h
                                          << ", destination " << dw << "x" << dh << " rect "
                                          << d.x << "," << d.y << " " << d.w << "x" << d.h);
        Section src(Header(sw, trial % 2 ? sh : -sh, 24));
        Section got(dw, dh, 24), want(dw, dh, 24);
        FillRandom(src, rng);
        FillRandom(got, rng);
        // Has to happen before StretchBlt draws, since the model must start from the untouched
        // bytes.
        std::memcpy(want.bits(), got.bits(), got.size());
        SetStretchBltMode(got.dc(), HALFTONE);
        ASSERT_EQ(StretchBlt(got.dc(), d.x, d.y, d.w, d.h, src.dc(), s.x, s.y, s.w, s.h,
                             SRCCOPY), TRUE);
        ModelStretch(want, d, src, s);
        ASSERT_EQ(FirstDifference(got, want), "");
    }
}

TEST(AreaAverage, UniformStaysUniform) {
    const WORD depths[] = {16, 24, 32};
    for (const WORD depth : depths) {
        // The sizes cover shrinking, enlarging, and shrinking one way while enlarging the other.
        // For a constant value v the mean is (v * total + total / 2) / total, which is v again
        // whatever the weights are.
        for (const auto& [sw, sh, dw, dh] : {std::array{7, 5, 3, 2}, std::array{3, 3, 545, 7},
                                             std::array{100, 1, 1, 100}, std::array{13, 17, 29, 11}}) {
            Section src(sw, sh, 24);
            for (int y = 0; y < sh; ++y)
                for (int x = 0; x < sw; ++x) {
                    BYTE* p = src.Pixel(x, y);
                    p[0] = 8; p[1] = 130; p[2] = 247;
                }
            Section dst(dw, dh, depth);
            SetStretchBltMode(dst.dc(), HALFTONE);
            ASSERT_EQ(StretchBlt(dst.dc(), 0, 0, dw, dh, src.dc(), 0, 0, sw, sh, SRCCOPY), TRUE);
            // Read back as 24 bits: every pixel is the colour (or its nearest
            // 16-bit value read back).
            Section back(dw, dh, 24);
            // Same size on both sides, so this second stretch changes the pixel format and does no
            // averaging.
            SetStretchBltMode(back.dc(), HALFTONE);
            StretchBlt(back.dc(), 0, 0, dw, dh, dst.dc(), 0, 0, dw, dh, SRCCOPY);
            const BYTE* first = back.Pixel(0, 0);
            for (int y = 0; y < dh; ++y) {
                for (int x = 0; x < dw; ++x) {
                    ASSERT_EQ(std::memcmp(back.Pixel(x, y), first, 3), 0)
                        << depth << " bits, " << x << "," << y;
                }
            }
            // A 16-bit pixel cannot hold three full eight-bit channels, so at that depth the test
            // asks for uniformity alone and not for the exact colour.
            if (depth != 16) {
                EXPECT_EQ(first[0] | first[1] << 8 | first[2] << 16, 8 | 130 << 8 | 247 << 16);
            }
        }
    }
}

TEST(AreaAverage, IntegerShrinkIsBlockMean) {
    std::mt19937 rng(7);
    for (const int factor : {2, 3, 5}) {
        const int w = 4, h = 3;
        Section src(w * factor, h * factor, 24);
        FillRandom(src, rng);
        Section dst(w, h, 24);
        SetStretchBltMode(dst.dc(), HALFTONE);
        StretchBlt(dst.dc(), 0, 0, w, h, src.dc(), 0, 0, w * factor, h * factor, SRCCOPY);
        // With a whole-number ratio all source pixels of a block weigh the same, so the plain mean
        // is exact. For factor 2, a sum of 10 gives (10 + 2) / 4 = 3, the half rounded up.
        const int n = factor * factor;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int j = 0; j < factor; ++j)
                        for (int i = 0; i < factor; ++i)
                            sum += src.Pixel(x * factor + i, y * factor + j)[c];
                    ASSERT_EQ(dst.Pixel(x, y)[c], (sum + n / 2) / n) << factor << ": " << x << "," << y;
                }
    }
}

TEST(AreaAverage, HalvesRoundUp) {
    // Two pixels 0 and 1 averaged: 0.5 rounds to 1.
    Section src(2, 1, 24), dst(1, 1, 24);
    // Channel 1 tests the top of the range: 254 and 255 give (509 + 1) / 2 = 255, with no wrap to
    // 0. Channel 2 is not set, so its check relies on a new section starting out zeroed.
    src.Pixel(1, 0)[0] = 1;
    src.Pixel(1, 0)[1] = 255;
    src.Pixel(0, 0)[1] = 254;
    SetStretchBltMode(dst.dc(), HALFTONE);
    StretchBlt(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(dst.Pixel(0, 0)[0], 1);
    EXPECT_EQ(dst.Pixel(0, 0)[1], 255);
    EXPECT_EQ(dst.Pixel(0, 0)[2], 0);
}

TEST(AreaAverage, OtherModesTakeNearestPixel) {
    Section src(3, 1, 24), dst(7, 1, 24);
    // The values 10, 20 and 30 lie far enough apart that a blend would show as a number between
    // them.
    for (int x = 0; x < 3; ++x) src.Pixel(x, 0)[0] = static_cast<BYTE>(10 * (x + 1));
    // The mode is checked rather than set, so the test covers what a fresh DC starts with.
    ASSERT_EQ(GetStretchBltMode(dst.dc()), BLACKONWHITE);
    StretchBlt(dst.dc(), 0, 0, 7, 1, src.dc(), 0, 0, 3, 1, SRCCOPY);
    // Centres (x + 1/2) * 3 / 7 fall in source pixels 0 0 0 1 2 2 2... exactly:
    // floor((2x + 1) * 3 / 14) = 0 0 1 1 1 2 2.
    const int want[] = {10, 10, 20, 20, 20, 30, 30};
    for (int x = 0; x < 7; ++x) EXPECT_EQ(dst.Pixel(x, 0)[0], want[x]) << x;
}

TEST(AreaAverage, SameBitmapAsSourceAndDestination) {
    // Shifting a row right by one inside one bitmap reads the original pixels.
    Section s(5, 1, 24);
    for (int x = 0; x < 5; ++x) s.Pixel(x, 0)[0] = static_cast<BYTE>(x + 1);
    SetStretchBltMode(s.dc(), HALFTONE);
    // Copying in place from left to right would read pixels already overwritten and smear the
    // first one into 1 1 1 1 1.
    ASSERT_EQ(StretchBlt(s.dc(), 1, 0, 4, 1, s.dc(), 0, 0, 4, 1, SRCCOPY), TRUE);
    const int want[] = {1, 1, 2, 3, 4};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(s.Pixel(x, 0)[0], want[x]) << x;
}

TEST(AreaAverage, RefusesBadArguments) {
    Section src(4, 4, 24), dst(4, 4, 24);
    // These three calls run in the default mode: a zero destination width, a negative source
    // height, and a raster operation that is refused.
    EXPECT_EQ(StretchBlt(dst.dc(), 0, 0, 0, 4, src.dc(), 0, 0, 4, 4, SRCCOPY), FALSE);
    EXPECT_EQ(StretchBlt(dst.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 4, -4, SRCCOPY), FALSE);
    EXPECT_EQ(StretchBlt(dst.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 4, 4, 0x00660046), FALSE);
    // Rectangles whose exact averages do not fit in 64 bits.
    SetStretchBltMode(dst.dc(), HALFTONE);
    // The total weight of one destination pixel is s.w * s.h, here close to 2^62. Multiplied by a
    // channel value of up to 255 it would pass the 64-bit range, so the call must refuse instead
    // of wrapping.
    EXPECT_EQ(StretchBlt(dst.dc(), 0, 0, 0x7FFFFFFE, 0x7FFFFFFE, src.dc(), 0, 0, 0x7FFFFFFF,
                         0x7FFFFFFF, SRCCOPY), FALSE);
    // Wholly outside: nothing to draw, but not a failure.
    EXPECT_EQ(StretchBlt(dst.dc(), 10, 10, 4, 4, src.dc(), 0, 0, 4, 4, SRCCOPY), TRUE);
}

TEST(AreaAverage, BlacknessAndWhitenessFillTheClippedRectangle) {
    Section dst(4, 2, 24);
    std::memset(dst.bits(), 0x55, dst.size());
    // The rectangle spans columns 2 to 6 and rows -1 to 0, which leaves columns 2 and 3 of row 0.
    // The null source DC and zero source size must not matter, because this operation reads no
    // source.
    ASSERT_EQ(StretchBlt(dst.dc(), 2, -1, 5, 2, kNullDC, 0, 0, 0, 0, WHITENESS), TRUE);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(dst.Pixel(x, 0)[1], x >= 2 ? 255 : 0x55) << x;
        EXPECT_EQ(dst.Pixel(x, 1)[1], 0x55) << x;
    }
}

// A bottom-up 24-bit section's rows in top-down order, as the engine sees
// them.
core::View TopDownRows(const Section& s) {
    // The section's bits begin with the bottom row, and Flipped makes row 0 the top one. A
    // top-down section would come out upside down here. Writes through the view land in the
    // section itself.
    return core::View{s.bits(), s.width(), s.height(), s.stride(), core::PixelFormat::Bgr24}
        .Flipped();
}

// Any split of the rows gives the same bytes: one call through the kernel,
// uneven bands, and StretchBlt, which spreads a large picture over threads.
TEST(AreaAverage, BandsAndThreadsMatchOneCall) {
    using namespace area_average;
    std::mt19937 rng(99);
    const int sw = 301, sh = 97, dw = 703, dh = 211;
    Section src(sw, sh, 24), threaded(dw, dh, 24), single(dw, dh, 24), banded(dw, dh, 24);
    FillRandom(src, rng);
    // Three different fills, so a row that all three paths left unwritten would still show up as a
    // difference.
    std::memset(threaded.bits(), 0x11, threaded.size());
    std::memset(single.bits(), 0x22, single.size());
    std::memset(banded.bits(), 0x33, banded.size());
    SetStretchBltMode(threaded.dc(), HALFTONE);
    ASSERT_EQ(StretchBlt(threaded.dc(), 0, 0, dw, dh, src.dc(), 0, 0, sw, sh, SRCCOPY), TRUE);

    const Source from{TopDownRows(src), 0, sh, nullptr};
    for (Section* target : {&single, &banded}) {
        const Destination to{TopDownRows(*target), 0, dh, nullptr};
        // The plan is built from the destination view, so each target needs its own, and it must
        // be Ready before any rows are stretched.
        const StretchPlan plan =
            PlanStretch(Sampling::Area, to, {0, 0, dw, dh}, from, {0, 0, sw, sh});
        ASSERT_EQ(plan.status, PlanStatus::Ready);
        if (target == &single) {
            StretchRows(plan, 0, dh);
        } else {
            // The bands are half-open, leave no gap, and include one of a single row. Their cuts
            // fall inside source rows: destination row 5 starts at 5 * 97 / 211 = 2.3, so the
            // bands on both sides of that cut need source row 2.
            for (const auto& [b, e] : {std::pair{0, 5}, std::pair{5, 6}, std::pair{6, 100},
                                       std::pair{100, dh}})
                StretchRows(plan, b, e);
        }
    }
    EXPECT_EQ(FirstDifference(single, banded), "");
    EXPECT_EQ(FirstDifference(single, threaded), "");
}

}  // namespace
}  // namespace platform
