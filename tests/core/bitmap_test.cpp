// The core bitmap: sizes checked before anything is allocated, rows padded
// to four bytes, zeroed when asked (also over reused pages), views that
// reach the rows they name, and pages that go back exactly once.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/bitmap.h"

namespace {

using core::Bitmap;
using core::PixelFormat;

TEST(BitmapTest, RowsArePaddedToFourBytes) {
    struct Case {
        std::int32_t width;
        PixelFormat format;
        std::int64_t stride;
    };
    for (const Case c : {Case{1, PixelFormat::Bgr24, 4}, Case{2, PixelFormat::Bgr24, 8},
                         Case{3, PixelFormat::Bgr24, 12}, Case{545, PixelFormat::Bgr24, 1636},
                         Case{1, PixelFormat::Bgrx32, 4}, Case{545, PixelFormat::Bgrx32, 2180}}) {
        const auto bitmap = Bitmap::Make(c.width, 3, c.format, Bitmap::Contents::Zeroed);
        ASSERT_TRUE(bitmap.has_value()) << c.width;
        EXPECT_EQ(bitmap->Stride(), c.stride) << c.width;
        EXPECT_EQ(bitmap->SizeBytes(), std::size_t(3 * c.stride)) << c.width;
    }
}

TEST(BitmapTest, RefusesBadSizesAndMissingMemory) {
    using C = Bitmap::Contents;
    EXPECT_FALSE(Bitmap::Make(0, 5, PixelFormat::Bgr24, C::Unset));
    EXPECT_FALSE(Bitmap::Make(5, 0, PixelFormat::Bgr24, C::Unset));
    EXPECT_FALSE(Bitmap::Make(-1, 5, PixelFormat::Bgr24, C::Unset));
    // A row past 2^31 bytes, and a size past the caller's bound: refused
    // before anything is asked of the memory.
    EXPECT_FALSE(Bitmap::Make(INT32_MAX, INT32_MAX, PixelFormat::Bgrx32, C::Unset, INT64_MAX));
    EXPECT_FALSE(Bitmap::Make(100, 100, PixelFormat::Bgr24, C::Unset, 29999));
    // Memory that cannot be had is a refusal, not a crash.
    core::LimitPixelMemory(29999);
    EXPECT_FALSE(Bitmap::Make(100, 100, PixelFormat::Bgr24, C::Unset));
    core::LimitPixelMemory(SIZE_MAX);
    EXPECT_TRUE(Bitmap::Make(100, 100, PixelFormat::Bgr24, C::Unset));
    // Memory that runs out after two more bitmaps, small or large: the
    // third is refused, and so is every one after it until the count goes.
    core::LimitPixelMemoryGrants(2);
    EXPECT_TRUE(Bitmap::Make(3000, 1000, PixelFormat::Bgr24, C::Unset));
    EXPECT_TRUE(Bitmap::Make(10, 10, PixelFormat::Bgr24, C::Zeroed));
    EXPECT_FALSE(Bitmap::Make(10, 10, PixelFormat::Bgr24, C::Zeroed));
    EXPECT_FALSE(Bitmap::Make(1, 1, PixelFormat::Bgr24, C::Unset));
    core::LimitPixelMemoryGrants(SIZE_MAX);
    EXPECT_TRUE(Bitmap::Make(1, 1, PixelFormat::Bgr24, C::Unset));
}

TEST(BitmapTest, ZeroedMeansEveryByte) {
    // Dirty the heap first so that a missing clear shows.
    for (int i = 0; i < 8; ++i) {
        std::vector<unsigned char> dirt(3 * 1024 * 1024, 0xA5);
        asm volatile("" : : "r"(dirt.data()) : "memory");
    }
    const auto bitmap = Bitmap::Make(1023, 1024, PixelFormat::Bgr24, Bitmap::Contents::Zeroed);
    ASSERT_TRUE(bitmap.has_value());
    const std::vector<unsigned char> zeros(bitmap->SizeBytes(), 0);
    EXPECT_EQ(std::memcmp(bitmap->Bits(), zeros.data(), zeros.size()), 0);
}

TEST(BitmapTest, ViewsReachTheRowsTheyName) {
    auto bitmap = Bitmap::Make(3, 4, PixelFormat::Bgr24, Bitmap::Contents::Zeroed);
    ASSERT_TRUE(bitmap.has_value());
    const core::View all = bitmap->Pixels();
    for (std::int32_t y = 0; y < 4; ++y) all.Row(y)[0] = std::uint8_t(10 + y);
    EXPECT_EQ(all.PixelBytes(), 9);

    const core::View middle = all.Rows(1, 3);
    EXPECT_EQ(middle.height, 2);
    EXPECT_EQ(middle.Row(0)[0], 11);
    EXPECT_EQ(middle.Row(1)[0], 12);

    const core::ConstView flipped = all.Flipped();
    EXPECT_EQ(flipped.stride, -12);
    for (std::int32_t y = 0; y < 4; ++y) EXPECT_EQ(flipped.Row(y)[0], 13 - y);
}

TEST(BitmapTest, BytesGoBackOnceWhenMovedAndDestroyed) {
    // A large bitmap's pages are kept when it goes and taken over by the
    // next of its size; the sanitizer build catches a second release.
    core::DropKeptPixelMemory();
    std::uint8_t* first_bits = nullptr;
    {
        auto made = Bitmap::Make(2048, 1024, PixelFormat::Bgrx32, Bitmap::Contents::Unset);
        ASSERT_TRUE(made.has_value());
        first_bits = made->Bits();
        Bitmap moved = std::move(*made);
        EXPECT_TRUE(made->Empty());
        Bitmap assigned;
        assigned = std::move(moved);
        EXPECT_TRUE(moved.Empty());
        EXPECT_EQ(assigned.Width(), 2048);
        EXPECT_EQ(assigned.Bits(), first_bits);
    }
    const auto again = Bitmap::Make(2048, 1024, PixelFormat::Bgrx32, Bitmap::Contents::Zeroed);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->Bits(), first_bits);
    EXPECT_EQ(again->Bits()[12345], 0);
}

}  // namespace
