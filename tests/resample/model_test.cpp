// The engine's methods against the direct models, byte for byte, on random
// pictures: every byte of the destination, padding included, must match,
// and the padding must keep the sentinel it had before the call.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "models.h"
#include "picture.h"

namespace resample_test {
namespace {

// The name becomes the end of the googletest name, so it must be unique and made of letters,
// digits or underscores only.
struct SizeCase {
    std::string name;
    std::int32_t src_w, src_h, dst_w, dst_h;
};

// Destination sides start at 2 because the models divide by the destination side minus one; source
// sides may be 1, which makes every source coordinate 0. The tall and wide cases reach 46340 *
// 46342 = 2147488280, just over 2^31, while their other side stays tiny to keep the pictures
// small.
std::vector<SizeCase> SizeCases() {
    std::vector<SizeCase> cases = {
        {"OnePixelToMinimum", 1, 1, 2, 2},
        {"OnePixelEnlarged", 1, 1, 5, 3},
        {"OneWide", 1, 5, 4, 9},
        {"OneWideShrunkInHeight", 1, 9, 3, 4},
        {"OneHigh", 5, 1, 9, 4},
        {"TwoByTwoToThree", 2, 2, 3, 3},
        {"TwoWideOneHigh", 2, 1, 7, 2},
        {"OneWideTwoHigh", 1, 2, 2, 7},
        {"SameWidthTaller", 2, 2, 2, 5},
        {"SameWidthShorter", 7, 5, 7, 3},
        {"SameHeightWider", 5, 4, 11, 4},
        {"ShrinkToMinimum", 3, 3, 2, 2},
        {"LargeToMinimum", 57, 33, 2, 2},
        {"TenToFour", 10, 10, 4, 4},
        {"OddEnlarge", 13, 7, 29, 17},
        {"OddShrink", 29, 17, 13, 7},
        {"Mixed", 17, 9, 5, 23},
        {"PrimeSizes", 31, 37, 41, 23},
        {"WidePaddedRows", 545, 3, 1090, 2},
        {"EnlargeEight", 16, 12, 128, 96},
        {"ShrinkEighth", 400, 300, 50, 37},
        // SrcMaxX * DstMaxX and SrcMaxY * DstMaxY pass 2^31.
        {"WideProductsPast2To31", 46341, 2, 46343, 3},
        {"TallProductsPast2To31", 2, 46341, 3, 46343},
    };
    // A fixed seed gives the same random sizes in every run of one build, so a failing case can be
    // run again by its name.
    std::mt19937 rng(20240603);
    std::uniform_int_distribution<int> src_side(1, 40), dst_side(2, 90);
    for (int n = 0; n < 40; ++n) {
        SizeCase c{"Random" + std::to_string(n), src_side(rng), src_side(rng), dst_side(rng),
                   dst_side(rng)};
        cases.push_back(c);
    }
    return cases;
}

// Both functions fill an already allocated destination in place, so the caller chooses its size
// and its starting bytes.
struct MethodCase {
    const char* name;
    std::function<void(const Picture&, Picture&)> engine;
    std::function<void(const Picture&, Picture&)> model;
};

// RunOnePass names no kernel set, so the engine side runs whichever one the methods pick by
// default.
const MethodCase kMethods[] = {
    {"nearest", RunOnePass<scale::NearestMethod>, NearestModel},
    {"bilinear", RunOnePass<scale::BilinearMethod>, BilinearModel},
    {"cubic", RunOnePass<scale::CubicMethod>, CubicModel},
};

// The first differing byte, as "x, y, byte" text; empty when equal.
std::string FirstDifference(const Picture& got, const Picture& want) {
    // Expects two pictures of the same size, since only the length of got bounds the loop.
    for (std::size_t n = 0; n < got.bytes.size(); ++n) {
        if (got.bytes[n] != want.bytes[n]) {
            // The byte offset counts from the start of the row: at width 5 the stride is 16, so n
            // = 35 is row 2, byte 3, the first channel of pixel 1, and byte 15 is padding.
            const auto y = std::int32_t(n / got.stride), b = std::int32_t(n % got.stride);
            return "row " + std::to_string(y) + ", byte " + std::to_string(b) + ": got " +
                   std::to_string(got.bytes[n]) + ", want " + std::to_string(want.bytes[n]);
        }
    }
    return {};
}

class ModelTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ModelTest, EngineMatchesModel) {
    const SizeCase& c = GetParam();
    // Seeding from the sizes gives each case its own picture whatever tests ran before; the
    // unsigned products may wrap harmlessly.
    std::mt19937 rng(std::uint32_t(c.src_w) * 7919u + std::uint32_t(c.src_h) * 104729u +
                     std::uint32_t(c.dst_w) * 31u + std::uint32_t(c.dst_h));
    const Picture src = RandomPicture(c.src_w, c.src_h, rng);
    for (const MethodCase& m : kMethods) {
        SCOPED_TRACE(m.name);
        // The models leave padding alone, so with equal fills any other value the engine writes
        // there shows up as a difference.
        Picture got(c.dst_w, c.dst_h, 0xA5), want(c.dst_w, c.dst_h, 0xA5);
        m.engine(src, got);
        m.model(src, want);
        // EXPECT rather than ASSERT, so a mismatch in one method still lets the remaining ones
        // run.
        EXPECT_EQ(FirstDifference(got, want), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ModelTest, ::testing::ValuesIn(SizeCases()),
                         [](const auto& info) { return info.param.name; });

// Pictures whose sharp edges drive the cubic sums past 0 and 255, where
// clamping and rounding show.
TEST(ModelTest, CubicOvershootOnSharpEdges) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coin(0, 1);
    Picture src(23, 19);
    // Halfway between pixels the weights are -0.125, 0.625, 0.625, -0.125, so 0, 255, 255, 0 sums
    // to 318.75 and the inverse to -63.75.
    for (auto& b : src.bytes) b = coin(rng) ? 255 : 0;
    for (auto [w, h] : {std::pair{61, 47}, std::pair{9, 7}, std::pair{46, 38}}) {
        Picture got(w, h, 0x5A), want(w, h, 0x5A);
        RunOnePass<scale::CubicMethod>(src, got);
        CubicModel(src, want);
        EXPECT_EQ(FirstDifference(got, want), "") << w << " x " << h;
    }
}

}  // namespace
}  // namespace resample_test
