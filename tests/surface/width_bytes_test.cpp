// The row-stride rule: rows padded to 4 bytes, 0 for what has no stride.
#include <gtest/gtest.h>

#include "scale/surface.h"

namespace {

struct StrideCase {
    std::int32_t width;
    std::int32_t bits;
    std::int32_t bytes;
};

class CalcWidthBytesTest : public testing::TestWithParam<StrideCase> {};

TEST_P(CalcWidthBytesTest, MatchesTheRule) {
    const StrideCase c = GetParam();
    EXPECT_EQ(scale::CalcWidthBytes(c.width, c.bits), c.bytes)
        << c.width << " pixels at " << c.bits << " bits";
}

INSTANTIATE_TEST_SUITE_P(
    Table, CalcWidthBytesTest,
    testing::Values(
        // The worked examples of the rule.
        StrideCase{1, 24, 4}, StrideCase{5, 24, 16}, StrideCase{33, 1, 8}, StrideCase{10, 4, 8},
        StrideCase{7, 8, 8}, StrideCase{3, 16, 8}, StrideCase{3, 32, 12},
        // Exact multiples take no padding; one more pixel takes a whole word.
        StrideCase{32, 1, 4}, StrideCase{8, 4, 4}, StrideCase{4, 8, 4}, StrideCase{5, 8, 8},
        StrideCase{2, 16, 4}, StrideCase{4, 24, 12}, StrideCase{545, 24, 1636},
        StrideCase{1, 1, 4}, StrideCase{1, 32, 4},
        // Nothing to store, or a bit count with no layout.
        StrideCase{0, 24, 0}, StrideCase{-5, 24, 0}, StrideCase{INT32_MIN, 8, 0},
        StrideCase{10, 0, 0}, StrideCase{10, 2, 0}, StrideCase{10, 15, 0}, StrideCase{10, 64, 0},
        // The sign bit is cleared: the largest widths still give a stride
        // that is a non-negative multiple of 4.
        StrideCase{INT32_MAX, 1, 0x10000000}, StrideCase{0x1FFFFFFF, 32, 0x7FFFFFFC}));

}  // namespace
