// ZoomRoutine against a per-pixel model written straight from its contract,
// and the special cases of the contract with exact expected bytes.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "zoomdemo/magnification.h"
#include "zoomdemo/pixel_grid.h"
#include "zoomdemo/run_zoom.h"
#include "zoomdemo/zoom_routine.h"

namespace {

using zoomdemo::PixelGrid;
using zoomdemo::ZoomParams;

PixelGrid MakeGrid(int width, int height) {
    auto grid = PixelGrid::Zeroed(width, height);
    EXPECT_TRUE(grid.has_value());
    // A function with a return value cannot use ASSERT, so a refused size is recorded as a failure
    // and the caller gets an empty grid instead of a dereferenced empty optional.
    return grid ? std::move(*grid) : PixelGrid{};
}

PixelGrid RandomGrid(int width, int height, std::mt19937& rng) {
    PixelGrid grid = MakeGrid(width, height);
    // All four bytes of a pixel are drawn, so the fourth byte carries a recognisable value too.
    // The generator is shared by reference, so changing the order of calls changes the grids that
    // follow.
    for (std::uint8_t& b : grid.Bytes()) b = static_cast<std::uint8_t>(rng());
    return grid;
}

PixelGrid FilledGrid(int width, int height, std::uint8_t value) {
    PixelGrid grid = MakeGrid(width, height);
    for (std::uint8_t& b : grid.Bytes()) b = value;
    return grid;
}

// The block holds pointers into both grids, not copies of them, so the grids must outlive it and
// keep their storage while it is in use.
ZoomParams BlockFor(const PixelGrid& src, PixelGrid& dest) {
    ZoomParams p;
    zoomdemo::FillZoomParams(p, src, dest);
    return p;
}

// Steps 1 to 13 for every pixel on its own, in the contract's words: x87-free
// doubles, rounding with nearbyint under an explicit to-nearest mode, the
// bounds in their order, 1-based addresses recomputed per pixel.
void ModelZoom(const ZoomParams& p, float AnchorX, float AnchorTopY, int m) {
    // m counts tenths, so 20 means 2.0 and the inverse is 0.5. The division is done in double and
    // rounded to float once; keeping more digits would shift the fractions of factors such as
    // 1/0.3.
    const float inv = static_cast<float>(1.0 / (double(m) / 10.0));
    const float x0 = AnchorX;
    // The anchor's height is given from the top while rows are counted from the bottom. An anchor
    // equal to the destination height therefore gives 0, which fixes the mapping at the origin.
    const float y0 = static_cast<float>(double(p.DestHeight) - double(AnchorTopY));
    for (int y = p.DestHeight; y >= 1; --y) {
        for (int x = p.DestWidth; x >= 1; --x) {
            // The anchor is the fixed point of the mapping: with anchor 0 and inverse 0.5, column
            // 3 maps to 1.5. The result is narrowed to float before it is split, since the
            // fraction is defined on the single-precision value.
            const float sx = static_cast<float>((double(x) - double(x0)) * double(inv) + double(x0));
            const float sy = static_cast<float>((double(y) - double(y0)) * double(inv) + double(y0));
            // Rounding s - 0.5 to nearest acts as a floor except at whole numbers, where the tie
            // goes to the even neighbour: 2 gives 1.5 and then 2 with fraction 0, while 3 gives
            // 2.5 and then 2 with fraction 1.
            const double rx = std::nearbyint(double(sx) - 0.5);
            const double ry = std::nearbyint(double(sy) - 0.5);
            // The tests are made on the doubles, before the conversion to int, and in negated form
            // so that a NaN is skipped as well. The upper bound is strict because the blend also
            // reads the next column and row.
            if (!(rx >= 1) || !(rx < p.SrcWidth) || !(ry >= 1) || !(ry < p.SrcHeight)) continue;
            const int ix = int(rx), iy = int(ry);
            // The fraction runs from 0 to 1 with both ends included; 1 occurs when an odd whole
            // number was rounded down, and the blend then takes the right-hand pixel alone.
            const float fx = static_cast<float>(double(sx) - ix);
            const float fy = static_cast<float>(double(sy) - iy);
            auto at = [&](int px, int py) {
                // The row product is formed in 64 bits, and rows follow each other without
                // padding, so an address depends on the width alone.
                return p.SrcBits + ((std::int64_t(py) - 1) * p.SrcWidth + (px - 1)) * 4;
            };
            int channel[3];
            for (int c = 0; c < 3; ++c) {
                const double p00 = at(ix, iy)[c], p10 = at(ix + 1, iy)[c];
                const double p01 = at(ix, iy + 1)[c], p11 = at(ix + 1, iy + 1)[c];
                // Two blends along x, then one along y, all in double. The value is rounded just
                // once, at the end; rounding the two row results first could change the final
                // byte.
                const double a = p00 + (p10 - p00) * double(fx);
                const double b = p01 + (p11 - p01) * double(fx);
                const double v = a + (b - a) * double(fy);
                channel[c] = int(std::nearbyint(v));
            }
            for (int& c : channel) if (c > 255) c = 255;
            for (int& c : channel) if (c < 0) c = 0;
            // Three bytes are stored for the pixel and the fourth is left as it was, which other
            // tests here rely on.
            std::uint8_t* d = p.DestBits + ((std::int64_t(y) - 1) * p.DestWidth + (x - 1)) * 4;
            for (int c = 0; c < 3; ++c) d[c] = std::uint8_t(channel[c]);
        }
    }
}

// Which pixels a call writes: run it over two destinations pre-filled with
// different bytes; a written byte comes out the same in both.
template <typename Call>
std::vector<bool> WrittenPixels(int dest_width, int dest_height, Call call) {
    // A skipped pixel keeps 0x00 in one grid and 0xFF in the other, so it cannot look written. The
    // call has to do the same work both times for the comparison to mean anything.
    PixelGrid low = FilledGrid(dest_width, dest_height, 0x00);
    PixelGrid high = FilledGrid(dest_width, dest_height, 0xFF);
    call(low);
    call(high);
    std::vector<bool> written(std::size_t(dest_width) * dest_height);
    for (std::size_t i = 0; i < written.size(); ++i) {
        // The first byte stands for the whole pixel, as the three colour bytes are written
        // together. The fourth byte would not do, since it is not written.
        written[i] = low.Bytes()[i * 4] == high.Bytes()[i * 4];
    }
    return written;
}

std::string DescribeDiff(const PixelGrid& got, const PixelGrid& want) {
    // Both grids must have the same size. Coordinates are reported from 1, as the routine counts
    // them: in a grid 5 wide, byte 26 belongs to pixel index 6, reported as (2, 2) byte 2.
    for (std::size_t i = 0; i < got.Bytes().size(); ++i) {
        if (got.Bytes()[i] != want.Bytes()[i]) {
            const std::size_t pixel = i / 4;
            return "first difference at pixel (" + std::to_string(pixel % got.Width() + 1) + ", " +
                   std::to_string(pixel / got.Width() + 1) + ") byte " + std::to_string(i % 4) +
                   ": got " + std::to_string(got.Bytes()[i]) + ", want " +
                   std::to_string(want.Bytes()[i]);
        }
    }
    return "equal";
}

TEST(ZoomRoutine, MatchesThePerPixelModelOnRandomGrids) {
    // The model's nearbyint follows the current rounding mode, so its expected bytes hold only
    // under round-to-nearest.
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    std::mt19937 rng(20240605);
    for (int round = 0; round < 400; ++round) {
        const int sw = 1 + int(rng() % 40), sh = 1 + int(rng() % 40);
        const int m = 1 + int(rng() % 100);
        // The destination size is drawn independently of m, so many pixels map outside the source
        // and the bounds are exercised on all sides.
        const int dw = 1 + int(rng() % 80), dh = 1 + int(rng() % 80);
        // Mostly the demo's anchor; some rounds anywhere, halves included.
        const bool demo_anchor = round % 3 != 0;
        // The free anchors run from -20 to 60 in steps of one half, which lets positions fall on
        // the ties where the rounding rule matters.
        const float ax = demo_anchor ? 0.0f : float(int(rng() % 161) - 40) / 2.0f;
        const float atop = demo_anchor ? float(dh) : float(int(rng() % 161) - 40) / 2.0f;
        SCOPED_TRACE("src " + std::to_string(sw) + "x" + std::to_string(sh) + " dest " +
                     std::to_string(dw) + "x" + std::to_string(dh) + " m " + std::to_string(m) +
                     " anchor " + std::to_string(ax) + ", " + std::to_string(atop));

        const PixelGrid src = RandomGrid(sw, sh, rng);
        const PixelGrid before = RandomGrid(dw, dh, rng);  // sentinel bytes
        // Both destinations start from the same random bytes, so the final comparison also catches
        // a write to a pixel that the model skips.
        PixelGrid got = before, want = before;
        const ZoomParams pg = BlockFor(src, got);
        const ZoomParams pw = BlockFor(src, want);
        zoomdemo::ZoomRoutine(&pg, ax, atop, m);
        ModelZoom(pw, ax, atop, m);
        ASSERT_TRUE(got == want) << DescribeDiff(got, want);
    }
}

TEST(ZoomRoutine, BandsInAnyOrderGiveTheWholeCall) {
    std::mt19937 rng(7);
    const PixelGrid src = RandomGrid(37, 29, rng);
    for (int m : {1, 7, 10, 25, 100}) {
        const auto size = zoomdemo::DestSizeFor(37, 29, zoomdemo::MagFromSlider(m));
        PixelGrid whole = FilledGrid(size.DestW, size.DestH, 0x5A);
        // Copied before the whole call runs, so both grids start equal and the skipped pixels
        // agree as well.
        PixelGrid banded = whole;
        ZoomParams pw = BlockFor(src, whole);
        zoomdemo::ZoomRoutine(&pw, 0.0f, float(size.DestH), m);

        const ZoomParams pb = BlockFor(src, banded);
        // One prepared frame serves all the bands, so filling a band must not depend on which rows
        // were done before it.
        const zoomdemo::ZoomFrame frame = zoomdemo::PrepareZoom(pb, 0.0f, float(size.DestH), m);
        // Bottom band first, then the top one, then the middle row by row;
        // bounds beyond the grid are clipped.
        const int a = size.DestH / 3, b = 2 * size.DestH / 3;
        zoomdemo::ZoomRows(frame, a, -5);
        zoomdemo::ZoomRows(frame, size.DestH + 9, b + 1);
        for (int y = a + 1; y <= b; ++y) zoomdemo::ZoomRows(frame, y, y);
        EXPECT_TRUE(banded == whole) << "m " << m << ": " << DescribeDiff(banded, whole);
    }
}

TEST(ZoomRoutine, InverseFactorInSinglePrecision) {
    const ZoomParams p;
    const struct { int m; float inv; } cases[] = {
        {10, 1.0f}, {20, 0.5f}, {1, 10.0f}, {3, 3.33333325f}, {100, 0.100000001f}, {5, 2.0f}};
    for (const auto& c : cases) {
        // The comparison is exact on purpose: a factor off by its last bit would move source
        // positions and so change blended bytes.
        EXPECT_EQ(zoomdemo::PrepareZoom(p, 0.0f, 0.0f, c.m).inv, c.inv) << "m " << c.m;
    }
}

// At the same size the fractions are 0 or 1, so every written pixel is the
// source pixel at the same place; column 1 and row 1 are skipped, and so is
// the last column (row) of an even width (height).
TEST(ZoomRoutine, SameSizeCopiesWrittenPixelsExactly) {
    std::mt19937 rng(3);
    // The four shapes pair even and odd sides both ways, because the last column or row is lost
    // only on an even side.
    for (auto [w, h] : {std::pair{6, 5}, std::pair{5, 6}, std::pair{7, 7}, std::pair{8, 8}}) {
        const PixelGrid src = RandomGrid(w, h, rng);
        PixelGrid dest = FilledGrid(w, h, 0xEE);
        zoomdemo::ZoomParams block;
        zoomdemo::RunZoom(block, src, dest, zoomdemo::MagFromSlider(10));
        for (int y = 1; y <= h; ++y) {
            for (int x = 1; x <= w; ++x) {
                // With the factor 1, column 1 gives 0.5, which rounds to 0 and fails the lower
                // bound. Column 6 of 6 gives 5.5, rounds to 6 and fails the upper one, while
                // column 7 of 7 gives 6 with fraction 1 and is written.
                const bool skipped = x == 1 || y == 1 || (w % 2 == 0 && x == w) ||
                                     (h % 2 == 0 && y == h);
                const std::size_t at = (std::size_t(y - 1) * w + (x - 1)) * 4;
                for (int c = 0; c < 3; ++c) {
                    const int want = skipped ? 0xEE : src.Bytes()[at + c];
                    ASSERT_EQ(dest.Bytes()[at + c], want)
                        << w << "x" << h << " pixel (" << x << ", " << y << ") byte " << c;
                }
                ASSERT_EQ(dest.Bytes()[at + 3], 0xEE);
            }
        }
    }
}

// Doubling maps destination (3, 4) to source (1.5, 2): fx = 0.5, fy = 0, so
// the pixel is the mean of source (1, 2) and (2, 2), rounded to even.
TEST(ZoomRoutine, EqualWeightBlendRoundsHalvesToEven) {
    PixelGrid src = FilledGrid(2, 3, 0x77);  // rows 1 and 3 must carry no weight
    std::uint8_t* row2 = src.Data() + 2 * 4;
    // Each channel makes a different half: 0 and 255 average 127.5, 0 and 1 give 0.5, 2 and 3 give
    // 2.5. Rounding halves upward would turn the last two into 1 and 3.
    const std::uint8_t p00[3] = {0, 0, 2}, p10[3] = {255, 1, 3};
    for (int c = 0; c < 3; ++c) {
        row2[c] = p00[c];
        row2[4 + c] = p10[c];
    }
    PixelGrid dest = MakeGrid(4, 6);
    const ZoomParams p = BlockFor(src, dest);
    zoomdemo::ZoomRoutine(&p, 0.0f, 6.0f, 20);
    // Destination (3, 4) counted from 1 is row index 3 and column index 2 in rows of four pixels.
    const std::uint8_t* d = dest.Data() + (3 * 4 + 2) * 4;
    EXPECT_EQ(d[0], 128);  // 127.5
    EXPECT_EQ(d[1], 0);    // 0.5
    EXPECT_EQ(d[2], 2);    // 2.5
}

TEST(ZoomRoutine, FourthByteAndSkippedPixelsKeepTheirBytes) {
    std::mt19937 rng(11);
    const PixelGrid src = RandomGrid(9, 7, rng);
    const PixelGrid before = RandomGrid(30, 21, rng);
    PixelGrid dest = before;
    zoomdemo::ZoomParams block;
    zoomdemo::RunZoom(block, src, dest, zoomdemo::MagFromSlider(33));
    // Only this helper can tell which pixels are skipped, since a written byte may happen to equal
    // the random byte it replaces.
    const auto written = WrittenPixels(30, 21, [&](PixelGrid& d) {
        zoomdemo::ZoomParams b;
        zoomdemo::RunZoom(b, src, d, zoomdemo::MagFromSlider(33));
    });
    int skipped = 0;
    for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(dest.Bytes()[i * 4 + 3], before.Bytes()[i * 4 + 3]) << "pixel " << i;
        if (!written[i]) {
            ++skipped;
            for (int c = 0; c < 3; ++c) EXPECT_EQ(dest.Bytes()[i * 4 + c], before.Bytes()[i * 4 + c]);
        }
    }
    // Without a skipped pixel the checks in the loop would prove nothing about them.
    EXPECT_GT(skipped, 0);
    EXPECT_EQ(block.Spare, 1u);
}

