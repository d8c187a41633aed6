// Small worked examples of each method, as tables of grey pictures (the
// same value in blue, green and red), rows in memory order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "picture.h"

namespace resample_test {
namespace {

using Rows = std::vector<std::vector<int>>;
using Runner = void (*)(const Picture&, Picture&);

// One table row: run scales the source to dst_w x dst_h, and each colour channel of the result
// must equal expected.
struct Example {
    const char* name;
    Runner run;
    Rows source;
    std::int32_t dst_w, dst_h;
    Rows expected;
};

// Naming the instantiations as plain function pointers lets one table, and one loop further down,
// hold all three methods.
constexpr Runner kNearest = RunOnePass<scale::NearestMethod>;
constexpr Runner kBilinear = RunOnePass<scale::BilinearMethod>;
constexpr Runner kCubic = RunOnePass<scale::CubicMethod>;

// Two equal rows keep the vertical direction from changing any value, so such an example tests the
// horizontal arithmetic alone.
Rows Twice(std::vector<int> row) { return {row, row}; }

std::vector<int> Ramp(int n, int step) {
    std::vector<int> row(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) row[j] = j * step;
    return row;
}

// End columns map onto end columns, so column j of dw lies at j * (sw - 1) / (dw - 1). From 2 to 4
// columns that gives 0, 1/3, 2/3 and 1: nearest takes 0, 0, 0, 10, while bilinear turns 10 and 20
// into 10, 13.3, 16.7 and 20 and drops the fractions.
const Example kExamples[] = {
    // Nearest: the source column at or before the exact position.
    {"NearestTwoToFour", kNearest, Twice({0, 10}), 4, 2, Twice({0, 0, 0, 10})},
    {"NearestThreeToSeven", kNearest, Twice({0, 10, 20}), 7, 2, Twice({0, 0, 0, 10, 10, 10, 20})},
    {"NearestFiveToThree", kNearest, Twice(Ramp(5, 10)), 3, 2, Twice({0, 20, 40})},
    {"NearestTenToFour", kNearest, Twice(Ramp(10, 10)), 4, 2, Twice({0, 30, 60, 90})},
    {"NearestHundredToTen", kNearest, Twice(Ramp(100, 1)), 10, 2,
     Twice({0, 11, 22, 33, 44, 55, 66, 77, 88, 99})},
    {"NearestTwoRowsToFour", kNearest, {{0, 0}, {50, 50}}, 2, 4, {{0, 0}, {0, 0}, {0, 0}, {50, 50}}},

    // Bilinear: truncating integer interpolation.
    {"BilinearTruncates", kBilinear, Twice({10, 20}), 4, 2, Twice({10, 13, 16, 20})},
    {"BilinearFullRange", kBilinear, Twice({0, 255}), 4, 2, Twice({0, 85, 170, 255})},
    {"BilinearTwoByTwo", kBilinear, {{0, 100}, {50, 255}}, 3, 3,
     {{0, 50, 100}, {25, 101, 177}, {50, 152, 255}}},
    // The last column is the right-hand column of the last pair: 7, not 9.
    {"BilinearShrinkLastColumn", kBilinear, Twice(Ramp(10, 20)), 4, 2, Twice({0, 60, 120, 140})},
    {"BilinearTwoWideTakesColumnsZeroAndOne", kBilinear, Twice(Ramp(5, 10)), 2, 2, Twice({0, 10})},
    {"BilinearOneHigh", kBilinear, {{0, 100, 200}}, 5, 3,
     {{0, 50, 100, 150, 200}, {0, 50, 100, 150, 200}, {0, 50, 100, 150, 200}}},
    {"BilinearOneWide", kBilinear, {{0}, {90}}, 3, 4, {{0, 0, 0}, {30, 30, 30}, {60, 60, 60}, {90, 90, 90}}},

    // Cubic: 0.5 rounds to the even 0, 1.5 to 2; sums past the range clamp.
    {"CubicHalfRoundsToEvenZero", kCubic, Twice({0, 1}), 3, 3, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}},
    {"CubicHalfRoundsToEvenTwo", kCubic, Twice({0, 3}), 3, 3, {{0, 2, 3}, {0, 2, 3}, {0, 2, 3}}},
    // Positions 0, 0.5, 1, ..., 3: -31.875 -> 0, 127.5 -> 128, 286.875 -> 255.
    {"CubicOvershootClamps", kCubic, Twice({0, 0, 255, 255}), 7, 2, Twice({0, 0, 0, 128, 255, 255, 255})},
    {"CubicOneWide", kCubic, {{0}, {255}}, 2, 3, {{0, 0}, {128, 128}, {255, 255}}},
};

class ExampleTest : public ::testing::TestWithParam<Example> {};

TEST_P(ExampleTest, GivesTheWorkedValues) {
    const Example& e = GetParam();
    const Picture src = GreyPicture(e.source);
    // The filler 0x77 is 119, which appears in no expected table, so a pixel left unwritten shows
    // up as a mismatch.
    Picture dst(e.dst_w, e.dst_h, 0x77);
    e.run(src, dst);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(Channel(dst, c), e.expected) << "channel " << c << ", got\n" << GridText(Channel(dst, c));
    }
}

// The name becomes part of the test's name, so GoogleTest needs it to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Methods, ExampleTest, ::testing::ValuesIn(kExamples),
                         [](const auto& info) { return std::string(info.param.name); });

// A constant picture stays constant, for every method and size.
TEST(ExampleTest, ConstantPictureStaysConstant) {
    const Runner runners[] = {kNearest, kBilinear, kCubic};
    for (int value : {0, 1, 128, 254, 255}) {
        // The sizes include a single source pixel, which has no neighbours to blend, and cases
        // that enlarge one direction while shrinking the other.
        for (auto [sw, sh, dw, dh] : {std::array{1, 1, 7, 3}, std::array{5, 4, 13, 2},
                                      std::array{31, 17, 3, 5}, std::array{2, 9, 9, 2}}) {
            Picture src(sw, sh, std::uint8_t(value));
            for (Runner run : runners) {
                // 0x33 is 51, none of the tested values, so an unwritten pixel fails the check.
                Picture dst(dw, dh, 0x33);
                // The padding gets the expected value beforehand, so the scan below can cover the
                // whole buffer and also catches a stray write of another value between rows.
                dst.FillPadding(std::uint8_t(value));
                run(src, dst);
                EXPECT_TRUE(std::all_of(dst.bytes.begin(), dst.bytes.end(),
                                        [&](std::uint8_t b) { return b == value; }))
                    << value << " at " << sw << "x" << sh << " -> " << dw << "x" << dh;
            }
        }
    }
}

}  // namespace
}  // namespace resample_test
