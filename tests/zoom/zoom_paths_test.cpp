// The fast paths of ZoomRoutine against the plain one, byte for byte: random
// grids, magnifications, fixed points, band heights and thread counts, with
// destinations pre-filled twice with different bytes so that a byte written
// by one path and not the other shows.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/cpu_features.h"
#include "zoomdemo/magnification.h"
#include "zoomdemo/pixel_grid.h"
#include "zoomdemo/run_zoom.h"
#include "zoomdemo/zoom_mapping.h"
#include "zoomdemo/zoom_paths.h"
#include "zoomdemo/zoom_routine.h"

namespace {

using zoomdemo::PixelGrid;
using zoomdemo::ZoomParams;
using zoomdemo::ZoomPath;

PixelGrid RandomGrid(int width, int height, std::mt19937& rng) {
    PixelGrid grid = *PixelGrid::Zeroed(width, height);
    for (std::uint8_t& b : grid.Bytes()) b = static_cast<std::uint8_t>(rng());
    return grid;
}

PixelGrid Complement(PixelGrid grid) {
    for (std::uint8_t& b : grid.Bytes()) b = static_cast<std::uint8_t>(~b);
    return grid;
}

ZoomParams BlockFor(const PixelGrid& src, PixelGrid& dest) {
    ZoomParams p;
    zoomdemo::FillZoomParams(p, src, dest);
    return p;
}

struct Call {
    float anchor_x;
    float anchor_top_y;
    std::int32_t m;
};

std::string FirstDifference(const PixelGrid& got, const PixelGrid& want) {
    for (std::size_t i = 0; i < got.Bytes().size(); ++i) {
        if (got.Bytes()[i] != want.Bytes()[i]) {
            const std::size_t pixel = i / 4;
            return "first difference at pixel (" + std::to_string(pixel % got.Width() + 1) + ", " +
                   std::to_string(pixel / got.Width() + 1) + ") byte " + std::to_string(i % 4) +
                   ": got " + std::to_string(got.Bytes()[i]) + ", plain " +
                   std::to_string(want.Bytes()[i]);
        }
    }
    return "equal";
}

// The path's bytes equal the plain path's over both pre-fills.
void ExpectSameAsPlain(ZoomPath path, const PixelGrid& src, const PixelGrid& before,
                       const Call& call, std::int32_t rows_per_band) {
    for (const PixelGrid& fill : {before, Complement(before)}) {
        PixelGrid plain = fill, fast = fill;
        const ZoomParams pp = BlockFor(src, plain);
        const ZoomParams pf = BlockFor(src, fast);
        zoomdemo::ZoomRoutineOn(ZoomPath::Plain, &pp, call.anchor_x, call.anchor_top_y, call.m);
        zoomdemo::ZoomRoutineOn(path, &pf, call.anchor_x, call.anchor_top_y, call.m, rows_per_band);
        ASSERT_TRUE(fast == plain) << FirstDifference(fast, plain);
    }
}

std::vector<ZoomPath> FastPathsHere() {
    std::vector<ZoomPath> paths;
    for (ZoomPath p : {ZoomPath::Portable, ZoomPath::Sse2, ZoomPath::Avx2}) {
        if (zoomdemo::ZoomPathRuns(p)) paths.push_back(p);
    }
    return paths;
}

class FastPath : public ::testing::TestWithParam<ZoomPath> {};

TEST_P(FastPath, MatchesPlainOnRandomGridsBandsAndThreads) {
    std::mt19937 rng(20240611);
    const int kBandHeights[] = {0, 1, 2, 3, 5, 16};
    const int kThreads[] = {1, 2, 3, 8};
    for (int round = 0; round < 240; ++round) {
        const int sw = 1 + int(rng() % 48), sh = 1 + int(rng() % 48);
        const int m = 1 + int(rng() % 100);
        // Mostly the demo's size and fixed point; the rest anywhere, halves
        // included, over sizes whose width leaves every remainder by four.
        const bool demo = round % 3 != 0;
        const auto size = zoomdemo::DestSizeFor(sw, sh, zoomdemo::MagFromSlider(m));
        const int dw = demo ? size.DestW : 1 + int(rng() % 90);
        const int dh = demo ? size.DestH : 1 + int(rng() % 90);
        if (dw < 1 || dh < 1) continue;
        const Call call = demo ? Call{0.0f, float(dh), m}
                               : Call{float(int(rng() % 161) - 40) / 2.0f,
                                      float(int(rng() % 161) - 40) / 2.0f, m};
        const int band = kBandHeights[rng() % std::size(kBandHeights)];
        const int threads = kThreads[rng() % std::size(kThreads)];
        SCOPED_TRACE("src " + std::to_string(sw) + "x" + std::to_string(sh) + " dest " +
                     std::to_string(dw) + "x" + std::to_string(dh) + " m " + std::to_string(m) +
                     " anchor " + std::to_string(call.anchor_x) + ", " +
                     std::to_string(call.anchor_top_y) + " band " + std::to_string(band) +
                     " threads " + std::to_string(threads));
        const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        const PixelGrid src = RandomGrid(sw, sh, rng);
        const PixelGrid before = RandomGrid(dw, dh, rng);
        ExpectSameAsPlain(GetParam(), src, before, call, band);
        if (HasFatalFailure()) return;
    }
}

// The demo's own sizes at the magnifications whose fractions are short
// (2, 0.5) and long (3, 0.7, 1.5), large enough for many bands on all threads.
TEST_P(FastPath, MatchesPlainAtDemoSizes) {
    std::mt19937 rng(99);
    const PixelGrid src = RandomGrid(203, 157, rng);
    for (int m : {5, 7, 10, 15, 20, 30, 100}) {
        const auto size = zoomdemo::DestSizeFor(203, 157, zoomdemo::MagFromSlider(m));
        SCOPED_TRACE("m " + std::to_string(m));
        const PixelGrid before = RandomGrid(size.DestW, size.DestH, rng);
        ExpectSameAsPlain(GetParam(), src, before, Call{0.0f, float(size.DestH), m}, 0);
        if (HasFatalFailure()) return;
    }
}

// Rows long enough for many vector steps, from sources 4 to 7 pixels wide
// (the last windows held inside the row) to 301, at magnifications where
// a step's pairs fit one window (2 and more, and 1), only half a step's
// (about 0.5 to 2), or neither (below 0.5), each at the demo's fixed point
// and half a pixel off it, on one thread and on four.
TEST_P(FastPath, MatchesPlainWhereverTheRowsWindowsFall) {
    std::mt19937 rng(5);
    for (int sw : {4, 5, 7, 64, 301}) {
        const PixelGrid src = RandomGrid(sw, 7, rng);
        for (int m : {3, 4, 5, 7, 10, 11, 13, 15, 19, 20, 21, 30, 47, 100}) {
            const auto size = zoomdemo::DestSizeFor(sw, 7, zoomdemo::MagFromSlider(m));
            const PixelGrid before = RandomGrid(size.DestW, size.DestH, rng);
            for (const Call& call : {Call{0.0f, float(size.DestH), m},
                                     Call{0.5f, float(size.DestH) - 0.5f, m}}) {
                for (int threads : {1, 4}) {
                    SCOPED_TRACE("source width " + std::to_string(sw) + " m " + std::to_string(m) +
                                 " anchor " + std::to_string(call.anchor_x) + " threads " +
                                 std::to_string(threads));
                    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                                                    threads);
                    ExpectSameAsPlain(GetParam(), src, before, call, threads == 1 ? 0 : 2);
                    if (HasFatalFailure()) return;
                }
            }
        }
    }
}

