// ClsDIB's states: making, refusing, clearing and releasing a bitmap, and
// drawing it into another context.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "scale/surface.h"

namespace {

using scale::ClsDIB;

// The state shared by a new surface, one whose first Create was refused, a freed one and one that
// was moved from.
void ExpectEmpty(const ClsDIB& s) {
    EXPECT_EQ(s.DataPtr(), nullptr);
    EXPECT_EQ(s.hDC(), platform::kNullDC);
    EXPECT_EQ(s.Width(), 0);
    EXPECT_EQ(s.Height(), 0);
    EXPECT_EQ(s.ColorBit(), 0);
    EXPECT_EQ(s.DataSize(), 0);
}

// The header that every platform call is given, as a file would hold it.
void ExpectHeader(const ClsDIB& s, std::int32_t w, std::int32_t h, std::int32_t bits) {
    const platform::BITMAPINFOHEADER& hd = s.BmpInfo()->bmiHeader;
    EXPECT_EQ(hd.biSize, 40u);
    EXPECT_EQ(hd.biWidth, w);
    EXPECT_EQ(hd.biHeight, h);
    EXPECT_EQ(hd.biPlanes, 1);
    EXPECT_EQ(hd.biBitCount, bits);
    EXPECT_EQ(hd.biCompression, platform::BI_RGB);
    // The image size in the header counts row padding too: a 5 x 3 surface at 24 bits gives 48,
    // not the 45 bytes of its pixels.
    EXPECT_EQ(hd.biSizeImage, static_cast<std::uint32_t>(s.DataSize()));
    EXPECT_EQ(hd.biXPelsPerMeter, 0);
    EXPECT_EQ(hd.biYPelsPerMeter, 0);
    EXPECT_EQ(hd.biClrUsed, 0u);
    EXPECT_EQ(hd.biClrImportant, 0u);
}

// Copies the whole pixel memory in storage order, bottom line first and with row padding, so a
// comparison also covers bytes that no pixel uses.
std::vector<std::uint8_t> Bytes(const ClsDIB& s) {
    return {s.DataPtr(), s.DataPtr() + s.DataSize()};
}

TEST(ClsDIB, NewSurfaceIsEmpty) {
    ClsDIB s;
    ExpectEmpty(s);
}

// One accepted shape. widthBytes is the expected row length after rounding up to a multiple of 4
// bytes, and colorUsage is what the surface should report for that depth.
struct ShapeCase {
    std::int32_t width, height, bits;
    std::int32_t widthBytes;
    platform::UINT colorUsage;
};

class CreateShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(CreateShape, HoldsTheBitmapItWasAskedFor) {
    const ShapeCase c = GetParam();
    ClsDIB s;
    ASSERT_TRUE(s.Create(c.width, c.height, c.bits, true));
    ASSERT_NE(s.DataPtr(), nullptr);
    EXPECT_NE(s.hDC(), platform::kNullDC);
    EXPECT_EQ(s.Width(), c.width);
    EXPECT_EQ(s.Height(), c.height);
    EXPECT_EQ(s.ColorBit(), c.bits);
    EXPECT_EQ(s.WidthBytes(), c.widthBytes);
    // A row's padding counts towards the size: 545 pixels at 24 bits take 1635 bytes, stored as
    // 1636, so two rows make 3272.
    EXPECT_EQ(s.DataSize(), c.widthBytes * c.height);
    EXPECT_EQ(s.ColorUsage(), c.colorUsage);
    ExpectHeader(s, c.width, c.height, c.bits);
    EXPECT_EQ(Bytes(s), std::vector<std::uint8_t>(s.DataSize(), 0)) << "padding included";
    // The colour table is never filled.
    const auto* table = s.BmpInfo()->bmiColors;
    // The assertion stops at the first entry that is not zero, so a filled table gives one failure
    // instead of up to 256.
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(table[i].rgbBlue | table[i].rgbGreen | table[i].rgbRed | table[i].rgbReserved,
                  0)
            << "entry " << i;
    }
}

