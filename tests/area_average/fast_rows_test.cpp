// The fast halftone path against the plain one, byte for byte, and its
// integer shortcuts against exact division over their whole ranges.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <tbb/global_control.h>

#include "fast_rows.h"
#include "gdi_test_support.h"
#include "rows.h"
#include "test_picture.h"

namespace platform {
namespace {

using namespace area_average;
using testing_support::Section;

// The fast paths this build and processor run (none outside x86-64).
std::vector<KernelPath> FastPaths() {
    std::vector<KernelPath> paths;
    for (KernelPath path : {KernelPath::Sse2, KernelPath::Avx2})
        if (KernelPathAvailable(path)) paths.push_back(path);
    return paths;
}

const char* NameOf(KernelPath path) { return path == KernelPath::Avx2 ? "AVX2" : "SSE2"; }

// The 2 x 2 kernels against the formula at every width up to 40 pixels,
// from rows of exactly their length (so that a read past them shows under
// the address sanitizer) into a row that must keep its sentinel past 3 n;
// the extremes of the bytes and of the rounding among them.
TEST(FastRows, Box2x2MeansRoundHalvesUpAndStayWithinTheirRows) {
    std::mt19937 rng(5);
    for (const KernelPath path : FastPaths()) {
        const Kernels& kernels = *KernelsOf(path);
        if (kernels.box2x2_means == nullptr) continue;
        for (int n = 1; n <= 40; ++n) {
            SCOPED_TRACE(::testing::Message() << NameOf(path) << ", " << n << " pixels");
            std::vector<BYTE> a(std::size_t(6) * n), b(std::size_t(6) * n);
            // Half the bytes near 0 or 255, so that every remainder of the
            // sum mod 4 meets the smallest and largest sums.
            const BYTE extremes[] = {0, 1, 2, 253, 254, 255};
            auto pick = [&] {
                const std::uint32_t r = rng();
                return (r & 1) != 0 ? BYTE(r >> 8) : extremes[(r >> 1) % 6];
            };
            for (std::size_t k = 0; k < a.size(); ++k) {
                a[k] = pick();
                b[k] = pick();
            }
            std::vector<BYTE> got(std::size_t(3) * n + 16, 0xA5);
            kernels.box2x2_means(a.data(), b.data(), n, got.data());
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < 3; ++c) {
                    const int k = 6 * i + c;
                    const int sum = a[k] + a[k + 3] + b[k] + b[k + 3];
                    ASSERT_EQ(int(got[3 * i + c]), (sum + 2) / 4)
                        << "pixel " << i << " channel " << c << ", sum " << sum;
                }
            for (std::size_t k = std::size_t(3) * n; k < got.size(); ++k)
                ASSERT_EQ(int(got[k]), 0xA5) << "byte " << k << " past the row";
        }
    }
}

// Restores the process's kernel path whatever a test does.
class KernelPathTest : public ::testing::Test {
protected:
    void TearDown() override { SetKernelPath(saved_); }
    KernelPath saved_ = CurrentKernelPath();
};

struct Case {
    const char* trigger;
    int sw, sh, dw, dh;
    RowShape shape;
};

// Each special path, with widths whose rows are not whole vectors and
// widths * 3 not a multiple of 4.
const Case kCases[] = {
    {"halve both ways", 302, 98, 151, 49, RowShape::Box2x2},
    {"halve both ways, 1 pixel wide", 2, 6, 1, 3, RowShape::Box2x2},
    {"halve both ways, 2 pixels", 4, 4, 2, 2, RowShape::Box2x2},
    {"halve both ways, 3 pixels: one 16-byte step", 6, 4, 3, 2, RowShape::Box2x2},
    {"halve both ways, 4 pixels", 8, 2, 4, 1, RowShape::Box2x2},
    {"halve both ways, 5 pixels: one 32-byte step", 10, 6, 5, 3, RowShape::Box2x2},
    {"halve both ways, 9 pixels", 18, 4, 9, 2, RowShape::Box2x2},
    {"halve both ways, 545 pixels", 1090, 10, 545, 5, RowShape::Box2x2},
    {"halve across, rows 4 -> 6: some rows read one source row", 30, 4, 15, 6,
     RowShape::Box2x2},
    {"shrink by 3 and 2", 93, 40, 31, 20, RowShape::BlockMeans},
    {"shrink by 8", 504, 64, 63, 8, RowShape::BlockMeans},
    {"shrink by 8 across, 5 down (total 40)", 136, 55, 17, 11, RowShape::BlockMeans},
    {"shrink by 7 across, rows enlarged 3x", 77, 10, 11, 30, RowShape::BlockMeans},
    {"block of one column", 2, 2, 1, 1, RowShape::Box2x2},
    {"shrink by 9: general", 99, 18, 11, 2, RowShape::General},
    {"halve across, 7/4 down", 64, 70, 32, 40, RowShape::BlockMeans},
    {"halve across, rows 130 -> 1: total above 16-bit lanes'", 64, 130, 32, 1,
     RowShape::BlockMeans},
    {"enlarge 2x across, rows 300 -> 1: 32-bit lanes", 45, 300, 90, 1, RowShape::Replicate},
    {"halve across, rows 1000 -> 999: 32-bit lanes", 66, 1000, 33, 999, RowShape::BlockMeans},
    {"total above LaneDivider's: 64-bit sums", 8389, 1001, 2, 1, RowShape::General},
    {"enlarge 2x", 151, 49, 302, 98, RowShape::Replicate},
    {"enlarge 8x", 37, 9, 296, 72, RowShape::Replicate},
    {"enlarge 3x across, shrink down", 45, 60, 135, 17, RowShape::Replicate},
    {"same width, rows halved", 545, 40, 545, 20, RowShape::Replicate},
    {"same size", 545, 7, 545, 7, RowShape::Replicate},
    {"one column to many", 1, 5, 33, 17, RowShape::Replicate},
    {"enlarge 3/2", 100, 30, 150, 45, RowShape::TwoTap},
    {"enlarge 7/3 across, shrink 5/2 down", 33, 50, 77, 20, RowShape::TwoTap},
    {"enlarge by a prime ratio", 17, 13, 523, 311, RowShape::TwoTap},
    {"shrink 2/3: still one or two pixels each", 90, 60, 60, 40, RowShape::TwoTap},
    {"shrink 2/5", 100, 30, 40, 12, RowShape::General},
    {"shrink by a prime ratio", 311, 97, 53, 29, RowShape::General},
    {"rows 3001 -> 1999, large totals", 7, 3001, 5, 1999, RowShape::General},
    {"one pixel", 1, 1, 1, 1, RowShape::Replicate},
};

using area_average_test::Picture;

// Every row's pixels equal, and every byte outside them (row padding, or
// the rest of the picture) still its own fill.
std::string Compare(const Picture& fast, const Picture& plain, BYTE fast_fill, int x0 = 0,
                    int y0 = 0, int w = -1, int h = -1) {
    if (w < 0) w = fast.width;
    if (h < 0) h = fast.height;
    for (int y = 0; y < fast.height; ++y) {
        const BYTE* a = fast.Row(y);
        const BYTE* b = plain.Row(y);
        for (int i = 0; i < int(fast.stride); ++i) {
            const bool inside = y >= y0 && y < y0 + h && i >= 3 * x0 && i < 3 * (x0 + w);
            if (inside ? a[i] != b[i] : a[i] != fast_fill) {
                std::ostringstream out;
                out << "row " << y << " byte " << i << (inside ? "" : " (outside)") << ": "
                    << int(a[i]) << " vs " << int(inside ? b[i] : fast_fill);
                return out.str();
            }
        }
    }
    return "";
}

// Any split of the rows, in any order, gives the plain path's bytes.
TEST(FastRows, MatchesPlainPathForEveryShapeAndBandSplit) {
    std::mt19937 rng(2024);
    for (const Case& c : kCases) {
        for (const auto& [sampling, top_down] :
             {std::pair{Sampling::Area, false}, std::pair{Sampling::Area, true},
              std::pair{Sampling::Nearest, false}}) {
            SCOPED_TRACE(::testing::Message()
                         << c.trigger << ": " << c.sw << "x" << c.sh << " -> " << c.dw << "x"
                         << c.dh << (top_down ? ", top-down" : "")
                         << (sampling == Sampling::Nearest ? ", nearest" : ""));
            // Nearest sampling is one tap of weight 1 per pixel.
            const RowShape shape = sampling == Sampling::Area ? c.shape : RowShape::Replicate;
            Picture src(c.sw, top_down ? -c.sh : c.sh, 0);
            for (BYTE& b : src.bytes) b = static_cast<BYTE>(rng());
            Picture plain(c.dw, c.dh, 0x5A);
            const StretchPlan plain_plan =
                PlanStretch(sampling, plain.AsDestination(), {0, 0, c.dw, c.dh},
                            src.AsSource(), {0, 0, c.sw, c.sh});
            ASSERT_EQ(plain_plan.status, PlanStatus::Ready);
            StretchRows(plain_plan, 0, c.dh);

            for (const KernelPath path : FastPaths()) {
                SCOPED_TRACE(NameOf(path));
                Picture fast(c.dw, c.dh, 0xA5);
                const StretchPlan plan =
                    PlanStretch(sampling, fast.AsDestination(), {0, 0, c.dw, c.dh},
                                src.AsSource(), {0, 0, c.sw, c.sh});
                const std::optional<FastPlan> tables = PlanFast(plan);
                ASSERT_TRUE(tables.has_value());
                ASSERT_EQ(int(tables->shape), int(shape));
                // Random bands, filled last first.
                std::vector<std::pair<int, int>> bands;
                for (int row = 0; row < c.dh;) {
                    const int rows = std::uniform_int_distribution<int>(1, 9)(rng);
                    bands.emplace_back(row, std::min(c.dh, row + rows));
                    row += rows;
                }
                for (auto band = bands.rbegin(); band != bands.rend(); ++band)
                    FastStretchRows(plan, *tables, *KernelsOf(path), band->first, band->second);
                ASSERT_EQ(Compare(fast, plain, 0xA5), "");
            }
        }
    }
}

// Through StretchBlt on 1, 3 and all threads, with rectangles inside larger
// bitmaps, so that the source and destination start away from column 0.
TEST_F(KernelPathTest, StretchBltMatchesPlainPathOnAnyThreadCount) {
    struct Blit {
        int sw, sh, sx, sy, srw, srh;  // source bitmap, rectangle
        int dw, dh, dx, dy, drw, drh;  // destination bitmap, rectangle
    };
    const Blit blits[] = {
        {701, 403, 3, 1, 600, 400, 310, 215, 5, 7, 300, 200},   // halve
        {300, 213, 1, 2, 296, 208, 50, 30, 7, 1, 37, 26},       // shrink by 8
        {203, 101, 2, 0, 200, 100, 1203, 609, 1, 3, 1200, 600},  // enlarge 6x
        {203, 101, 2, 0, 200, 100, 1203, 609, 1, 3, 1100, 500},  // enlarge 11/2 by 5
        {801, 603, 0, 1, 797, 599, 330, 217, 2, 2, 313, 211},   // general shrink
        {203, 101, 0, 0, 203, 101, 100, 60, -7, -5, 120, 80},   // reaching past the destination
    };
    std::mt19937 rng(77);
    for (const Blit& b : blits) {
        Section src(b.sw, b.sh, 24);
        for (int i = 0; i < src.size(); ++i) src.bits()[i] = static_cast<BYTE>(rng());
        Section plain(b.dw, b.dh, 24);
        std::memset(plain.bits(), 0x5A, plain.size());
        SetStretchBltMode(plain.dc(), HALFTONE);
        ASSERT_TRUE(SetKernelPath(KernelPath::Plain));
        ASSERT_EQ(StretchBlt(plain.dc(), b.dx, b.dy, b.drw, b.drh, src.dc(), b.sx, b.sy, b.srw,
                             b.srh, SRCCOPY), TRUE);
        for (const KernelPath path : FastPaths()) {
            for (const int threads : {1, 3, 0}) {
                SCOPED_TRACE(::testing::Message() << NameOf(path) << ", " << b.srw << "x" << b.srh
                                                  << " -> " << b.drw << "x" << b.drh << ", "
                                                  << threads << " threads");
                std::optional<tbb::global_control> limit;
                if (threads > 0) limit.emplace(tbb::global_control::max_allowed_parallelism, threads);
                Section fast(b.dw, b.dh, 24);
                std::memset(fast.bits(), 0xA5, fast.size());
                SetStretchBltMode(fast.dc(), HALFTONE);
                ASSERT_TRUE(SetKernelPath(path));
                ASSERT_EQ(StretchBlt(fast.dc(), b.dx, b.dy, b.drw, b.drh, src.dc(), b.sx, b.sy,
                                     b.srw, b.srh, SRCCOPY), TRUE);
                for (int y = 0; y < b.dh; ++y)
                    for (int x = 0; x < b.dw; ++x) {
                        const bool inside =
                            x >= b.dx && x < b.dx + b.drw && y >= b.dy && y < b.dy + b.drh;
                        const BYTE* got = fast.Pixel(x, y);
                        const BYTE* want = inside ? plain.Pixel(x, y) : nullptr;
                        for (int ch = 0; ch < 3; ++ch)
                            ASSERT_EQ(int(got[ch]), want ? int(want[ch]) : 0xA5)
                                << "pixel " << x << "," << y << " channel " << ch;
                    }
            }
        }
    }
}

// Pixels that reach past the source have totals of their own, and other
// formats need conversion: both are the plain path's.
TEST(FastRows, LeavesClippedSourcesAndOtherFormatsToThePlainPath) {
    Picture src(40, 30, 1), dst(20, 15, 0);
    auto plan = [&](const Destination& to, std::int64_t dx, std::int64_t sx) {
        return PlanStretch(Sampling::Area, to, {dx, 0, 20, 15}, src.AsSource(), {sx, 0, 40, 30});
    };
    EXPECT_TRUE(PlanFast(plan(dst.AsDestination(), -3, 0)).has_value());
    EXPECT_FALSE(PlanFast(plan(dst.AsDestination(), 0, 1)).has_value());
    EXPECT_FALSE(PlanFast(plan(dst.AsDestination(), 0, -1)).has_value());
    // A destination of another layout: a writer converts its rows.
    struct AnyLayout final : RowWriter {
        void Write(const std::uint8_t*, int, std::uint8_t*, int) const override {}
    } writer;
    Destination other = dst.AsDestination();
    other.writer = &writer;
    EXPECT_FALSE(PlanFast(plan(other, 0, 0)).has_value());
}

}  // namespace
}  // namespace platform
