// Any run of destination rows computed on its own gives the bytes of one
// pass over all rows. The two outputs start from different sentinels in
// their pixels (and the same one in their padding), so an unwritten byte
// shows as a difference.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "picture.h"

namespace resample_test {
namespace {

Picture Sentinel(std::int32_t w, std::int32_t h, std::uint8_t pixels) {
    Picture p(w, h, pixels);
    p.FillPadding(0xC3);
    return p;
}

template <class Method>
void ExpectBandsMatchOnePass(const Picture& src, std::int32_t w, std::int32_t h, std::mt19937& rng) {
    Picture whole = Sentinel(w, h, 0x11);
    Picture banded = Sentinel(w, h, 0xEE);
    RunOnePass<Method>(src, whole);

    // Random cuts, bands of one row among them, filled out of order.
    std::vector<std::int32_t> cuts = {0, h};
    std::uniform_int_distribution<std::int32_t> cut(1, h - 1);
    for (int n = 0; n < 4; ++n) cuts.push_back(cut(rng));
    cuts.push_back(1);
    std::sort(cuts.begin(), cuts.end());
    const Method method(FrameOf(src, banded));
    for (std::size_t n = cuts.size() - 1; n-- > 0;) {
        method.FillRows(cuts[n], cuts[n + 1]);
    }
    EXPECT_EQ(banded.bytes, whole.bytes);
}

TEST(BandTest, BandsGiveTheBytesOfOnePass) {
    std::mt19937 rng(99);
    const struct { std::int32_t sw, sh, dw, dh; } cases[] = {
        {7, 5, 19, 23},   // enlarge: repeated source rows across cuts
        {40, 31, 9, 11},  // shrink
        {1, 6, 5, 17},    // one pixel wide
        {9, 1, 4, 13},    // one pixel high
        {13, 13, 26, 2},  // two rows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        const Picture src = RandomPicture(c.sw, c.sh, rng);
        ExpectBandsMatchOnePass<scale::NearestMethod>(src, c.dw, c.dh, rng);
        ExpectBandsMatchOnePass<scale::BilinearMethod>(src, c.dw, c.dh, rng);
        ExpectBandsMatchOnePass<scale::CubicMethod>(src, c.dw, c.dh, rng);
    }
}

}  // namespace
}  // namespace resample_test