// The widths are picked so that rounding matters: 33 one-bit pixels need 33 bits and so take 8
// bytes, and 10 four-bit pixels need 5 bytes and also take 8. Depths up to 8 bits expect palette
// colour usage, the deeper ones RGB usage.
INSTANTIATE_TEST_SUITE_P(Table, CreateShape,
                         testing::Values(ShapeCase{1, 1, 24, 4, platform::DIB_RGB_COLORS},
                                         ShapeCase{5, 3, 24, 16, platform::DIB_RGB_COLORS},
                                         ShapeCase{545, 2, 24, 1636, platform::DIB_RGB_COLORS},
                                         ShapeCase{3, 3, 32, 12, platform::DIB_RGB_COLORS},
                                         ShapeCase{3, 2, 16, 8, platform::DIB_RGB_COLORS},
                                         ShapeCase{7, 2, 8, 8, platform::DIB_PAL_COLORS},
                                         ShapeCase{10, 1, 4, 8, platform::DIB_PAL_COLORS},
                                         ShapeCase{33, 2, 1, 8, platform::DIB_PAL_COLORS}));

TEST(ClsDIB, DefaultsAre32BitsAndCleared) {
    ClsDIB s;
    ASSERT_TRUE(s.Create(3, 2));
    EXPECT_EQ(s.ColorBit(), 32);
    EXPECT_EQ(s.WidthBytes(), 12);
    // The second Create asks for the same shape, so without this fill a surface that kept its old
    // bytes could not be told from one that was cleared.
    std::memset(s.DataPtr(), 0xAB, s.DataSize());
    ASSERT_TRUE(s.Create(3, 2));  // ClsMap omitted: cleared again
    EXPECT_EQ(Bytes(s), std::vector<std::uint8_t>(24, 0));
}

// One shape that Create must turn down; why names the reason in the failure message.
struct RefusedCase {
    std::int32_t width, height, bits;
    const char* why;
};

class CreateRefused : public testing::TestWithParam<RefusedCase> {};

// Create has to check its arguments before it lets go of anything: a refusal must leave the held
// section, context, shape and bytes in place.
TEST_P(CreateRefused, LeavesAHeldBitmapAsItWas) {
    const RefusedCase c = GetParam();
    ClsDIB s;
    ASSERT_TRUE(s.Create(5, 3, 24, false));
    // A pattern that is neither zero nor a usual fill, so clearing the bitmap before refusing
    // would show in the byte comparison below.
    std::memset(s.DataPtr(), 0x5A, s.DataSize());
    const std::uint8_t* data = s.DataPtr();
    const platform::HDC dc = s.hDC();

    EXPECT_FALSE(s.Create(c.width, c.height, c.bits, true)) << c.why;
    EXPECT_EQ(s.DataPtr(), data);
    EXPECT_EQ(s.hDC(), dc);
    EXPECT_EQ(s.Width(), 5);
    EXPECT_EQ(s.Height(), 3);
    EXPECT_EQ(s.ColorBit(), 24);
    EXPECT_EQ(s.WidthBytes(), 16);
    EXPECT_EQ(Bytes(s), std::vector<std::uint8_t>(48, 0x5A));

    // The same refusal with nothing held: no context or size may be left behind from the attempt.
    ClsDIB empty;
    EXPECT_FALSE(empty.Create(c.width, c.height, c.bits, true)) << c.why;
    ExpectEmpty(empty);
}

// The large cases catch arithmetic done in 32 bits. INT32_MAX * 24 wraps to -24, which rounds to a
// stride of 0 and would look harmless. 65536 rows of 262144 bytes make 2^34, which wraps to 0 as
// well. Such sizes must be computed wider and then refused.
INSTANTIATE_TEST_SUITE_P(
    Table, CreateRefused,
    testing::Values(RefusedCase{0, 10, 24, "zero width"}, RefusedCase{10, 0, 24, "zero height"},
                    RefusedCase{10, -1, 24, "negative height"},
                    RefusedCase{INT32_MIN, 10, 24, "most negative width"},
                    RefusedCase{10, 10, 2, "bit count 2"}, RefusedCase{10, 10, 0, "bit count 0"},
                    RefusedCase{10, 10, 64, "bit count 64"},
                    // The stride of 0x20000000 pixels at 32 bits is 2^31.
                    RefusedCase{0x20000000, 1, 32, "stride past 31 bits"},
                    RefusedCase{INT32_MAX, 1, 24, "stride wraps in 32 bits"},
                    // 16 bytes a row, so 2^27 rows make 2^31 bytes.
                    RefusedCase{5, 0x08000000, 24, "DataSize past 31 bits"},
                    RefusedCase{65536, 65536, 32, "DataSize wraps to 0 in 32 bits"}));

