// The shared roundings: ties go to the even integer, out-of-range values
// clamp after rounding, and the bias trick agrees with the conversion
// instruction wherever both are used.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "core/rounding.h"

namespace {

// Checks the core roundings in three ways: against hand-picked ties and near-ties, against the
// library's nearbyint, and against one another. The byte conversions come last, with values far
// outside 0 to 255.
TEST(RoundingTest, TiesGoToEven) {
    struct Case {
        double v;
        long rounded;
    };
    // 0.49999999999999994 is the largest double below 0.5. Adding 0.5 and taking the floor would
    // give 1, because the sum itself rounds up to 1.0.
    for (const Case c : {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{-0.5, 0}, Case{-1.5, -2},
                         Case{254.5, 254}, Case{255.5, 256}, Case{0.49999999999999994, 0},
                         Case{3.0000000000000004, 3}}) {
        EXPECT_EQ(core::RoundHalfEven(c.v), double(c.rounded)) << c.v;
        EXPECT_EQ(core::RoundToEven(c.v), c.rounded) << c.v;
    }
}

// The rounding shortcut against the library's round-half-even.
TEST(RoundingTest, RoundHalfEvenMatchesNearbyint) {
    // Steps of 1/1024 are exact in a double, so the true ties are hit: n = 512 is 0.5 and n = 1536
    // is 1.5.
    for (int n = -4096; n <= 300 * 1024; ++n) {
        const double v = n / 1024.0;
        ASSERT_EQ(core::RoundHalfEven(v), std::nearbyint(v)) << v;
    }
    for (double v : {0.5, 1.5, 2.5, 254.5, 255.5, -0.5, -1.5, 0.49999999999999994,
                     127.50000000000001, 1e15 + 0.5}) {
        EXPECT_EQ(core::RoundHalfEven(v), std::nearbyint(v)) << v;
    }
}

TEST(RoundingTest, BiasAgreesWithTheConversionOverTheBytesRange) {
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> any(-300.0, 300.0);
    for (int i = 0; i < 200000; ++i) {
        // The first 1200 values walk from -300 to 299.5 in halves, since random draws would hardly
        // ever land on a tie.
        const double v = i < 1200 ? (i - 600) * 0.5 : any(rng);
        ASSERT_EQ(core::RoundHalfEvenToInt(v), core::RoundToEven(v)) << v;
    }
}

TEST(RoundingTest, BytesClampAfterRounding) {
    struct Case {
        double v;
        int byte;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // 255.5 rounds to 256 and is then clamped to 255. The infinities and 1e300 fit no integer
    // type, so they must be limited while still floating point.
    for (const Case c : {Case{-0.5, 0}, Case{-0.6, 0}, Case{-1e300, 0}, Case{-inf, 0},
                         Case{254.5, 254}, Case{255.4, 255}, Case{255.5, 255}, Case{1e300, 255},
                         Case{inf, 255}, Case{127.5, 128}, Case{128.5, 128}}) {
        EXPECT_EQ(core::RoundToByte(c.v), c.byte) << c.v;
    }
    EXPECT_EQ(core::ClampToByte(-7), 0);
    EXPECT_EQ(core::ClampToByte(256), 255);
    EXPECT_EQ(core::ClampToByte(200), 200);
}

}  // namespace