// Magnifications whose fractions are all multiples of 1/2, 1/4 or 1/8 (and
// fixed points that keep them so) take integer kernels on the paths that
// have them; extreme bytes put the rounding and the top of the range to the
// test.
TEST_P(FastPath, MatchesPlainWhereFractionsAreShort) {
    std::mt19937 rng(31);
    for (int round = 0; round < 120; ++round) {
        const int m = std::array{1, 2, 5, 10, 20, 40, 80}[rng() % 7];
        const int sw = 2 + int(rng() % 60), sh = 2 + int(rng() % 30);
        const int dw = 1 + int(rng() % 90), dh = 1 + int(rng() % 40);
        const float ax = float(int(rng() % 9) - 4) / 2.0f;
        const float atop = float(dh) - float(int(rng() % 9) - 4) / 2.0f;
        SCOPED_TRACE("src " + std::to_string(sw) + "x" + std::to_string(sh) + " dest " +
                     std::to_string(dw) + "x" + std::to_string(dh) + " m " + std::to_string(m) +
                     " anchor " + std::to_string(ax) + ", " + std::to_string(atop));
        PixelGrid src = RandomGrid(sw, sh, rng);
        if (round % 2) {
            for (std::uint8_t& b : src.Bytes()) b = b & 1 ? 255 : 254 + (b >> 7);
        }
        const PixelGrid before = RandomGrid(dw, dh, rng);
        ExpectSameAsPlain(GetParam(), src, before, Call{ax, atop, m}, int(rng() % 4));
        if (HasFatalFailure()) return;
    }
}