TEST(ClsDIB, CreateWithoutClearingKeepsTheSectionsBytes) {
    // The surface itself writes nothing into a section made with ClsMap false
    // (the platform hands out zeroed memory); the shape is as asked.
    ClsDIB s;
    ASSERT_TRUE(s.Create(5, 3, 24, false));
    EXPECT_EQ(s.WidthBytes(), 16);
    EXPECT_EQ(s.DataSize(), 48);
}

TEST(ClsDIB, ClsZeroesEveryByteIncludingPadding) {
    ClsDIB s;
    ASSERT_TRUE(s.Create(5, 3, 24, false));
    // Five 24-bit pixels fill 15 of a row's 16 bytes, so the fill also marks the one padding byte
    // that Cls must reach.
    std::memset(s.DataPtr(), 0xFF, s.DataSize());
    s.Cls();
    EXPECT_EQ(Bytes(s), std::vector<std::uint8_t>(48, 0));
    ClsDIB empty;
    // An empty surface has a null data pointer, so Cls has to cope with that.
    empty.Cls();  // nothing to clear
    ExpectEmpty(empty);
}

// Free is called on a surface that never held anything, on a filled one and on one already freed;
// the outcome is the same empty state.
TEST(ClsDIB, FreeEmptiesAndASecondFreeDoesNothing) {
    ClsDIB s;
    s.Free();
    ExpectEmpty(s);
    ASSERT_TRUE(s.Create(4, 4, 24));
    s.Free();
    ExpectEmpty(s);
    s.Free();
    ExpectEmpty(s);
}

// Liveness is probed with SetStretchBltMode, which returns the previous mode on success and 0 on
// failure. A result of 0 for an old handle therefore shows that its context was deleted.
TEST(ClsDIB, FreeAndRecreateReleaseTheOldContextAndSection) {
    ClsDIB s;
    ASSERT_TRUE(s.Create(4, 4, 24));
    const platform::HDC firstDC = s.hDC();
    ASSERT_TRUE(s.Create(6, 2, 32));
    EXPECT_NE(s.hDC(), firstDC);
    // Handles are never reused, so a released one stays dead.
    EXPECT_EQ(platform::SetStretchBltMode(firstDC, platform::HALFTONE), 0)
        << "the first context is still alive";

    // The handle has to be noted before Free, which resets the one in the surface.
    const platform::HDC secondDC = s.hDC();
    s.Free();
    EXPECT_EQ(platform::SetStretchBltMode(secondDC, platform::HALFTONE), 0);
}

TEST(ClsDIB, AMoveTakesTheBitmapAndReleasesTheOneHeld) {
    ClsDIB from;
    ASSERT_TRUE(from.Create(5, 3, 24));
    const platform::HDC dc = from.hDC();
    const std::uint8_t* data = from.DataPtr();

    // Move construction hands over the same context and memory instead of copying pixels. The
    // source must end up empty, or both destructors would release the same handles.
    ClsDIB moved(std::move(from));
    ExpectEmpty(from);
    EXPECT_EQ(moved.hDC(), dc);
    EXPECT_EQ(moved.DataPtr(), data);
    EXPECT_EQ(moved.Width(), 5);
    EXPECT_EQ(moved.WidthBytes(), 16);

    ClsDIB held;
    ASSERT_TRUE(held.Create(2, 2, 32));
    // Move assignment has one more duty than construction: the target's own bitmap must go. Its
    // context is noted here so that it can be probed afterwards.
    const platform::HDC heldDC = held.hDC();
    held = std::move(moved);
    ExpectEmpty(moved);
    EXPECT_EQ(held.hDC(), dc);
    EXPECT_EQ(held.DataPtr(), data);
    EXPECT_EQ(held.ColorBit(), 24);
    // Handles are never reused, so a released one stays dead.
    EXPECT_EQ(platform::SetStretchBltMode(heldDC, platform::HALFTONE), 0)
        << "the bitmap held before is still alive";
    // The counterpart of the probe above: the context that was moved must still answer, so the
    // zero for the old one means deletion and not a call that fails for live contexts too.
    EXPECT_NE(platform::SetStretchBltMode(dc, platform::HALFTONE), 0);
}