TEST(ZoomRoutine, ShrinkingByHalfSamplesEverySecondColumn) {
    std::mt19937 rng(5);
    const PixelGrid src = RandomGrid(100, 4, rng);
    PixelGrid dest = FilledGrid(50, 2, 0xEE);
    zoomdemo::ZoomParams block;
    zoomdemo::RunZoom(block, src, dest, zoomdemo::MagFromSlider(5));
    for (int x = 1; x <= 50; ++x) {
        for (int c = 0; c < 3; ++c) {
            // Row 1 samples source row 2; row 2 would need source row 5.
            const int want = x < 50 ? src.Bytes()[(100 + 2 * x - 1) * 4 + c] : 0xEE;
            EXPECT_EQ(dest.Bytes()[(x - 1) * 4 + c], want) << "column " << x;
            EXPECT_EQ(dest.Bytes()[(50 + x - 1) * 4 + c], 0xEE) << "row 2 column " << x;
        }
    }
}

// The columns (and, turned on their side, rows) that the demo's anchor
// leaves unwritten, with the destination size the demo gives.
struct BandCase {
    int src_side;
    int m;
    int dest_side;
    // Positions counted from 1. The set must match exactly, so a line that is written too much
    // fails just as one that is missing.
    std::set<int> unwritten;
};

