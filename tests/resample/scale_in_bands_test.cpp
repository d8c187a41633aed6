// ScaleDIB cut into bands: each band reads only the source rows it names,
// and the bands, filled in any order, give ScaleDIB's bytes, padding
// included, with ScaleDIB's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "picture.h"
#include "scale/resample.h"
#include "scale/scale_in_bands.h"
#include "scale/source_rows.h"
#include "scale/surface.h"

namespace resample_test {
namespace {

using scale::RowSpan;

// Source width and height, then destination width and height. The band test needs dh to be at
// least 2, since it draws its cuts from 1 to dh - 1.
struct Sizes {
    std::int32_t sw, sh, dw, dh;
};

// Shrinks and enlargements, by integer and other factors, widths whose
// rows need padding, and pictures one or two pixels across.
constexpr Sizes kSizes[] = {
    {7, 5, 19, 23},  {40, 31, 9, 11},   {1, 6, 5, 17},  {9, 1, 4, 13},   {13, 13, 26, 2},
    {33, 17, 66, 34}, {101, 64, 37, 16}, {6, 45, 11, 4}, {64, 48, 64, 97}, {17, 29, 17, 29},
};

// The exact rows that destination rows [y0, y1) are made from.
template <class Method>
RowSpan ExactRows(const Method& method, std::int32_t y0, std::int32_t y1) {
    // The choice is made at compile time because the calls take different arguments: two want the
    // method's frame, the cubic one wants the method itself. The branches not chosen are not
    // instantiated.
    if constexpr (std::is_same_v<Method, scale::NearestMethod>) {
        return scale::NearestSourceRows(method.Frame(), y0, y1);
    } else if constexpr (std::is_same_v<Method, scale::BilinearMethod>) {
        return scale::BilinearSourceRows(method.Frame(), y0, y1);
    } else {
        return scale::CubicSourceRows(method, y0, y1);
    }
}

// Every band of a few cuts, run over a source whose other rows are
// poisoned (padding included), gives the rows of a run over the clean
// source: it reads nothing outside its span.
template <class Method>
void ExpectBandsReadOnlyTheirRows(const Picture& src, const Sizes& c, std::mt19937& rng) {
    Picture whole(c.dw, c.dh);
    RunOnePass<Method>(src, whole);
    // The cut at 1 makes the first band a single row, the narrowest there is. With a destination
    // of 2 rows every random cut is 1 as well, leaving the bands [0, 1) and [1, 2).
    std::vector<std::int32_t> cuts = {0, c.dh, 1};
    std::uniform_int_distribution<std::int32_t> cut(1, c.dh - 1);
    for (int n = 0; n < 3; ++n) cuts.push_back(cut(rng));
    std::sort(cuts.begin(), cuts.end());
    // A repeated cut would make an empty band, which the span check below would fail. unique drops
    // only neighbouring repeats, so the sort has to come first.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (std::size_t n = 0; n + 1 < cuts.size(); ++n) {
        const std::int32_t y0 = cuts[n], y1 = cuts[n + 1];
        Picture poisoned = src, band(c.dw, c.dh);
        const RowSpan rows = ExactRows(Method(FrameOf(src, band)), y0, y1);
        // An empty span would poison the whole source, and one reaching past the picture would
        // name rows that do not exist, so both end the helper before the fill.
        ASSERT_LT(rows.begin, rows.end);
        ASSERT_TRUE(rows.begin >= 0 && rows.end <= src.height);
        for (std::int32_t y = 0; y < src.height; ++y) {
            if (y >= rows.begin && y < rows.end) continue;
            // The fill value changes with y, so for these heights no two poisoned rows are alike
            // and mistaking one for another changes the bytes too.
            std::fill_n(poisoned.bytes.begin() + std::ptrdiff_t(y) * src.stride, src.stride,
                        std::uint8_t(0xA5 ^ y));
        }
        // Fills rows y0 to y1 of a picture of full height. The other rows of band are not filled,
        // so the comparison is held to the same range of bytes.
        Method(FrameOf(poisoned, band)).FillRows(y0, y1);
        const auto from = std::ptrdiff_t(y0) * band.stride, to = std::ptrdiff_t(y1) * band.stride;
        EXPECT_TRUE(std::equal(band.bytes.begin() + from, band.bytes.begin() + to,
                               whole.bytes.begin() + from))
            << "rows " << y0 << " to " << y1 << " read outside " << rows.begin << " to " << rows.end;
    }
}

TEST(ScaleInBandsTest, EachBandReadsOnlyTheSourceRowsItNames) {
    std::mt19937 rng(5);
    for (const Sizes& c : kSizes) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        const Picture src = RandomPicture(c.sw, c.sh, rng);
        for (scale::KernelSet set : scale::AvailableKernelSets()) {
            SCOPED_TRACE(scale::KernelSetName(set));
            // Plain kernels are forced for the plain set alone; for any other set the switch is
            // off and the usual choice applies.
            scale::ForcePlainKernels(set == scale::KernelSet::Plain);
            ExpectBandsReadOnlyTheirRows<scale::NearestMethod>(src, c, rng);
            ExpectBandsReadOnlyTheirRows<scale::BilinearMethod>(src, c, rng);
            ExpectBandsReadOnlyTheirRows<scale::CubicMethod>(src, c, rng);
        }
        // Puts the process-wide choice back for later tests. A failed ASSERT in the helper leaves
        // only the helper, so this line is still reached.
        scale::ForcePlainKernels(false);
    }
}

