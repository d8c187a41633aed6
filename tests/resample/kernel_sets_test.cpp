// Every kernel set against the plain reference, byte for byte: random
// pictures and sizes, random band splits, the outputs pre-filled with
// different sentinels in their pixels and the same one in their padding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <tbb/global_control.h>

#include "bilinear_rows.h"
#include "picture.h"
#include "core/cpu_features.h"
#include "scale/resample.h"

namespace resample_test {
namespace {

using scale::KernelSet;

struct Size4 {
    std::int32_t sw, sh, dw, dh;
};

Picture Sentinel(std::int32_t w, std::int32_t h, std::uint8_t pixels) {
    Picture p(w, h, pixels);
    p.FillPadding(0xA5);
    return p;
}

bool Runs(KernelSet set) {
    const auto available = scale::AvailableKernelSets();
    return std::find(available.begin(), available.end(), set) != available.end();
}

// Random cuts between 1 and h - 1, bands filled out of order.
std::vector<std::int32_t> RandomCuts(std::int32_t h, std::mt19937& rng) {
    std::vector<std::int32_t> cuts = {0, h};
    if (h > 1) {
        std::uniform_int_distribution<std::int32_t> cut(1, h - 1);
        const int n = std::uniform_int_distribution<int>(0, 5)(rng);
        for (int j = 0; j < n; ++j) cuts.push_back(cut(rng));
    }
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

// The bands between consecutive cuts, filled from the last one back.
template <class Method>
void ExpectSetMatchesPlain(KernelSet set, const Picture& src, const Size4& s,
                           const std::vector<std::int32_t>& cuts) {
    Picture plain = Sentinel(s.dw, s.dh, 0x3C);
    Picture fast = Sentinel(s.dw, s.dh, 0xC3);
    const Method reference(FrameOf(src, plain), KernelSet::Plain);
    reference.FillRows(0, s.dh);

    const Method method(FrameOf(src, fast), set);
    for (std::size_t n = cuts.size() - 1; n-- > 0;) method.FillRows(cuts[n], cuts[n + 1]);
    if (fast.bytes != plain.bytes) {
        std::size_t at = 0;
        while (fast.bytes[at] == plain.bytes[at]) ++at;
        ADD_FAILURE() << scale::KernelSetName(method.Kernels()) << " " << s.sw << "x" << s.sh
                      << " -> " << s.dw << "x" << s.dh << ": first difference at row "
                      << at / std::size_t(fast.stride) << ", byte " << at % std::size_t(fast.stride)
                      << ": " << int(fast.bytes[at]) << ", plain " << int(plain.bytes[at]);
    }
}

template <class Method>
void ExpectSetMatchesPlain(KernelSet set, const Picture& src, const Size4& s, std::mt19937& rng) {
    ExpectSetMatchesPlain<Method>(set, src, s, RandomCuts(s.dh, rng));
}

std::vector<Size4> Sizes(std::mt19937& rng) {
    std::vector<Size4> sizes = {
        {1, 1, 2, 2},     {1, 7, 5, 3},     {7, 1, 3, 5},      {2, 2, 3, 3},
        {10, 10, 4, 4},   {3, 3, 2, 2},     {57, 33, 2, 2},    {545, 3, 1090, 5},
        {545, 4, 67, 9},  {16, 12, 128, 96}, {400, 300, 50, 37}, {31, 37, 41, 23},
        {300, 200, 600, 400}, {300, 200, 150, 100}, {64, 48, 512, 384}, {400, 300, 50, 38},
        {5, 5, 9, 9},     {9, 9, 5, 5},     {100, 2, 31, 2},   {2, 100, 2, 31},
        // Around the narrowest shrink whose pairs fit the shuffle windows.
        {94, 3, 31, 3},   {96, 3, 31, 3},   {301, 2, 100, 2},
        // Sides past the 16-bit multiply-adds: 2^15 columns, 2^15 rows.
        {3, 2, 32769, 2}, {3, 3, 5, 32769},
        // The first sides without a float reciprocal (28994 = DstMaxX, DstMaxY).
        {3, 2, 28995, 2}, {3, 3, 5, 28995}, {64, 3, 4, 28995},
        // Shrinks of more than 2 across, four pixels a step: outputs of 2 to
        // 13 pixels around the steps' ends, sources without row padding.
        {64, 5, 4, 3},    {65, 5, 5, 3},    {97, 6, 6, 4},     {100, 5, 7, 2},
        {128, 3, 9, 3},   {96, 4, 13, 4},   {4000, 3, 500, 2}, {4000, 3, 2, 3},
        // More than 256 rows, so that some row weights have 16-bit multipliers
        // and others not: shuffled and gathered, shrinking and enlarging down.
        {300, 900, 170, 613}, {301, 1201, 211, 499}, {300, 200, 601, 701},
        {1000, 700, 130, 333}, {997, 301, 61, 419},
        // Destinations whose every column weight has a 16-bit multiplier
        // (DstMaxX a prime above 255), across by
        // multiply-high: 2:1 and milder shrinks, enlargements, rows whose
        // last block of 32 bytes is short or full.
        {516, 5, 258, 3}, {1000, 4, 500, 7}, {401, 3, 314, 5}, {3000, 3, 1500, 2},
        {100, 3, 384, 4}, {7, 2, 258, 3},   {389, 9, 390, 263}, {515, 2, 258, 2},
        // Shrinks by 3 to 16 across to a DstMaxX that is a prime above 255,
        // gathered and across by multiply-high, two rows a pass: odd
        // heights end on a pass of one, rows of 258 and 264 pixels end
        // 2 and 4 pixels past the last full step, and different shrinks
        // down mix rows with and without a row multiplier.
        {774, 5, 258, 3},  {1549, 7, 258, 5}, {4128, 9, 258, 4},  {2057, 33, 258, 7},
        {2321, 40, 264, 3}, {3000, 97, 258, 13}, {3000, 200, 312, 23}, {800, 1500, 258, 290},
    };
    std::uniform_int_distribution<std::int32_t> side(1, 70), dst_side(2, 150);
    for (int n = 0; n < 60; ++n) sizes.push_back({side(rng), side(rng), dst_side(rng), dst_side(rng)});
    return sizes;
}

class KernelSetTest : public testing::TestWithParam<KernelSet> {};

TEST_P(KernelSetTest, GivesThePlainBytes) {
    const KernelSet set = GetParam();
    if (!Runs(set)) {
        GTEST_SKIP() << scale::KernelSetName(set) << " does not run on this processor";
    }
    std::mt19937 rng(7001);
    for (const Size4& s : Sizes(rng)) {
        const Picture src = RandomPicture(s.sw, s.sh, rng);
        ExpectSetMatchesPlain<scale::NearestMethod>(set, src, s, rng);
        ExpectSetMatchesPlain<scale::BilinearMethod>(set, src, s, rng);
        ExpectSetMatchesPlain<scale::CubicMethod>(set, src, s, rng);
    }
}

// Pictures of extremes: black and white edges make cubic sums overshoot
// both ends, and a picture of all 255 gives the largest numerators.
TEST_P(KernelSetTest, GivesThePlainBytesAtTheExtremes) {
    const KernelSet set = GetParam();
    if (!Runs(set)) {
        GTEST_SKIP() << scale::KernelSetName(set) << " does not run on this processor";
    }
    std::mt19937 rng(7002);
    for (const Size4& s : {Size4{23, 19, 61, 47}, Size4{61, 47, 23, 19}, Size4{8, 8, 64, 3}}) {
        Picture checker(s.sw, s.sh), white(s.sw, s.sh, 255);
        for (std::int32_t y = 0; y < s.sh; ++y) {
            for (std::int32_t x = 0; x < s.sw; ++x) {
                for (int c = 0; c < 3; ++c) checker.at(x, y)[c] = ((x / 2 + y + c) % 2) ? 255 : 0;
            }
        }
        for (const Picture* src : {&checker, &white}) {
            ExpectSetMatchesPlain<scale::NearestMethod>(set, *src, s, rng);
            ExpectSetMatchesPlain<scale::BilinearMethod>(set, *src, s, rng);
            ExpectSetMatchesPlain<scale::CubicMethod>(set, *src, s, rng);
        }
    }
}

// Cubic rows go four at a time, with two or three left over filling the
// lanes by repeating a row, and one alone on its own; the sixteen-byte
// stores of each row stop where they would pass its last pixel. So: bands
// of every height from 1 to 9, destination widths on both sides of where
// the stores stop, and an 8x enlargement whose rows share source rows.
TEST_P(KernelSetTest, CubicBandsOfEveryHeightGiveThePlainBytes) {
    const KernelSet set = GetParam();
    if (!Runs(set)) {
        GTEST_SKIP() << scale::KernelSetName(set) << " does not run on this processor";
    }
    std::mt19937 rng(7004);
    const Size4 sizes[] = {{5, 4, 2, 9},   {5, 4, 3, 9},   {5, 4, 5, 9},   {5, 4, 6, 9},
                           {5, 4, 7, 9},   {9, 6, 10, 9},  {9, 6, 11, 9},  {17, 6, 13, 9},
                           {4, 3, 2, 2},   {6, 5, 48, 40}, {41, 30, 7, 23}};
    for (const Size4& s : sizes) {
        const Picture src = RandomPicture(s.sw, s.sh, rng);
        for (std::int32_t band = 1; band <= 9; ++band) {
            std::vector<std::int32_t> cuts;
            for (std::int32_t y = 0; y < s.dh; y += band) cuts.push_back(y);
            cuts.push_back(s.dh);
            SCOPED_TRACE(testing::Message() << "bands of " << band << " rows");
            ExpectSetMatchesPlain<scale::CubicMethod>(set, src, s, cuts);
        }
    }
}

// The byte-shuffling kernel is the one that runs for enlargements and
// mild shrinks, across by multiply-high where every column's weight has a
// multiplier; sharper shrinks gather, in registers where the divisions
// have float reciprocals.
TEST(KernelChoiceTest, BilinearShufflesWhereThePairsFitAWindow) {
    if (!Runs(KernelSet::Avx2)) {
        GTEST_SKIP() << "avx2 does not run on this processor";
    }
    const struct {
        Size4 size;
        bool shuffled;
        bool gathered;       // pairs read straight from the source rows
        bool by_multiplier;  // across by multiply-high
    } cases[] = {
        {{300, 200, 600, 400}, true, false, true},   {{64, 48, 512, 384}, true, false, false},
        {{300, 200, 150, 100}, true, false, false},  {{400, 300, 50, 37}, false, true, false},
        {{3, 2, 32769, 2}, false, false, false},     {{3, 3, 5, 32769}, true, false, false},
        {{64, 3, 4, 28995}, false, false, false},    {{64, 3, 4, 28994}, false, true, false},
        // Weights of 1499 and 257: every one has a multiplier; of 999, a
        // ninth has none, and of 512, a half.
        {{3000, 4, 1500, 3}, true, false, true},     {{7, 2, 258, 3}, true, false, true},
        {{2000, 4, 1000, 3}, true, false, false},    {{7, 2, 513, 3}, true, false, false},
    };
    for (const auto& c : cases) {
        Picture src(c.size.sw, c.size.sh), dst(c.size.dw, c.size.dh);
        const scale::BilinearMethod method(FrameOf(src, dst), KernelSet::Avx2);
        EXPECT_EQ(method.Tables().Shuffled, c.shuffled)
            << c.size.sw << "x" << c.size.sh << " -> " << c.size.dw << "x" << c.size.dh;
        EXPECT_EQ(method.Tables().PairsGathered, c.gathered)
            << c.size.sw << "x" << c.size.sh << " -> " << c.size.dw << "x" << c.size.dh;
        EXPECT_EQ(method.Tables().AcrossByMultiplier, c.by_multiplier)
            << c.size.sw << "x" << c.size.sh << " -> " << c.size.dw << "x" << c.size.dh;
    }
}

// Nearest rows go by byte shuffles wherever 16 destination bytes come from
// 16 source bytes (enlarging, not shrinking) and a row has 32 bytes or more.
TEST(KernelChoiceTest, NearestShufflesWhereTheBytesFitAWindow) {
    if (!Runs(KernelSet::Avx2)) {
        GTEST_SKIP() << "avx2 does not run on this processor";
    }
    const struct {
        Size4 size;
        bool shuffled;
    } cases[] = {
        {{300, 200, 600, 400}, true}, {{31, 37, 41, 23}, true},   {{16, 12, 16, 3}, true},
        {{100, 2, 90, 2}, false},     {{300, 200, 150, 100}, false}, {{5, 5, 10, 9}, false},
    };
    for (const auto& c : cases) {
        Picture src(c.size.sw, c.size.sh), dst(c.size.dw, c.size.dh);
        const scale::NearestMethod method(FrameOf(src, dst), KernelSet::Avx2);
        EXPECT_EQ(method.Shuffles().Usable, c.shuffled)
            << c.size.sw << "x" << c.size.sh << " -> " << c.size.dw << "x" << c.size.dh;
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, KernelSetTest,
                         testing::Values(KernelSet::Baseline, KernelSet::Avx2),
                         [](const testing::TestParamInfo<KernelSet>& info) {
                             return std::string(scale::KernelSetName(info.param));
                         });

TEST(KernelChoiceTest, ForcingPlainMakesMethodsPlain) {
    Picture src(5, 5), dst(9, 9);
    scale::ForcePlainKernels(true);
    EXPECT_EQ(scale::BilinearMethod(FrameOf(src, dst)).Kernels(), KernelSet::Plain);
    EXPECT_EQ(scale::CubicMethod(FrameOf(src, dst)).Kernels(), KernelSet::Plain);
    scale::ForcePlainKernels(false);
    // Unforced, the methods are fast unless the environment says VS_SIMD=plain.
    EXPECT_EQ(scale::NearestMethod(FrameOf(src, dst)).Kernels() == KernelSet::Plain,
              core::PlainCodeForced());
}

// A method asked for a set the processor lacks takes the baseline kernels
// instead of running instructions it has not got (x86-64 without AVX2, and
// every other processor).
TEST(KernelChoiceTest, MethodsNeverTakeASetTheProcessorLacks) {
    const KernelSet runnable = core::ProcessorFeatures().avx2 ? KernelSet::Avx2 : KernelSet::Baseline;
    EXPECT_EQ(scale::RunnableKernelSet(KernelSet::Avx2), runnable);
    EXPECT_EQ(scale::RunnableKernelSet(KernelSet::Baseline), KernelSet::Baseline);
    EXPECT_EQ(scale::RunnableKernelSet(KernelSet::Plain), KernelSet::Plain);
    Picture src(40, 30), dst(90, 70);
    EXPECT_EQ(scale::NearestMethod(FrameOf(src, dst), KernelSet::Avx2).Kernels(), runnable);
    EXPECT_EQ(scale::BilinearMethod(FrameOf(src, dst), KernelSet::Avx2).Kernels(), runnable);
    EXPECT_EQ(scale::CubicMethod(FrameOf(src, dst), KernelSet::Avx2).Kernels(), runnable);
}

// Across by multiply-high exactly where every column's own weight
// SrcMaxX * k mod DstMaxX has a multiplier, which the method decides from
// the weights' common step gcd(SrcMaxX, DstMaxX) without visiting the columns.
TEST(KernelChoiceTest, BilinearAcrossByMultiplierIffEveryColumnWeightHasOne) {
    if (!Runs(KernelSet::Avx2)) {
        GTEST_SKIP() << "avx2 does not run on this processor";
    }
    std::mt19937 rng(7005);
    std::vector<std::pair<std::int32_t, std::int32_t>> widths = {
        {3001, 1501}, {3000, 1500}, {2999, 1500}, {1499, 1499 * 2 + 1}, {1, 300},
        {7, 258},     {13, 258},    {514, 258},   {1000, 501},          {1997, 999},
        {2000, 1000}, {101, 1000},  {257, 257 * 4 - 3}};
    for (int n = 0; n < 200; ++n) {
        const std::int32_t dw = std::int32_t(rng() % 1200) + 2;
        widths.push_back({std::int32_t(rng() % std::uint32_t(2 * dw)) + 1, dw});
    }
    for (const auto& [sw, dw] : widths) {
        Picture src(sw, 2), dst(dw, 3);
        const scale::BilinearMethod method(FrameOf(src, dst), KernelSet::Avx2);
        if (!method.Tables().Shuffled) continue;
        const auto columns = scale::WeightMultipliersAvx2(std::uint32_t(dw - 1));
        bool every = columns != nullptr;
        for (std::int64_t k = 0; every && k < dw - 1; ++k) {
            every = columns->Of(std::uint32_t(std::int64_t{sw - 1} * k % (dw - 1))).has_value();
        }
        EXPECT_EQ(method.Tables().AcrossByMultiplier, every) << sw << " -> " << dw;
    }
}

// Through ScaleDIB: the default kernels at 1, 2, 3 and 8 threads against
// the plain code on one thread.
TEST(KernelChoiceTest, ScaleDIBGivesThePlainBytesAtAnyThreadCount) {
    scale::InitPtrs();
    std::mt19937 rng(7003);
    // Across by multiply-high: the 384th (383 columns of weight), and an
    // 8x shrink to 258 pixels that gathers.
    const Size4 targets[] = {{301, 203, 947, 611}, {301, 203, 97, 61},
                             {301, 203, 2411, 1630}, {301, 203, 384, 263},
                             {2065, 160, 258, 19}};
    for (const std::int32_t mode : {0, 2, 3}) {
        for (const Size4& t : targets) {
            scale::ClsDIB src;
            ASSERT_TRUE(src.Create(t.sw, t.sh, 24, false));
            for (std::int32_t n = 0; n < src.DataSize(); ++n) src.DataPtr()[n] = std::uint8_t(rng());
            scale::ClsDIB reference;
            {
                const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
                scale::ForcePlainKernels(true);
                ASSERT_TRUE(scale::ScaleDIB(mode, reference, &src, t.dw, t.dh));
                scale::ForcePlainKernels(false);
            }
            for (const int threads : {1, 2, 3, 8}) {
                const tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                                                std::size_t(threads));
                scale::ClsDIB dest;
                ASSERT_TRUE(scale::ScaleDIB(mode, dest, &src, t.dw, t.dh));
                EXPECT_EQ(0, std::memcmp(dest.DataPtr(), reference.DataPtr(),
                                         std::size_t(reference.DataSize())))
                    << "method " << mode << ", " << t.dw << "x" << t.dh << ", " << threads
                    << " threads";
            }
        }
    }
}

}  // namespace
}  // namespace resample_test