void PrintTo(const BandCase& c, std::ostream* os) {
    *os << "side " << c.src_side << " at m " << c.m;
}

// Both ends are included, and the positions in more are kept alongside, as in Range(1, 10, {1000})
// for a leading band and a lost last line.
std::set<int> Range(int first, int last, std::set<int> more = {}) {
    for (int i = first; i <= last; ++i) more.insert(i);
    return more;
}

// At 2.0 with a side of 100, column 2 maps to 1, which rounds down to 0 and is skipped; column 3
// maps to 1.5 and is written; column 200 maps to 100 and lacks a neighbour. With a side of 101,
// column 202 maps to 101, rounds to the even 100 and is written.
const BandCase kBandCases[] = {
    {100, 10, 100, {1, 100}},
    {101, 10, 101, {1}},
    {100, 20, 200, {1, 2, 200}},
    {101, 20, 202, {1, 2}},
    {100, 5, 50, {50}},
    {100, 100, 1000, Range(1, 10, {1000})},
    {215, 100, 2150, Range(1, 10)},
    {640, 15, 960, {1, 960}},
    // Too narrow to have a neighbourhood, or only the first pair.
    {1, 10, 1, {1}},
    {1, 100, 10, Range(1, 10)},
    {2, 10, 2, {1, 2}},
    {2, 20, 4, {1, 2, 4}},
    {2, 100, 20, Range(1, 10, {20})},
};

class EdgeBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(EdgeBands, UnwrittenColumnsAndRows) {
    const BandCase& c = GetParam();
    const float mag = zoomdemo::MagFromSlider(c.m);
    // The seed depends on the case alone, so a case gives the same pictures whether it runs by
    // itself or with the others.
    std::mt19937 rng(c.src_side * 1000 + c.m);
    constexpr int kOther = 7;  // the other side, with a written middle line
    // The side under test serves first as the width and then as the height, and both directions
    // must leave the same positions unwritten.
    for (bool columns : {true, false}) {
        const int sw = columns ? c.src_side : kOther, sh = columns ? kOther : c.src_side;
        const auto size = zoomdemo::DestSizeFor(sw, sh, mag);
        // The loop below runs to dest_side and uses it to index the written flags, so a different
        // size has to stop the test here.
        ASSERT_EQ(columns ? size.DestW : size.DestH, c.dest_side);
        const PixelGrid src = RandomGrid(sw, sh, rng);
        const auto written = WrittenPixels(size.DestW, size.DestH, [&](PixelGrid& d) {
            zoomdemo::ZoomParams block;
            zoomdemo::RunZoom(block, src, d, mag);
        });
        std::set<int> unwritten;
        const int middle = (columns ? size.DestH : size.DestW) / 2 + 1;
        for (int i = 1; i <= c.dest_side; ++i) {
            const int x = columns ? i : middle, y = columns ? middle : i;
            if (!written[std::size_t(y - 1) * size.DestW + (x - 1)]) unwritten.insert(i);
        }
        EXPECT_EQ(unwritten, c.unwritten) << (columns ? "columns" : "rows");
    }
}