// A 24-bit surface with random pixels and padding.
void FillRandom(scale::ClsDIB& dib, std::int32_t w, std::int32_t h, std::mt19937& rng) {
    ASSERT_TRUE(dib.Create(w, h, 24, false));
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::int32_t n = 0; n < dib.DataSize(); ++n) dib.DataPtr()[n] = std::uint8_t(byte(rng));
}

// The view is built on the surface's own pixel address and row length, so the surface must stay
// alive and keep its pixels for as long as the view is read.
core::ConstView PixelsOf(const scale::ClsDIB& dib) {
    return {dib.DataPtr(), dib.Width(), dib.Height(), dib.WidthBytes(), core::PixelFormat::Bgr24};
}

TEST(ScaleInBandsTest, BandsInAnyOrderGiveScaleDIBsBytes) {
    std::mt19937 rng(11);
    scale::InitPtrs();
    for (const Sizes& c : kSizes) {
        scale::ClsDIB src;
        FillRandom(src, c.sw, c.sh, rng);
        // Halftone is left out because it is not cut into bands, as the last check of this file
        // states.
        for (std::int32_t mode : {scale::kModeNearest, scale::kModeBilinear, scale::kModeCubic}) {
            SCOPED_TRACE(testing::Message() << "method " << mode << ", " << c.sw << "x" << c.sh
                                            << " -> " << c.dw << "x" << c.dh);
            scale::ClsDIB want;
            ASSERT_TRUE(scale::ScaleDIB(mode, want, &src, c.dw, c.dh));
            // Made over a sentinel, so that a byte no band writes shows.
            const std::int64_t stride = scale::CalcWidthBytes(c.dw, 24);
            // Exactly the size of the picture with its padding: 19 x 23 gives rows of 57 bytes
            // padded to 60, so 1380 bytes. It is declared before got and so outlives the surface
            // placed in it.
            std::vector<std::uint8_t> memory(std::size_t(stride * c.dh), 0xEE);
            scale::ClsDIB got;
            // Has to come before Start, which creates the destination. The pointer check after
            // Start proves the pixels really landed in the sentinel memory.
            got.PlaceNextPixels({memory.data(), memory.size()}, 0);
            scale::ScaleInBands bands;
            scale::ScaleRefusal why;
            // Bands of three rows or so.
            ASSERT_TRUE(bands.Start(mode, got, PixelsOf(src), c.dw, c.dh, why, 3 * stride));
            ASSERT_EQ(got.DataPtr(), memory.data());
            std::vector<std::size_t> order(bands.Bands());
            std::iota(order.begin(), order.end(), 0);
            // A shuffled order shows that no band relies on one before it having been filled.
            std::shuffle(order.begin(), order.end(), rng);
            std::int32_t covered = 0;
            for (std::size_t b : order) {
                bands.FillBand(b);
                // The row counts must add up to the height. Together with the byte comparison,
                // which would show a gap, that rules out rows given to two bands.
                covered += bands.DestRows(b).end - bands.DestRows(b).begin;
            }
            EXPECT_EQ(covered, c.dh);
            EXPECT_EQ(std::memcmp(got.DataPtr(), want.DataPtr(), std::size_t(want.DataSize())), 0);
        }
    }
}

// The refusal of ScaleDIBWithReason is the expected value, so the two cannot drift apart. Mode 9
// with width 1 is wrong twice and checks that both name the same reason first.
TEST(ScaleInBandsTest, RefusesWhatScaleDIBRefusesForTheSameReason) {
    scale::ClsDIB src;
    std::mt19937 rng(3);
    FillRandom(src, 11, 4, rng);
    const struct {
        std::int32_t mode, width, height;
    } cases[] = {{2, 1, 5}, {2, 5, 1}, {4, 5, 5}, {-1, 5, 5}, {9, 1, 5}, {2, 70000, 70000}};
    for (const auto& c : cases) {
        scale::ClsDIB a, b;
        scale::ScaleRefusal want, got;
        ASSERT_FALSE(scale::ScaleDIBWithReason(c.mode, a, &src, c.width, c.height, want));
        scale::ScaleInBands bands;
        EXPECT_FALSE(bands.Start(c.mode, b, PixelsOf(src), c.width, c.height, got));
        EXPECT_EQ(got, want) << c.mode << " " << c.width << "x" << c.height;
        // A refused Start must leave the new surface without pixels.
        EXPECT_EQ(b.DataPtr(), nullptr);
    }
    EXPECT_FALSE(scale::ScaleInBands::CutsIntoBands(scale::kModeHalftone));
}

}  // namespace
}  // namespace resample_test
