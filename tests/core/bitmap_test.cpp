// The core bitmap: sizes checked before anything is allocated, rows padded
// to four bytes, zeroed when asked, views that reach the rows they name, and
// bytes that go back to their source exactly once.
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

TEST(BitmapTest, RefusesBadSizesBeforeAllocating) {
    static int acquired = 0;
    const core::MemorySource counting{[](std::size_t, bool) -> void* {
                                          ++acquired;
                                          return nullptr;
                                      },
                                      [](void*, std::size_t) {}};
    using C = Bitmap::Contents;
    EXPECT_FALSE(Bitmap::Make(0, 5, PixelFormat::Bgr24, C::Unset, INT32_MAX, counting));
    EXPECT_FALSE(Bitmap::Make(5, 0, PixelFormat::Bgr24, C::Unset, INT32_MAX, counting));
    EXPECT_FALSE(Bitmap::Make(-1, 5, PixelFormat::Bgr24, C::Unset, INT32_MAX, counting));
    EXPECT_FALSE(Bitmap::Make(INT32_MAX, INT32_MAX, PixelFormat::Bgrx32, C::Unset,
                              INT64_MAX, counting));  // a row past 2^31 bytes
    EXPECT_FALSE(Bitmap::Make(100, 100, PixelFormat::Bgr24, C::Unset, 29999, counting));
    EXPECT_EQ(acquired, 0);
    // A source that has no memory is a refusal, not a crash.
    EXPECT_FALSE(Bitmap::Make(100, 100, PixelFormat::Bgr24, C::Unset, 30000, counting));
    EXPECT_EQ(acquired, 1);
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
    static int released = 0;
    const core::MemorySource counted{
        [](std::size_t bytes, bool zeroed) { return core::HeapMemory().acquire(bytes, zeroed); },
        [](void* memory, std::size_t bytes) {
            ++released;
            core::HeapMemory().release(memory, bytes);
        }};
    {
        auto made = Bitmap::Make(8, 8, PixelFormat::Bgrx32, Bitmap::Contents::Unset, INT32_MAX,
                                 counted);
        ASSERT_TRUE(made.has_value());
        Bitmap moved = std::move(*made);
        EXPECT_TRUE(made->Empty());
        Bitmap assigned;
        assigned = std::move(moved);
        EXPECT_EQ(assigned.Width(), 8);
        EXPECT_EQ(released, 0);
    }
    EXPECT_EQ(released, 1);
}

}  // namespace
