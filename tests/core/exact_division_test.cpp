// Every divider against the exact division: over every numerator the
// bilinear method can form (0 .. 255 d), and over the means of byte values
// (below 256 d) in 32-bit, 16-bit and 64-bit lanes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/exact_division.h"

namespace {

void ExpectExactUpTo255Times(std::uint32_t d) {
    const auto div = core::ExactDivider::For(d, 255 * d);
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
    const auto by4 = core::ExactDivider::For(4, 1020);
    ASSERT_TRUE(by4.has_value());
    EXPECT_EQ(by4->multiplier, 1u);
    EXPECT_EQ(by4->shift, 2u);
    // No divisor; and division by 7 of every 32-bit numerator, which needs
    // a 33-bit multiplier.
    EXPECT_FALSE(core::ExactDivider::For(0, 10).has_value());
    EXPECT_FALSE(core::ExactDivider::For(7, 0xFFFFFFFFu).has_value());
}

// The float reciprocal: wherever For gives one, every numerator up to
// 255 d divides exactly, and For gives one for every side up to 28993.
void ExpectReciprocalExactUpTo255Times(std::uint32_t d) {
    const auto div = core::ReciprocalDivider::For(d, 255 * d);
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
        ASSERT_TRUE(core::ReciprocalDivider::For(d, 255 * d).has_value()) << "d = " << d;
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
        if (!core::ReciprocalDivider::For(d, 255 * d)) ++missing;
    }
    EXPECT_EQ(missing, 0u);
}

TEST(ReciprocalDividerTest, NoneWhereAQuotientWouldBeOff) {
    // 28994 is the first side whose rounded-up reciprocal gives one
    // quotient too many; numerators past 2^24 are not all floats.
    const std::uint32_t d = 28994;
    EXPECT_FALSE(core::ReciprocalDivider::For(d, 255 * d).has_value());
    float r = 1.0f / float(d);
    if (double(r) < 1.0 / double(d)) r = std::nextafter(r, 2.0f);
    bool off = false;
    for (std::uint32_t n = 0; n <= 255 * d && !off; ++n) off = std::uint32_t(float(n) * r) != n / d;
    EXPECT_TRUE(off);
    EXPECT_FALSE(core::ReciprocalDivider::For(3, 1u << 24).has_value());
    EXPECT_FALSE(core::ReciprocalDivider::For(0, 10).has_value());
}

TEST(NarrowDivider, EqualsDivisionOverItsWholeRange) {
    for (std::uint32_t d = 2; d <= core::NarrowDivider::kMaxDivisor; ++d) {
        const core::NarrowDivider divide(d);
        ASSERT_LT(divide.m, 1u << 16) << d;
        for (std::uint32_t n = 0; n < 256 * d; ++n) ASSERT_EQ(divide(n), n / d) << n << " / " << d;
    }
}

TEST(LaneDivider, EqualsDivisionOverItsRange) {
    for (std::uint32_t d = 1; d <= 700; ++d) {
        const core::LaneDivider divide(d);
        for (std::uint32_t n = 0; n < 256 * d; ++n) ASSERT_EQ(divide(n), n / d) << n << " / " << d;
    }
    // Larger divisors: every quotient at both ends of its remainders, and
    // random numerators; the largest divisors among them.
    std::mt19937 rng(11);
    std::vector<std::uint32_t> divisors = {core::LaneDivider::kMaxDivisor, core::LaneDivider::kMaxDivisor - 1,
                                           1u << 22, (1u << 22) + 1, (1u << 22) - 1};
    for (int i = 0; i < 3000; ++i) divisors.push_back(1 + rng() % core::LaneDivider::kMaxDivisor);
    for (const std::uint32_t d : divisors) {
        const core::LaneDivider divide(d);
        for (std::uint32_t q = 0; q < 256; ++q)
            for (const std::uint32_t r : {0u, d / 2, d - 1})
                ASSERT_EQ(divide(q * d + r), q) << q * d + r << " / " << d;
        for (int i = 0; i < 50; ++i) {
            const std::uint32_t n = rng() % (256 * d);
            ASSERT_EQ(divide(n), n / d) << n << " / " << d;
        }
    }
}

// The 128-bit divider against the exact quotient over its whole range for
// small divisors, and at the ends of the range for large ones.
TEST(WideDivider, EqualsDivisionOverItsRange) {
    for (std::uint64_t d = 1; d <= 700; ++d) {
        const core::WideDivider divide(d);
        for (std::uint64_t n = 0; n < 256 * d; ++n)
            ASSERT_EQ(divide(n), n / d) << n << " / " << d;
    }
    std::mt19937_64 rng(5);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t d = 1 + rng() % core::WideDivider::kMaxDivisor;
        const core::WideDivider divide(d);
        for (const std::uint64_t n : {std::uint64_t{0}, d - 1, d, 255 * d + d / 2,
                                      256 * d - 1, rng() % (256 * d)})
            ASSERT_EQ(divide(n), n / d) << n << " / " << d;
    }
    for (const std::uint64_t d : {core::WideDivider::kMaxDivisor, (std::uint64_t{1} << 39) + 1,
                                  std::uint64_t{(1u << 31) - 1}}) {
        const core::WideDivider divide(d);
        for (std::uint64_t q = 0; q < 256; ++q)
            for (const std::uint64_t r : {std::uint64_t{0}, d - 1})
                ASSERT_EQ(divide(q * d + r), q) << d;
    }
}

}  // namespace
