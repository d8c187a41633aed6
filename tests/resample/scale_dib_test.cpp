// ScaleDIB on surfaces: the refusals, the same-size copy, the destination's
// life, the halftone method and the method names.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include <tbb/global_control.h>

#include "models.h"
#include "scale/resample.h"
#include "scale/resample_kernels.h"
#include "scale/surface.h"

namespace resample_test {
namespace {

using scale::ClsDIB;

// A 24-bit surface with random pixels and padding.
void FillRandom(ClsDIB& dib, std::int32_t w, std::int32_t h, std::uint32_t seed) {
    // ASSERT_TRUE in a helper returns from the helper alone, which is why this one returns void. A
    // test that calls it goes on after a failed Create, with a surface that was never filled.
    ASSERT_TRUE(dib.Create(w, h, 24, false));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    // Runs over DataSize rather than width times three, so the padding is random as well. A
    // 7-pixel row has 21 pixel bytes in 24, and the last 3 get values that a copy has to
    // reproduce.
    for (std::int32_t n = 0; n < dib.DataSize(); ++n) dib.DataPtr()[n] = std::uint8_t(byte(rng));
}

// Copies the surface as one block, rows and padding together, so it holds only for a 24-bit
// surface that has pixels and whose rows are as long as those of Picture. Comparing two results by
// their bytes therefore compares the padding too.
Picture PictureOf(const ClsDIB& dib) {
    Picture p(dib.Width(), dib.Height());
    std::memcpy(p.bytes.data(), dib.DataPtr(), p.bytes.size());
    return p;
}

// Sets up the pointers before each test and does not free them afterwards. Calling InitPtrs again
// when they are ready must therefore be harmless, which PtrsTest checks.
class ScaleDIBTest : public ::testing::Test {
protected:
    void SetUp() override { scale::InitPtrs(); }
};

TEST_F(ScaleDIBTest, RefusalsLeaveTheDestinationAsItWasAndSayWhy) {
    using scale::ScaleRefusal;
    // empty is never given a Create, so it is a source object without pixels, as opposed to the
    // null pointer of the first case.
    ClsDIB src, empty, deep;
    FillRandom(src, 6, 4, 1);
    // Has the size of src and differs in depth, so the 32-bit case can be refused for nothing but
    // the depth.
    ASSERT_TRUE(deep.Create(6, 4, 32, true));
    const struct {
        const char* name;
        std::int32_t mode;
        const ClsDIB* source;
        std::int32_t w, h;
        ScaleRefusal why;
    } cases[] = {
        {"no source", 2, nullptr, 10, 10, ScaleRefusal::NoSource},
        {"empty source", 2, &empty, 10, 10, ScaleRefusal::EmptySource},
        {"32-bit source", 2, &deep, 10, 10, ScaleRefusal::SourceNot24Bit},
        {"width 1", 2, &src, 1, 10, ScaleRefusal::WidthBelow2},
        {"height 1", 2, &src, 10, 1, ScaleRefusal::HeightBelow2},
        {"width 0", 0, &src, 0, 10, ScaleRefusal::WidthBelow2},
        {"negative height", 3, &src, 10, -5, ScaleRefusal::HeightBelow2},
        {"mode -1", -1, &src, 10, 10, ScaleRefusal::NoSuchMode},
        {"mode 4", 4, &src, 10, 10, ScaleRefusal::NoSuchMode},
        // The first failing check is the reason.
        {"empty source, width 1, mode 9", 9, &empty, 1, 1, ScaleRefusal::EmptySource},
        {"width 1, height 1, mode 9", 9, &src, 1, 1, ScaleRefusal::WidthBelow2},
        {"height 0, mode 9", 9, &src, 5, 0, ScaleRefusal::HeightBelow2},
    };
    // Each case goes through both entry points, with a new destination each time. The plain
    // ScaleDIB has no way to hand back a reason, so there only the refusal and the untouched
    // destination are checked.
    for (const auto& c : cases) {
        for (const bool with_reason : {false, true}) {
            ClsDIB dest;
            ASSERT_TRUE(dest.Create(5, 3, 24, true));
            // The destination starts as a valid 5 x 3 surface. Keeping the same pixel address and
            // size afterwards shows that a refusal comes before the destination is created anew.
            std::uint8_t* const before = dest.DataPtr();
            ScaleRefusal why = ScaleRefusal::None;
            EXPECT_FALSE(with_reason
                             ? scale::ScaleDIBWithReason(c.mode, dest, c.source, c.w, c.h, why)
                             : scale::ScaleDIB(c.mode, dest, c.source, c.w, c.h))
                << c.name;
            if (with_reason) {
                EXPECT_EQ(why, c.why) << c.name;
            }
            EXPECT_EQ(dest.DataPtr(), before) << c.name;
            EXPECT_EQ(dest.Width(), 5) << c.name;
            EXPECT_EQ(dest.Height(), 3) << c.name;
        }
    }
}

TEST_F(ScaleDIBTest, ReasonIsNoneOnSuccessAndCannotCreateForAnImpossibleSize) {
    using scale::ScaleRefusal;
    ClsDIB src, dest;
    FillRandom(src, 6, 4, 3);
    // Starts at a failure value, so the None expected below must have been written by the
    // successful call.
    ScaleRefusal why = ScaleRefusal::CannotCreate;
    EXPECT_TRUE(scale::ScaleDIBWithReason(2, dest, &src, 9, 5, why));
    EXPECT_EQ(why, ScaleRefusal::None);
    // Over 2^31 bytes of pixels: no surface of that size is made.
    EXPECT_FALSE(scale::ScaleDIBWithReason(2, dest, &src, 70000, 70000, why));
    EXPECT_EQ(why, ScaleRefusal::CannotCreate);
    // 12 x 8 with method 2 would be a good request for this source, so the shared surface is the
    // one thing left to refuse.
    EXPECT_FALSE(scale::ScaleDIBWithReason(2, src, &src, 12, 8, why));
    EXPECT_EQ(why, ScaleRefusal::SourceIsDest);
}

TEST(ScaleRefusalTextTest, NamesTheNumberOfTheRequest) {
    using scale::ScaleRefusal;
    const struct {
        ScaleRefusal why;
        const char* text;
    } cases[] = {
        {ScaleRefusal::None, ""},
        {ScaleRefusal::NoSource, "no source picture"},
        {ScaleRefusal::EmptySource, "the source picture holds no pixels"},
        {ScaleRefusal::SourceNot24Bit, "the source picture is not 24-bit"},
        {ScaleRefusal::WidthBelow2, "target width 1 is below 2"},
        {ScaleRefusal::HeightBelow2, "target height -5 is below 2"},
        {ScaleRefusal::NoSuchMode, "no method 7 (0 to 3)"},
        {ScaleRefusal::SourceIsDest, "the destination is the source picture"},
        {ScaleRefusal::CannotCreate, "cannot make a 1 x -5 picture"},
    };
    // Every row gets the same mode 7, width 1 and height -5, three different numbers, so a text
    // that quoted the wrong one would show. The last row needs both sides in the order width,
    // height.
    for (const auto& c : cases) EXPECT_EQ(scale::ScaleRefusalText(c.why, 7, 1, -5), c.text);
}

// Beyond the refusal itself, the pixels and padding must survive, since the surface to be written
// is also the one being read.
TEST_F(ScaleDIBTest, SourceAsItsOwnDestinationIsRefused) {
    ClsDIB src;
    FillRandom(src, 6, 4, 2);
    const Picture before = PictureOf(src);
    EXPECT_FALSE(scale::ScaleDIB(2, src, &src, 12, 8));
    EXPECT_EQ(PictureOf(src).bytes, before.bytes);
}

TEST_F(ScaleDIBTest, SameSizeIsAByteCopyForEveryMode) {
    ClsDIB src;
    FillRandom(src, 7, 5, 3);  // 21 pixel bytes in a 24-byte row: padding copied too
    // Includes method 1, which the model comparison below leaves out: at equal size all four
    // methods must give the same bytes.
    for (std::int32_t mode = 0; mode <= 3; ++mode) {
        ClsDIB dest;
        ASSERT_TRUE(scale::ScaleDIB(mode, dest, &src, 7, 5)) << mode;
        // Stops here on a size mismatch, because the memcmp below reads src.DataSize() bytes from
        // both surfaces.
        ASSERT_EQ(dest.DataSize(), src.DataSize());
        EXPECT_EQ(std::memcmp(dest.DataPtr(), src.DataPtr(), std::size_t(src.DataSize())), 0) << mode;
    }
}

TEST_F(ScaleDIBTest, OneSideEqualIsResampledAndMatchesTheModels) {
    ClsDIB src;
    FillRandom(src, 7, 5, 4);
    const Picture source = PictureOf(src);
    const struct {
        std::int32_t mode;
        void (*model)(const Picture&, Picture&);
    } methods[] = {{0, NearestModel}, {2, BilinearModel}, {3, CubicModel}};
    // The first size keeps the width of 7, the second keeps the height of 5, and the third changes
    // both. One equal side must not trigger the plain copy.
    for (auto [w, h] : {std::pair{7, 9}, std::pair{3, 5}, std::pair{20, 13}}) {
        for (const auto& m : methods) {
            ClsDIB dest;
            ASSERT_TRUE(scale::ScaleDIB(m.mode, dest, &src, w, h));
            Picture want(w, h);
            m.model(source, want);
            // The destination's padding is whatever Create left: zero.
            EXPECT_EQ(PictureOf(dest).bytes, want.bytes) << m.mode << " at " << w << "x" << h;
        }
    }
}

// The old surface differs in width, height and depth, so none of the three may be carried over
// into the result.
TEST_F(ScaleDIBTest, DestinationHoldingAnotherPictureIsRecreated) {
    ClsDIB src, dest;
    FillRandom(src, 4, 4, 5);
    ASSERT_TRUE(dest.Create(100, 50, 32, true));
    ASSERT_TRUE(scale::ScaleDIB(0, dest, &src, 9, 3));
    EXPECT_EQ(dest.Width(), 9);
    EXPECT_EQ(dest.Height(), 3);
    EXPECT_EQ(dest.ColorBit(), 24);
}

TEST_F(ScaleDIBTest, ThreadedBandsGiveTheBytesOfOnePass) {
    ClsDIB src;
    FillRandom(src, 301, 203, 6);
    for (std::int32_t mode : {0, 2, 3}) {
        ClsDIB threaded, single;
        ASSERT_TRUE(scale::ScaleDIB(mode, threaded, &src, 947, 611));
        {
            // The limit lasts as long as this object, so the inner braces confine it to the second
            // call. The first call has already run with the normal number of threads.
            const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
            ASSERT_TRUE(scale::ScaleDIB(mode, single, &src, 947, 611));
        }
        EXPECT_EQ(PictureOf(threaded).bytes, PictureOf(single).bytes) << mode;
    }
}

// All source pixels have one colour, so any averaging of them gives that colour again. The check
// thus depends on no particular filter and still catches a pixel that was left unwritten.
TEST_F(ScaleDIBTest, HalftoneCoversTheWholeDestination) {
    ClsDIB src;
    ASSERT_TRUE(src.Create(5, 3, 24, false));
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 5; ++x) {
            // Steps by WidthBytes because rows are padded: 5 pixels take 15 bytes but the next row
            // starts at 16. The same holds for the 11-pixel rows read below, 33 bytes in 36.
            std::uint8_t* p = src.DataPtr() + y * src.WidthBytes() + 3 * x;
            p[0] = 10, p[1] = 200, p[2] = 77;
        }
    }
    ClsDIB dest;
    ASSERT_TRUE(scale::ScaleDIB(1, dest, &src, 11, 7));
    for (std::int32_t y = 0; y < 7; ++y) {
        for (std::int32_t x = 0; x < 11; ++x) {
            const std::uint8_t* p = dest.DataPtr() + y * dest.WidthBytes() + 3 * x;
            ASSERT_EQ(p[0], 10) << x << "," << y;
            ASSERT_EQ(p[1], 200) << x << "," << y;
            ASSERT_EQ(p[2], 77) << x << "," << y;
        }
    }
}

TEST(ScaleModeNameTest, NamesTheFourMethods) {
    EXPECT_EQ(scale::ScaleModeName(0), "最邻近插值");
    EXPECT_EQ(scale::ScaleModeName(1), "StretchBlt");
    EXPECT_EQ(scale::ScaleModeName(2), "双线性内插值");
    EXPECT_EQ(scale::ScaleModeName(3), "三次卷积法");
    EXPECT_EQ(scale::ScaleModeName(4), "");
    EXPECT_EQ(scale::ScaleModeName(-1), "");
}

// Begins by freeing, because tests of the fixture above may have run earlier in the same process
// and left the pointers ready. It ends with them freed, which is why the fixture sets them up for
// each test.
TEST(PtrsTest, SetUpAndTearDownAreIdempotent) {
    scale::FreePtrs();
    EXPECT_FALSE(scale::PtrsReady());
    scale::InitPtrs();
    scale::InitPtrs();
    EXPECT_TRUE(scale::PtrsReady());
    scale::FreePtrs();
    scale::FreePtrs();
    EXPECT_FALSE(scale::PtrsReady());
}

}  // namespace
}  // namespace resample_test