TEST(ClsDIB, DrawingIntoTheContextChangesTheBytes) {
    ClsDIB s;
    ASSERT_TRUE(s.Create(3, 2, 24));
    // WHITENESS sets the destination without using source pixels, so the surface can serve as
    // both. The context and DataPtr must refer to the same memory for the change to show.
    ASSERT_TRUE(platform::StretchBlt(s.hDC(), 0, 0, 3, 2, s.hDC(), 0, 0, 3, 2,
                                     platform::WHITENESS));
    for (std::int32_t r = 0; r < 2; ++r) {
        // Nine bytes are the three pixels of a row; the other 3 bytes of the 12-byte stride are
        // padding and are not checked.
        for (std::int32_t i = 0; i < 9; ++i) {
            EXPECT_EQ(s.DataPtr()[r * s.WidthBytes() + i], 0xFF) << "row " << r << " byte " << i;
        }
    }
}

// A 32-bit picture whose pixel at picture column x, line y (from the top)
// holds blue x, green y, red 0x80; drawn into `dest`, each destination pixel
// tells which source pixel reached it.
class PutToTest : public testing::Test {
protected:
    // Width and height differ, so swapped axes or sizes cannot pass unnoticed.
    static constexpr std::int32_t kW = 8, kH = 6;
    void SetUp() override {
        ASSERT_TRUE(src_.Create(kW, kH, 32));
        for (std::int32_t y = 0; y < kH; ++y) {
            std::uint8_t* row = src_.DataPtr() + (kH - 1 - y) * src_.WidthBytes();
            for (std::int32_t x = 0; x < kW; ++x) {
                row[4 * x] = static_cast<std::uint8_t>(x);
                row[4 * x + 1] = static_cast<std::uint8_t>(y);
                // A constant red that is neither 0 nor 0xEE keeps even source pixel (0, 0) apart
                // from cleared memory and from an unwritten destination.
                row[4 * x + 2] = 0x80;
            }
        }
    }
    // Pixel (x, y from the top) of a 32-bit surface: blue, green, red.
    static std::array<std::uint8_t, 3> At(const ClsDIB& s, std::int32_t x, std::int32_t y) {
        // Only for 32-bit surfaces, as the 4 * x shows. The fourth byte of the pixel is left out
        // of the comparison.
        const std::uint8_t* p = s.DataPtr() + (s.Height() - 1 - y) * s.WidthBytes() + 4 * x;
        return {p[0], p[1], p[2]};
    }
    // A fresh destination filled with 0xEE so an unwritten pixel shows.
    static void MakeDest(ClsDIB& d, std::int32_t w, std::int32_t h) {
        ASSERT_TRUE(d.Create(w, h, 32));
        std::memset(d.DataPtr(), 0xEE, d.DataSize());
    }
    static constexpr std::array<std::uint8_t, 3> kUntouched{0xEE, 0xEE, 0xEE};
    // The colour that SetUp stored for source pixel (x, y), so expectations can be written as
    // source positions.
    static std::array<std::uint8_t, 3> Source(std::int32_t x, std::int32_t y) {
        return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0x80};
    }
    ClsDIB src_;
};

