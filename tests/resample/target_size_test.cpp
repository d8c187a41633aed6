// The zoom factor of the slider and the rounding of the target size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "scale/resample.h"

namespace {

TEST(TargetSizeTest, SliderFactors) {
    EXPECT_EQ(scale::ZoomFactorForSlider(-30), 0.125f);
    EXPECT_EQ(scale::ZoomFactorForSlider(0), 1.0f);
    EXPECT_EQ(scale::ZoomFactorForSlider(10), 2.0f);
    EXPECT_EQ(scale::ZoomFactorForSlider(30), 8.0f);
    EXPECT_EQ(scale::ZoomFactorForSlider(1), float(std::pow(2.0, 0.1)));
    EXPECT_EQ(scale::ZoomFactorForSlider(-7), float(std::pow(2.0, -0.7)));
}

TEST(TargetSizeTest, SidesRoundHalfToEvenAndStayPositive) {
    const struct {
        std::int32_t side;
        float factor;
        std::int32_t want;
    } cases[] = {
        {101, 0.5f, 50},  // 50.5
        {103, 0.5f, 52},  // 51.5
        {11, 0.125f, 1},  // 1.375
        {3, 0.125f, 1},   // 0.375: at least 1
        {0, 2.0f, 1},
        {640, 2.0f, 1280},
        {1000, scale::ZoomFactorForSlider(1), 1072},  // 1071.77...
        {std::numeric_limits<std::int32_t>::max(), 8.0f, std::numeric_limits<std::int32_t>::max()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scale::ScaledSide(c.side, c.factor), c.want) << c.side << " x " << c.factor;
    }
}

// The product is formed from the single-precision factor in double
// precision: 2^0.5 as a float times 1000 is 1414.2135..., not 1414.2136.
TEST(TargetSizeTest, ProductUsesTheStoredFactor) {
    const float f = scale::ZoomFactorForSlider(5);
    for (std::int32_t side : {1, 7, 999, 4097, 1 << 20}) {
        EXPECT_EQ(scale::ScaledSide(side, f), std::int32_t(std::nearbyint(double(side) * double(f))));
    }
}

}  // namespace
