// The 16-bit multipliers of the AVX2 bilinear rows and columns against
// every byte difference: a multiplier given must be exact for all 511 of
// them, and one is given whenever the first candidates (floor(w * 2^16 /
// den) and the next) would be exact, so the vector check turns nothing
// good away; the tables kept per divisor agree with the check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "bilinear_rows.h"
#include "scale/resample.h"

namespace resample_test {
namespace {

bool ExactForEveryDifference(std::int64_t den, std::int64_t w, std::int64_t m) {
    for (std::int64_t d = -255; d <= 255; ++d) {
        // >> on a negative product floors, as the multiply-high does.
        const std::int64_t q = d * w >= 0 ? d * w / den : -((-d * w + den - 1) / den);
        if ((d * m) >> 16 != q) return false;
    }
    return true;
}

#if defined(__x86_64__)
TEST(RowMultiplierTest, IsExactForEveryDifferenceAndMissesNone) {
    const auto sets = scale::AvailableKernelSets();
    if (std::find(sets.begin(), sets.end(), scale::KernelSet::Avx2) == sets.end()) {
        GTEST_SKIP() << "avx2 does not run on this processor";
    }
    // Small divisors, whose weights are mostly small fractions; those of
    // the benchmarks' shrinks; a power of two; the largest allowed.
    for (const std::uint32_t den : {1u, 2u, 3u, 7u, 255u, 256u, 257u, 374u, 999u, 1000u, 1499u,
                                    4096u, 16383u, 32767u}) {
        int found = 0;
        for (std::uint32_t r = 0; r <= den; ++r) {
            const auto mult = scale::RowMultiplierAvx2(den, r);
            const bool swap = r > den - r;
            const std::int64_t w = swap ? den - r : r;
            if (mult) {
                ++found;
                EXPECT_EQ(mult->swap, swap) << den << ", " << r;
                EXPECT_TRUE(ExactForEveryDifference(den, w, mult->m))
                    << den << ", " << r << ": m " << mult->m;
            } else {
                const std::int64_t m0 = (w << 16) / den;
                for (const std::int64_t m : {m0, m0 + 1}) {
                    EXPECT_FALSE(m <= 32767 && ExactForEveryDifference(den, w, m))
                        << den << ", " << r << ": m " << m << " turned away";
                }
            }
        }
        // Most weights of a divisor that is no small fraction's denominator have one.
        if (den == 999 || den == 1499) {
            EXPECT_GT(found, int(den) * 8 / 10) << den;
        }
    }
    EXPECT_FALSE(scale::RowMultiplierAvx2(32768, 1));
    EXPECT_FALSE(scale::RowMultiplierAvx2(10, 11));
}

// The kept table of a divisor answers for every weight as the check does,
// and the next call with that divisor gets the same table.
TEST(RowMultiplierTest, KeptTablesGiveWhatTheCheckGives) {
    const auto sets = scale::AvailableKernelSets();
    if (std::find(sets.begin(), sets.end(), scale::KernelSet::Avx2) == sets.end()) {
        GTEST_SKIP() << "avx2 does not run on this processor";
    }
    for (const std::uint32_t den : {1u, 2u, 3u, 256u, 999u, 1499u, 4096u, 32767u}) {
        const auto table = scale::WeightMultipliersAvx2(den);
        ASSERT_TRUE(table) << den;
        EXPECT_EQ(table->Den(), den);
        for (std::uint32_t r = 0; r <= den + 1; ++r) {
            const auto kept = table->Of(r);
            const auto checked = scale::RowMultiplierAvx2(den, r);
            ASSERT_EQ(kept.has_value(), checked.has_value()) << den << ", " << r;
            if (kept) {
                EXPECT_EQ(kept->swap, checked->swap) << den << ", " << r;
                EXPECT_EQ(kept->m, checked->m) << den << ", " << r;
            }
        }
        EXPECT_EQ(scale::WeightMultipliersAvx2(den), table) << den;
    }
    EXPECT_FALSE(scale::WeightMultipliersAvx2(0));
    EXPECT_FALSE(scale::WeightMultipliersAvx2(32768));
}
#endif

}  // namespace
}  // namespace resample_test