TEST_F(PutToTest, EmptySurfaceDrawsNothing) {
    ClsDIB empty, dest;
    MakeDest(dest, 4, 4);
    EXPECT_FALSE(empty.PutTo(dest.hDC()));
    EXPECT_FALSE(empty.PutToEx(dest.hDC()));
    EXPECT_EQ(At(dest, 0, 0), kUntouched);
}

TEST_F(PutToTest, DefaultsDrawTheWholePictureAtTheOrigin) {
    ClsDIB dest;
    // Two spare columns and lines, so drawing past the picture's own size would overwrite pixels
    // expected to be untouched.
    MakeDest(dest, kW + 2, kH + 2);
    ASSERT_TRUE(src_.PutTo(dest.hDC()));
    for (std::int32_t y = 0; y < kH + 2; ++y) {
        for (std::int32_t x = 0; x < kW + 2; ++x) {
            const auto want = x < kW && y < kH ? Source(x, y) : kUntouched;
            EXPECT_EQ(At(dest, x, y), want) << "at " << x << "," << y;
        }
    }
}

TEST_F(PutToTest, APieceIsCountedFromThePicturesLowerLeftCorner) {
    // 3 x 2 from source position (1, 1) in bottom-up terms: picture columns
    // 1 to 3 and lines kH - 3 to kH - 2 from the top, placed at (4, 5).
    ClsDIB dest;
    MakeDest(dest, 10, 10);
    ASSERT_TRUE(src_.PutTo(dest.hDC(), 4, 5, 3, 2, 1, 1));
    for (std::int32_t y = 0; y < 10; ++y) {
        for (std::int32_t x = 0; x < 10; ++x) {
            const bool inside = x >= 4 && x < 7 && y >= 5 && y < 7;
            const auto want = inside ? Source(x - 4 + 1, kH - 3 + (y - 5)) : kUntouched;
            EXPECT_EQ(At(dest, x, y), want) << "at " << x << "," << y;
        }
    }
}

TEST_F(PutToTest, ZeroSizeIsPassedOnNotTakenAsTheOwnSize) {
    ClsDIB dest;
    MakeDest(dest, kW, kH);
    // Only the width is zero. If zero were read as the own size, the whole picture would be drawn
    // and pixel (0, 0) would change; the return value is not part of the check.
    src_.PutTo(dest.hDC(), 0, 0, 0, ClsDIB::kOwnSize);
    EXPECT_EQ(At(dest, 0, 0), kUntouched);
}

TEST_F(PutToTest, PutToExStretchesByTheDestinationsMode) {
    // Doubled with the nearest-pixel mode: each source pixel becomes 2 x 2.
    ClsDIB dest;
    MakeDest(dest, 2 * kW, 2 * kH);
    // The mode is set on the destination because that is the context StretchBlt consults. PutToEx
    // must leave it alone, or halftone averaging could blend neighbouring pixels.
    platform::SetStretchBltMode(dest.hDC(), platform::COLORONCOLOR);
    ASSERT_TRUE(src_.PutToEx(dest.hDC(), 0, 0, 2 * kW, 2 * kH));
    for (std::int32_t y = 0; y < 2 * kH; ++y) {
        for (std::int32_t x = 0; x < 2 * kW; ++x) {
            // Integer division undoes the doubling: destination (5, 3) comes from source (2, 1).
            EXPECT_EQ(At(dest, x, y), Source(x / 2, y / 2)) << "at " << x << "," << y;
        }
    }
}

TEST_F(PutToTest, PutToExPassesTheRasterOperation) {
    ClsDIB dest;
    MakeDest(dest, kW, kH);
    // BLACKNESS ignores the source, so black at (3, 3), where a plain copy would leave blue 3,
    // green 3 and red 0x80, shows that the operation code got through.
    ASSERT_TRUE(src_.PutToEx(dest.hDC(), 0, 0, ClsDIB::kOwnSize, ClsDIB::kOwnSize, 0, 0,
                             ClsDIB::kOwnSize, ClsDIB::kOwnSize, platform::BLACKNESS));
    EXPECT_EQ(At(dest, 3, 3), (std::array<std::uint8_t, 3>{0, 0, 0}));
}

}  // namespace