INSTANTIATE_TEST_SUITE_P(DemoAnchor, EdgeBands, ::testing::ValuesIn(kBandCases),
                         [](const auto& info) {
                             // Side and m together differ in all the cases, so names such as
                             // w100_m10 do not clash.
                             std::string name = "w";
                             name.append(std::to_string(info.param.src_side)).append("_m");
                             return name.append(std::to_string(info.param.m));
                         });

TEST(ZoomRoutine, SourceOneWideWritesNothing) {
    std::mt19937 rng(13);
    for (int m : {1, 10, 37, 100}) {
        // A side of 1 leaves no index that is at least 1 and below 1, so nothing may be written,
        // however long the other side is.
        for (auto [w, h] : {std::pair{1, 50}, std::pair{50, 1}}) {
            const PixelGrid src = RandomGrid(w, h, rng);
            const PixelGrid before = RandomGrid(60, 60, rng);
            PixelGrid dest = before;
            zoomdemo::ZoomParams block;
            zoomdemo::RunZoom(block, src, dest, zoomdemo::MagFromSlider(m));
            EXPECT_TRUE(dest == before) << w << "x" << h << " m " << m;
        }
    }
}

TEST(RunZoom, FillsTheBlockFromTheGrids) {
    const PixelGrid src = MakeGrid(3, 2);
    PixelGrid dest = MakeGrid(5, 4);
    ZoomParams block;
    // A value other than 1 is planted first, so the check at the end shows that RunZoom itself
    // sets the field.
    block.Spare = 0xDEADBEEF;
    // At 1.5 the demo would give 3 x 2 a destination of 4 x 3; the grid here is 5 x 4, so the
    // block's sizes must come from the grid and not from the magnification.
    zoomdemo::RunZoom(block, src, dest, 1.5f);
    EXPECT_EQ(block.DestWidth, 5);
    EXPECT_EQ(block.DestHeight, 4);
    EXPECT_EQ(block.SrcBits, src.Data());
    EXPECT_EQ(block.DestBits, dest.Data());
    EXPECT_EQ(block.SrcWidth, 3);
    EXPECT_EQ(block.SrcHeight, 2);
    EXPECT_EQ(block.Spare, 1u);
}

