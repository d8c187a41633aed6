// The demo's steps that need no window: size limit, slider range, the
// magnification's text, the destination size and the scroll-bar fitting.
#include <gtest/gtest.h>

#include <string>

#include "zoomdemo/magnification.h"
#include "zoomdemo/scroll_fit.h"
#include "zoomdemo/slider_limits.h"

namespace {

using namespace zoomdemo;

// The slider maximum by the larger side of the picture.
struct MaxBand {
    // Both ends belong to the band, so a side of 215 still has the maximum 100 and 216 starts the
    // next band.
    int first_side;
    int last_side;
    int slider_max;
};
// The bands join without gaps from 1 to 1024, the largest side accepted. Side times maximum peaks
// in the 30 band: 819 x 3.0 = 2457, the extent that the scroll-bar cases below use.
constexpr MaxBand kMaxTable[] = {
    {1, 215, 100}, {216, 240, 90}, {241, 273, 80}, {274, 315, 70}, {316, 372, 60},
    {373, 455, 50}, {456, 585, 40}, {586, 819, 30}, {820, 1024, 20},
};

TEST(SliderMax, FollowsTheTableForEverySide) {
    for (const MaxBand& band : kMaxTable) {
        for (int side = band.first_side; side <= band.last_side; ++side) {
            // The larger side decides, whichever way round.
            ASSERT_EQ(SliderMax(side, 1), band.slider_max) << "width " << side;
            ASSERT_EQ(SliderMax(1, side), band.slider_max) << "height " << side;
            ASSERT_EQ(SliderMax(side, side), band.slider_max) << "square " << side;
            // Here the other side is the band's own first value, so neither side is trivially
            // small and the larger one must still decide.
            ASSERT_EQ(SliderMax(side, band.first_side), band.slider_max) << side;
        }
    }
}

// 1024 is the last accepted side, and one side of 1025 is enough for a refusal however short the
// other is. The caption's upper figure is the slider maximum divided by ten, so 90 reads as 9.
TEST(SliderMax, LimitAndCaptionAtTheBoundaries) {
    EXPECT_EQ(SliderMax(215, 100), 100);
    EXPECT_EQ(SliderMax(216, 100), 90);
    EXPECT_EQ(SliderMax(1024, 1024), 20);
    EXPECT_FALSE(IsTooLarge(1024, 1024));
    EXPECT_TRUE(IsTooLarge(1025, 1));
    EXPECT_TRUE(IsTooLarge(1, 1025));
    EXPECT_EQ(SliderLimitCaption(100), "缩放比例选择(0.1--10)");
    EXPECT_EQ(SliderLimitCaption(90), "缩放比例选择(0.1--9)");
    EXPECT_EQ(SliderLimitCaption(20), "缩放比例选择(0.1--2)");
}

TEST(MagText, ShortestDecimalOfEverySliderValue) {
    for (int v = 1; v <= 100; ++v) {
        // The expected text comes from integer division alone, so no float rounding can enter it:
        // 7 gives "0.7", 25 gives "2.5", and 30 gives "3" with no separator.
        std::string want = std::to_string(v / 10);
        if (v % 10 != 0) want.append(".").append(std::to_string(v % 10));
        EXPECT_EQ(MagText(MagFromSlider(v)), want) << "slider " << v;
    }
}

// The separator is a string and may take more than one byte in UTF-8. It appears only when there
// is a tenth to show, so 30 stays "3".
TEST(MagText, UsesTheGivenDecimalSeparator) {
    EXPECT_EQ(MagText(MagFromSlider(1), ","), "0,1");
    EXPECT_EQ(MagText(MagFromSlider(25), ","), "2,5");
    EXPECT_EQ(MagText(MagFromSlider(30), ","), "3");
    EXPECT_EQ(MagText(MagFromSlider(10), "٫"), "1");
    EXPECT_EQ(MagText(MagFromSlider(15), "٫"), "1٫5");
}

TEST(DestSize, ProductsRoundToNearestWithTiesToEven) {
    const struct { int src; int slider; int dest; } cases[] = {
        {5, 1, 1},      // 5 x 0.1f is just above 0.5
        {4, 1, 0},      // comes out 0: the routine must not be called
        {15, 1, 2},     // 1.5000000224
        {5, 5, 2},      // 2.5 exactly goes to the even 2
        {7, 5, 4},      // 3.5 goes to 4
        {640, 15, 960},
        {819, 30, 2457},
        {1024, 20, 2048},
        {215, 100, 2150},
        {123, 10, 123},
    };
    // Each size is tried as the width and then as the height, with 3 on the other side, so both
    // results must follow the same rounding.
    for (const auto& c : cases) {
        const DestSize size = DestSizeFor(c.src, 3, MagFromSlider(c.slider));
        EXPECT_EQ(size.DestW, c.dest) << c.src << " at " << c.slider;
        EXPECT_EQ(DestSizeFor(3, c.src, MagFromSlider(c.slider)).DestH, c.dest);
    }
}

// A bar is enabled once the extent exceeds the view. Its maximum is the difference, 1000 - 513 =
// 487, and its page is a tenth of the extent, rounded to nearest.
TEST(ScrollFit, EnablesOnlyPastTheViewWithTenthPages) {
    const struct { int extent; int view; ScrollBarFit fit; } cases[] = {
        {513, ViewW, {false, 0, 0}},
        {1, ViewW, {false, 0, 0}},
        {514, ViewW, {true, 1, 51}},
        {1000, ViewW, {true, 487, 100}},
        {1025, ViewW, {true, 512, 102}},   // 102.5 goes to the even 102
        {1035, ViewW, {true, 522, 104}},   // 103.5 goes to 104
        {2457, ViewW, {true, 1944, 246}},
        {433, ViewH, {false, 0, 0}},
        {434, ViewH, {true, 1, 43}},
        {2457, ViewH, {true, 2024, 246}},
        {100000, ViewW, {true, 32767, 10000}},  // held, not wrapped
    };
    for (const auto& c : cases) {
        const ScrollBarFit fit = FitScrollBar(c.extent, c.view);
        EXPECT_EQ(fit.Enabled, c.fit.Enabled) << c.extent;
        EXPECT_EQ(fit.Max, c.fit.Max) << c.extent;
        EXPECT_EQ(fit.LargeChange, c.fit.LargeChange) << c.extent;
    }
    // Each bar is judged on its own: 1000 exceeds the view's width while 433 just fits its height,
    // so the horizontal bar's presence does not switch on the vertical one.
    const ViewportFit both = FitScrollBars(1000, 433);
    EXPECT_TRUE(both.HorzSB.Enabled);
    EXPECT_EQ(both.HorzSB.Max, 487);
    EXPECT_FALSE(both.VertSB.Enabled);
}

// A pixel is 15 twips and the picture moves against the scroll, hence the minus sign: 487 x 15 =
// 7305. At 2185 the product is 32775, so the result is held at the lowest 16-bit value.
TEST(ScrollFit, OffsetInSixteenBitTwips) {
    EXPECT_EQ(PicOffsetTwips(0), 0);
    EXPECT_EQ(PicOffsetTwips(487), -7305);
    EXPECT_EQ(PicOffsetTwips(2024), -30360);  // the largest scroll maximum
    EXPECT_EQ(PicOffsetTwips(2184), -32760);
    EXPECT_EQ(PicOffsetTwips(2185), -32768);  // would overflow 16 bits
}

}  // namespace
