// The stepped maps against the division they stand for, over whole rows
// and where the sum of two remainders passes 2^31.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "scale/stepped_quotient.h"

namespace resample_test {
namespace {

TEST(SteppedQuotient, EqualsFloorDivisionAtEveryStep) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const struct {
        std::int32_t a, d;
    } cases[] = {
        {0, 1},         {0, 7},       {1, 1},         {9, 3},           {2999, 1499},
        {1499, 2999},   {4, 7999},    {639, 5119},    {3999, 499},      {7, 7},
        {kMax, kMax},   {kMax - 1, kMax}, {kMax, 3},  {kMax / 2 + 1, kMax - 2},
    };
    for (const auto c : cases) {
        scale::SteppedQuotient step(c.a, c.d);
        const std::int64_t last = std::min<std::int64_t>(c.d, 200000);
        for (std::int64_t k = 0; k <= last; ++k, step.Next()) {
            const std::int64_t t = std::int64_t{c.a} * k;
            ASSERT_EQ(step.Quotient(), t / c.d) << c.a << " * " << k << " / " << c.d;
            ASSERT_EQ(step.Remainder(), t % c.d) << c.a << " * " << k << " % " << c.d;
        }
    }
}

}  // namespace
}  // namespace resample_test
