// The multiply-and-shift and the float-reciprocal dividers against the
// exact division, over every numerator the bilinear method can form
// (0 .. 255 d).
#include <gtest/gtest.h>

#include <cmath>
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

// The float reciprocal: wherever For gives one, every numerator up to
// 255 d divides exactly, and For gives one for every side up to 28993.
void ExpectReciprocalExactUpTo255Times(std::uint32_t d) {
    const auto div = scale::ReciprocalDivider::For(d, 255 * d);
    if (!div) return;
    for (std::uint32_t n = 0; n <= 255 * d; ++n) {
        if (div->Divide(n) != n / d) {
            FAIL() << n << " / " << d << " by the reciprocal: " << div->Divide(n) << ", not "
                   << n / d;
        }
    }
}

TEST(ReciprocalDividerTest, ExactOverTheWholeRangeWhereverGiven) {
    for (std::uint32_t d = 1; d <= 300; ++d) {
        ASSERT_TRUE(scale::ReciprocalDivider::For(d, 255 * d).has_value()) << "d = " << d;
        ExpectReciprocalExactUpTo255Times(d);
    }
    const std::uint32_t divisors[] = {374,  499,   511,   512,   513,   999,   1499,  3839,
                                      3999, 4095,  4096,  4097,  5119,  5999,  8191,  16383,
                                      28993, 28994, 32749, 32767, 32768, 65521, 65535};
    for (const std::uint32_t d : divisors) ExpectReciprocalExactUpTo255Times(d);
}

TEST(ReciprocalDividerTest, GivenForEverySideBelow28994) {
    std::uint32_t missing = 0;
    for (std::uint32_t d = 1; d <= 28993; ++d) {
        if (!scale::ReciprocalDivider::For(d, 255 * d)) ++missing;
    }
    EXPECT_EQ(missing, 0u);
}

TEST(ReciprocalDividerTest, NoneWhereAQuotientWouldBeOff) {
    // 28994 is the first side whose rounded-up reciprocal gives one
    // quotient too many; numerators past 2^24 are not all floats.
    const std::uint32_t d = 28994;
    EXPECT_FALSE(scale::ReciprocalDivider::For(d, 255 * d).has_value());
    float r = 1.0f / float(d);
    if (double(r) < 1.0 / double(d)) r = std::nextafter(r, 2.0f);
    bool off = false;
    for (std::uint32_t n = 0; n <= 255 * d && !off; ++n) off = std::uint32_t(float(n) * r) != n / d;
    EXPECT_TRUE(off);
    EXPECT_FALSE(scale::ReciprocalDivider::For(3, 1u << 24).has_value());
    EXPECT_FALSE(scale::ReciprocalDivider::For(0, 10).has_value());
}

}  // namespace