// Magnifications are floats and most tenths have no exact binary form, so the way back must round;
// cutting off could turn a slider value into the one below.
TEST(RunZoom, MagTenthsComesBackToTheSliderValue) {
    for (int v = 1; v <= 100; ++v) {
        EXPECT_EQ(zoomdemo::MagTenthsOf(zoomdemo::MagFromSlider(v)), v);
    }
}

TEST(PixelGrid, ZeroedRefusesBadSizes) {
    const auto grid = PixelGrid::Zeroed(3, 2);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->Bytes().size(), 24u);
    for (std::uint8_t b : grid->Bytes()) EXPECT_EQ(b, 0);
    EXPECT_FALSE(PixelGrid::Zeroed(0, 5));
    EXPECT_FALSE(PixelGrid::Zeroed(5, -1));
    // The product 32768 x 16384 x 4 is one more than the largest signed 32-bit value, so the byte
    // count has to be checked before it is used.
    EXPECT_FALSE(PixelGrid::Zeroed(32768, 16384));  // 2^31 bytes
    EXPECT_TRUE(PixelGrid{}.Empty());
}

// The engines' view of a grid: four-byte pixels in rows of exactly W x 4
// bytes, as the routine's addresses take them, whatever the width.
TEST(PixelGrid, PixelsAreRowsOfExactlyFourBytesAPixel) {
    // The odd widths are where padding to a larger boundary would show: 3 pixels must take 12
    // bytes, and 545 must take 2180.
    for (int width : {1, 3, 545}) {
        PixelGrid grid = MakeGrid(width, 2);
        const core::View pixels = grid.Pixels();
        EXPECT_EQ(pixels.bits, grid.Data());
        EXPECT_EQ(pixels.width, width);
        EXPECT_EQ(pixels.height, 2);
        EXPECT_EQ(pixels.stride, std::int64_t{width} * 4);
        EXPECT_EQ(pixels.format, core::PixelFormat::Bgrx32);
        EXPECT_EQ(grid.Bytes().size(), std::size_t(width) * 2 * 4);
    }
}

// A copy has bytes of its own: writing one leaves the other as it was.
TEST(PixelGrid, CopiesOwnTheirBytes) {
    std::mt19937 rng(2);
    const PixelGrid original = RandomGrid(5, 3, rng);
    PixelGrid copy = original;
    ASSERT_TRUE(copy == original);
    // Equal contents would also hold for two grids sharing storage, so the addresses are compared
    // before a byte is changed.
    EXPECT_NE(copy.Data(), original.Data());
    copy.Bytes()[7] ^= 1;
    EXPECT_FALSE(copy == original);
    // Assignment over a grid that already has bytes must replace them all, including the one
    // altered above.
    copy = original;
    EXPECT_TRUE(copy == original);
    EXPECT_TRUE(PixelGrid(PixelGrid{}).Empty());
}

}  // namespace
