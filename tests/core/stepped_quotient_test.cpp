// The stepped quotients against the division they stand for, over whole
// rows, from a start other than 0, and where the sum of two remainders
// passes 2^31.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/stepped_quotient.h"

namespace core_test {
namespace {

TEST(SteppedQuotient, EqualsFloorDivisionAtEveryStep) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    const struct {
        std::int64_t start, step, d;
    } cases[] = {
        {0, 0, 1},           {0, 0, 7},          {0, 1, 1},          {0, 9, 3},
        {0, 2999, 1499},     {0, 1499, 2999},    {0, 4, 7999},       {0, 639, 5119},
        {0, 3999, 499},      {0, 7, 7},          {0, kMax, kMax},    {0, kMax - 1, kMax},
        {0, kMax, 3},        {0, kMax / 2 + 1, kMax - 2},
        // Starts inside a row, as a band of pixels or the centres of pixels
        // (odd multiples) begin.
        {1499 * 5, 1499, 2999}, {3 * 2999, 2 * 2999, 2 * 1499}, {kMax - 1, kMax, kMax},
    };
    for (const auto c : cases) {
        core::SteppedQuotient step(c.start, c.step, c.d);
        const std::int64_t last = std::min<std::int64_t>(c.d, 200000);
        for (std::int64_t k = 0; k <= last; ++k, step.Next()) {
            const std::int64_t n = c.start + c.step * k;
            ASSERT_EQ(step.Quotient(), n / c.d) << c.start << " + " << c.step << " * " << k;
            ASSERT_EQ(step.Remainder(), n % c.d) << c.start << " + " << c.step << " * " << k;
        }
    }
}

}  // namespace
}  // namespace core_test
