// The multiply-and-shift divider against the exact division, over every
// numerator the bilinear method can form (0 .. 255 d).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "scale/exact_divider.h"

namespace {

void ExpectExactUpTo255Times(std::uint32_t d) {
    const auto div = scale::ExactDivider::For(d, 255 * d);
    ASSERT_TRUE(div.has_value()) << "d = " << d;
    const auto high = div->WithHighShift();
    if (d > 1) {
        ASSERT_TRUE(high.has_value()) << "d = " << d;
        EXPECT_GE(high->shift, 32u);
    }
    for (std::uint32_t n = 0; n <= 255 * d; ++n) {
        if (div->Divide(n) != n / d) {
            FAIL() << n << " / " << d << ": " << div->Divide(n) << ", not " << n / d;
        }
        if (high && high->Divide(n) != n / d) {
            FAIL() << n << " / " << d << " with a high shift: " << high->Divide(n) << ", not "
                   << n / d;
        }
    }
}

TEST(ExactDividerTest, EverySmallDivisorOverItsWholeRange) {
    for (std::uint32_t d = 1; d <= 300; ++d) ExpectExactUpTo255Times(d);
}

TEST(ExactDividerTest, LargeDivisorsOverTheirWholeRange) {
    // The benchmark's sides, powers of two and their neighbours, primes,
    // and the largest side the bilinear tables take.
    const std::uint32_t divisors[] = {374,  499,   511,   512,   513,   999,   1499,
                                      3839, 3999,  4095,  4096,  4097,  5119,  5999,
                                      8191, 16383, 32749, 32767, 32768, 65521, 65535};
    for (const std::uint32_t d : divisors) ExpectExactUpTo255Times(d);
}

TEST(ExactDividerTest, PicksTheSmallestShiftThatHolds) {
    // Powers of two need no rounding of the multiplier.
    const auto by4 = scale::ExactDivider::For(4, 1020);
    ASSERT_TRUE(by4.has_value());
    EXPECT_EQ(by4->multiplier, 1u);
    EXPECT_EQ(by4->shift, 2u);
    // No divisor; and division by 7 of every 32-bit numerator, which needs
    // a 33-bit multiplier.
    EXPECT_FALSE(scale::ExactDivider::For(0, 10).has_value());
    EXPECT_FALSE(scale::ExactDivider::For(7, 0xFFFFFFFFu).has_value());
}

}  // namespace
