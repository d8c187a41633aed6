// Drawing at the source's own size: the row loop against the plain halftone
// filter, byte for byte, for every pair of formats, clipped rectangles,
// top-down bitmaps, bands of scan lines and any thread count.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include <tbb/global_control.h>

#include "gdi_test_support.h"
#include "rows.h"
#include "test_picture.h"

namespace platform {
namespace {

using namespace area_average;
using testing_support::Header;
using testing_support::InfoBlock;
using testing_support::Section;

struct Format {
    const char* name;
    WORD bits;
    DWORD compression;
    std::vector<DWORD> masks;  // BI_BITFIELDS
    int table_size;            // random colours, 8 bits or fewer
};

const Format kFormats[] = {
    {"index1", 1, BI_RGB, {}, 2},
    {"index4", 4, BI_RGB, {}, 11},
    {"index8", 8, BI_RGB, {}, 256},
    {"rgb555", 16, BI_RGB, {}, 0},
    {"rgb565", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0},
    {"bgr", 24, BI_RGB, {}, 0},
    {"bgrx", 32, BI_RGB, {}, 0},
    {"rgb101010", 32, BI_BITFIELDS, {0x3FF00000, 0x000FFC00, 0x000003FF}, 0},
};

InfoBlock BlockFor(const Format& f, LONG width, LONG height, std::mt19937& rng) {
    InfoBlock info = Header(width, height, f.bits, f.compression);
    if (!f.masks.empty()) std::memcpy(info.colors, f.masks.data(), 12);
    for (int i = 0; i < f.table_size; ++i) {
        const std::uint32_t c = rng();
        info.colors[i] = {BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0};
    }
    info.header.biClrUsed = static_cast<DWORD>(f.table_size);
    return info;
}

// Restores the process's kernel path whatever a test does.
class OwnSizeCopy : public ::testing::Test {
protected:
    void TearDown() override { SetKernelPath(saved_); }
    // The copy belongs to the fast paths, which only x86-64 builds have.
    static bool SkipWithoutFastPath() { return !KernelPathAvailable(KernelPath::Sse2); }
    KernelPath saved_ = CurrentKernelPath();
};

struct Geometry {
    const char* name;
    int sw, sh;          // source bitmap (a negative height: top-down)
    int sx, sy;          // source rectangle's corner
    int dw, dh;          // destination bitmap
    int dx, dy, w, h;    // destination rectangle, the source's the same size
};

const Geometry kGeometries[] = {
    {"whole picture", 301, 203, 0, 0, 301, 203, 0, 0, 301, 203},
    {"inside larger bitmaps", 97, 41, 5, 3, 120, 50, 7, 2, 77, 33},
    {"past the destination's edges", 60, 40, 0, 0, 50, 30, -4, -3, 60, 40},
    {"past the source's edges", 40, 30, 10, 8, 60, 50, 0, 0, 40, 30},
    {"top-down source", 77, -45, 0, 0, 77, 45, 0, 0, 77, 45},
    {"one pixel", 1, 1, 0, 0, 1, 1, 0, 0, 1, 1},
};

// Every byte of the destination, padding and pixels outside the rectangle
// included, the plain filter's.
TEST_F(OwnSizeCopy, StretchBltGivesThePlainFiltersBytesForEveryFormatPair) {
    if (SkipWithoutFastPath()) GTEST_SKIP() << "no fast halftone path in this build";
    std::mt19937 rng(13);
    for (const Geometry& g : kGeometries) {
        for (const Format& from : kFormats) {
            Section src(BlockFor(from, g.sw, g.sh, rng));
            ASSERT_TRUE(src.ok());
            for (int i = 0; i < src.size(); ++i) src.bits()[i] = static_cast<BYTE>(rng());
            for (const Format& to : kFormats) {
                SCOPED_TRACE(::testing::Message() << g.name << ": " << from.name << " -> " << to.name);
                const InfoBlock dst_block = BlockFor(to, g.dw, g.dh, rng);
                auto draw = [&](KernelPath path, int threads) {
                    std::optional<tbb::global_control> limit;
                    if (threads > 0) limit.emplace(tbb::global_control::max_allowed_parallelism, threads);
                    auto dst = std::make_unique<Section>(dst_block);
                    std::memset(dst->bits(), 0x5A, dst->size());
                    SetStretchBltMode(dst->dc(), HALFTONE);
                    EXPECT_TRUE(SetKernelPath(path));
                    EXPECT_EQ(StretchBlt(dst->dc(), g.dx, g.dy, g.w, g.h, src.dc(), g.sx, g.sy, g.w,
                                         g.h, SRCCOPY),
                              TRUE);
                    return std::vector<BYTE>(dst->bits(), dst->bits() + dst->size());
                };
                const std::vector<BYTE> plain = draw(KernelPath::Plain, 0);
                for (const int threads : {1, 3, 0})
                    ASSERT_EQ(draw(KernelPath::Sse2, threads), plain) << threads << " threads";
            }
        }
    }
}

// Unscaled drawing of caller-owned bits, also from a band of scan lines.
TEST_F(OwnSizeCopy, SetDIBitsToDeviceGivesThePlainFiltersBytes) {
    if (SkipWithoutFastPath()) GTEST_SKIP() << "no fast halftone path in this build";
    std::mt19937 rng(31);
    for (const Format& from : kFormats) {
        SCOPED_TRACE(from.name);
        InfoBlock block = BlockFor(from, 523, 301, rng);
        const std::int64_t stride = (523 * std::int64_t{from.bits} + 31) / 32 * 4;
        std::vector<BYTE> bits(std::size_t(stride * 301));
        for (BYTE& b : bits) b = static_cast<BYTE>(rng());
        for (const auto& [first_scan, lines] : {std::pair{0u, 301u}, std::pair{17u, 200u}}) {
            auto draw = [&](KernelPath path) {
                Section dst(530, 310, 24);
                std::memset(dst.bits(), 0x5A, dst.size());
                EXPECT_TRUE(SetKernelPath(path));
                EXPECT_NE(SetDIBitsToDevice(dst.dc(), 3, 4, 523, 301, 0, 0, first_scan, lines,
                                            bits.data() + first_scan * stride, block.get(),
                                            DIB_RGB_COLORS),
                          0);
                return std::vector<BYTE>(dst.bits(), dst.bits() + dst.size());
            };
            EXPECT_EQ(draw(KernelPath::Sse2), draw(KernelPath::Plain)) << "scan lines from " << first_scan;
        }
    }
}

// Only a plan whose every pixel takes the next source pixel is a copy.
TEST_F(OwnSizeCopy, OnlyPlansAtTheSourcesOwnSizeAreCopies) {
    const area_average_test::Picture src(40, 30, 0), dst(40, 30, 0);
    auto plan = [&](Sampling sampling, int dw, int dh, int sw, int sh) {
        return PlanStretch(sampling, dst.AsDestination(), {-2, 1, dw, dh}, src.AsSource(),
                           {3, 0, sw, sh});
    };
    EXPECT_TRUE(IsOwnSizeCopy(plan(Sampling::Area, 40, 30, 40, 30)));
    EXPECT_TRUE(IsOwnSizeCopy(plan(Sampling::Nearest, 40, 30, 40, 30)));
    EXPECT_FALSE(IsOwnSizeCopy(plan(Sampling::Area, 40, 30, 20, 30)));
    EXPECT_FALSE(IsOwnSizeCopy(plan(Sampling::Nearest, 40, 30, 20, 15)));
    EXPECT_FALSE(IsOwnSizeCopy(plan(Sampling::Area, 40, 30, 40, 60)));
    EXPECT_FALSE(IsOwnSizeCopy(plan(Sampling::Nearest, 20, 30, 40, 30)));
}

}  // namespace
}  // namespace platform