// Outside the routine's contract (m below 1, a fixed point at infinity or
// NaN) the mapping may fold back on itself; a fast path still gives the
// plain bytes.
TEST_P(FastPath, MatchesPlainOutsideTheContract) {
    std::mt19937 rng(4);
    const PixelGrid src = RandomGrid(23, 19, rng);
    const PixelGrid before = RandomGrid(31, 27, rng);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // m = -25 maps the rows backwards in steps of 0.4: each source row pair
    // is taken up again from the other end.
    const Call calls[] = {{10.0f, 17.0f, -25}, {0.0f, 27.0f, 0},    {0.0f, 27.0f, -10},
                          {40.0f, 10.0f, -7},  {inf, 27.0f, 20},    {nan, 27.0f, 20},
                          {0.0f, nan, 20},     {-3e9f, 27.0f, 10},  {0.0f, 27.0f, 1000}};
    for (const Call& call : calls) {
        SCOPED_TRACE("anchor " + std::to_string(call.anchor_x) + ", " +
                     std::to_string(call.anchor_top_y) + " m " + std::to_string(call.m));
        ExpectSameAsPlain(GetParam(), src, before, call, 4);
        if (HasFatalFailure()) return;
    }
}

// One call's tables serve any band in any order, each band on its own:
// the bottom third first, then the top third, then the middle row by row
// from the top, all on this thread; bounds beyond the grid are clipped.
TEST_P(FastPath, TablesFillAnyBandInAnyOrder) {
    std::mt19937 rng(17);
    const PixelGrid src = RandomGrid(61, 43, rng);
    for (int m : {3, 7, 10, 20, 25, 100}) {
        const auto size = zoomdemo::DestSizeFor(61, 43, zoomdemo::MagFromSlider(m));
        const int h = size.DestH;
        SCOPED_TRACE("m " + std::to_string(m));
        const PixelGrid before = RandomGrid(size.DestW, h, rng);
        for (const PixelGrid& fill : {before, Complement(before)}) {
            PixelGrid plain = fill, banded = fill;
            const ZoomParams pp = BlockFor(src, plain);
            zoomdemo::ZoomRoutineOn(ZoomPath::Plain, &pp, 0.0f, float(h), m);
            const ZoomParams pb = BlockFor(src, banded);
            const zoomdemo::ZoomFrame frame = zoomdemo::PrepareZoom(pb, 0.0f, float(h), m);
            const std::optional<zoomdemo::ZoomTables> tables =
                zoomdemo::ZoomTables::For(GetParam(), frame);
            ASSERT_TRUE(tables);
            const int a = h / 3, b = 2 * h / 3;
            tables->FillRows(-5, a);
            tables->FillRows(b + 1, h + 9);
            for (int y = b; y > a; --y) tables->FillRows(y, y);
            ASSERT_TRUE(banded == plain) << FirstDifference(banded, plain);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Here, FastPath, ::testing::ValuesIn(FastPathsHere()),
                         [](const auto& info) {
                             return std::string(zoomdemo::ZoomPathName(info.param));
                         });

// The table holds, for every column, what the per-pixel steps compute inline:
// the written columns are exactly those with 1 <= ix < SrcWidth, each with
// P00's byte in the row and fx.
TEST(ColumnSpan, HoldsThePerPixelMappingOfEveryColumn) {
    std::mt19937 rng(8);
    for (int round = 0; round < 300; ++round) {
        ZoomParams p;
        p.SrcWidth = 1 + int(rng() % 1100);
        p.SrcHeight = 2;
        const int m = 1 + int(rng() % 100);
        p.DestWidth = 1 + int(rng() % 2500);
        p.DestHeight = 1;
        const float ax = round % 2 ? 0.0f : float(int(rng() % 4001) - 2000) / 4.0f;
        const zoomdemo::ZoomFrame frame = zoomdemo::PrepareZoom(p, ax, 1.0f, m);
        zoomdemo::ColumnSpan span;
        ASSERT_TRUE(zoomdemo::BuildColumnSpan(frame, span));
        const float inv = static_cast<float>(1.0 / (double(m) / 10.0));
        int written = 0;
        for (int x = 1; x <= p.DestWidth; ++x) {
            const float sx =
                static_cast<float>((double(x) - double(ax)) * double(inv) + double(ax));
            const double rx = std::nearbyint(double(sx) - 0.5);
            const bool inside = rx >= 1 && rx < p.SrcWidth;
            const bool in_span = x >= span.first && x <= span.last;
            ASSERT_EQ(in_span, inside) << "column " << x << " m " << m << " anchor " << ax;
            if (!inside) continue;
            ++written;
            const std::size_t i = std::size_t(x - span.first);
            EXPECT_EQ(span.src_column[i], int(rx) - 1) << "column " << x;
            EXPECT_EQ(span.fraction[i], double(static_cast<float>(double(sx) - rx)))
                << "column " << x;
        }
        ASSERT_EQ(span.Count(), written);
        ASSERT_EQ(span.fraction.size(), std::size_t(written));
        if (written > 0) {
            EXPECT_EQ(span.src_lowest, span.src_column.front());
            EXPECT_EQ(span.src_highest, span.src_column.back());
        }
    }
}

TEST(ZoomPaths, NamesAndTheEnvironmentSwitch) {
    for (ZoomPath p : {ZoomPath::Plain, ZoomPath::Portable, ZoomPath::Sse2, ZoomPath::Avx2}) {
        EXPECT_EQ(zoomdemo::ZoomPathNamed(zoomdemo::ZoomPathName(p)), p);
    }
    EXPECT_FALSE(zoomdemo::ZoomPathNamed("AVX2"));
    EXPECT_TRUE(zoomdemo::ZoomPathRuns(ZoomPath::Plain));
    EXPECT_TRUE(zoomdemo::ZoomPathRuns(ZoomPath::Portable));
    // The plain path has no tables: it is the per-pixel routine.
    ZoomParams p;
    EXPECT_FALSE(zoomdemo::ZoomTables::For(ZoomPath::Plain, zoomdemo::PrepareZoom(p, 0, 0, 10)));

    const char* old = std::getenv("VS_ZOOM_PATH");
    const std::string saved = old ? old : "";
    ::setenv("VS_ZOOM_PATH", "plain", 1);
    EXPECT_EQ(zoomdemo::DefaultZoomPath(), ZoomPath::Plain);
    ::setenv("VS_ZOOM_PATH", "portable", 1);
    EXPECT_EQ(zoomdemo::DefaultZoomPath(), ZoomPath::Portable);
    ::setenv("VS_ZOOM_PATH", "no such path", 1);
    const ZoomPath fastest = zoomdemo::DefaultZoomPath();
    EXPECT_EQ(fastest == ZoomPath::Plain, core::PlainCodeForced());
    EXPECT_TRUE(zoomdemo::ZoomPathRuns(fastest));
    if (old) ::setenv("VS_ZOOM_PATH", saved.c_str(), 1); else ::unsetenv("VS_ZOOM_PATH");

    const ZoomPath before = zoomdemo::CurrentZoomPath();
    EXPECT_TRUE(zoomdemo::SetZoomPath(ZoomPath::Plain));
    EXPECT_EQ(zoomdemo::CurrentZoomPath(), ZoomPath::Plain);
    EXPECT_TRUE(zoomdemo::SetZoomPath(before));
}

}  // namespace
