// Pixel conversions between depths, and the calls that draw caller-owned
// bits or read a bitmap back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdi_test_support.h"

namespace platform {
namespace {

using testing_support::Header;
using testing_support::InfoBlock;
using testing_support::Section;

// Draws tiny pictures through the GDI calls and compares the resulting bytes. Conversions between
// depths come first: ReadFormat and WriteFormat share FormatCase and BlockFor, one drawing from
// the format under test and the other into it. The placement tests then use pictures whose pixels
// carry their own coordinates, so a shifted, flipped or clipped line shows up in the values. The
// last test goes the other way and reads a bitmap back into a buffer.
struct Bgr {
    int b, g, r;
};

struct FormatCase {
    const char* name;
    WORD bits;
    DWORD compression;
    std::vector<DWORD> masks;      // BI_BITFIELDS
    std::vector<RGBQUAD> table;    // 8 bits or fewer
    std::vector<BYTE> raw;         // the first bytes of the 1-pixel row
    // For WriteFormat this is the colour drawn, which need not survive the trip: in rgb555, {4, 5,
    // 250} is stored as the levels 0, 1 and 30.
    Bgr colour;                    // what the raw bytes read as
};

// Builds the one-row header for a case, with the masks or the colour table placed right behind it,
// where both kinds of data share the same space.
InfoBlock BlockFor(const FormatCase& c, LONG width) {
    InfoBlock info = Header(width, 1, c.bits, c.compression);
    // Three DWORDs, in the order red, green, blue; a case that gives masks must give all three.
    if (!c.masks.empty()) std::memcpy(info.colors, c.masks.data(), 12);
    if (!c.table.empty()) {
        std::memcpy(info.colors, c.table.data(), c.table.size() * sizeof(RGBQUAD));
        // With biClrUsed at 0 the table would count as full, 256 entries at 8 bits, though only
        // the given ones are filled in.
        info.header.biClrUsed = static_cast<DWORD>(c.table.size());
    }
    return info;
}

class ReadFormat : public testing::TestWithParam<FormatCase> {};

// The raw pixel of each format, drawn 1:1 into a 24-bit bitmap.
TEST_P(ReadFormat, WidensToBgr) {
    const FormatCase& c = GetParam();
    Section src(BlockFor(c, 1));
    ASSERT_TRUE(src.ok());
    std::memcpy(src.bits(), c.raw.data(), c.raw.size());
    Section dst(1, 1, 24);
    SetStretchBltMode(dst.dc(), HALFTONE);
    ASSERT_EQ(StretchBlt(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 1, 1, SRCCOPY), TRUE);
    EXPECT_EQ(dst.bits()[0], c.colour.b);
    EXPECT_EQ(dst.bits()[1], c.colour.g);
    EXPECT_EQ(dst.bits()[2], c.colour.r);
}

// Masks for red, green and blue, in that order.
const std::vector<DWORD> k565 = {0xF800, 0x07E0, 0x001F};
const std::vector<DWORD> k101010 = {0x3FF00000, 0x000FFC00, 0x000003FF};
// An RGBQUAD is stored blue first, so entry 2 is a blue and entry 3 a red.
const std::vector<RGBQUAD> kTable = {{0, 0, 0, 0}, {10, 10, 10, 0}, {200, 0, 0, 0}, {0, 0, 250, 0}};
const std::vector<RGBQUAD> kMono = {{0, 0, 0, 0}, {255, 255, 255, 0}};

// The raw bytes are little-endian: 0x1C, 0x0F is the word 0x0F1C, with red 3, green 24 and blue
// 28. 28 * 255 / 31 = 230.3 gives 230. Below 8 bits the leftmost pixel sits in the highest bits,
// so 0x31 at 4 bits reads as entry 3.
INSTANTIATE_TEST_SUITE_P(
    Depths, ReadFormat,
    testing::Values(
        // 5-bit 28, 24, 3: where v << 3 | v >> 2 would give 231, 198, 24.
        FormatCase{"rgb555", 16, BI_RGB, {}, {}, {0x1C, 0x0F}, {230, 197, 25}},
        FormatCase{"rgb565", 16, BI_BITFIELDS, k565, {}, {0x20, 0xF8}, {0, 4, 255}},
        FormatCase{"bgrx", 32, BI_RGB, {}, {}, {1, 2, 3, 99}, {1, 2, 3}},
        FormatCase{"rgb101010", 32, BI_BITFIELDS, k101010, {}, {0x01, 0xFC, 0x0F, 0x20},
                   {0, 255, 128}},
        FormatCase{"index8", 8, BI_RGB, {}, kTable, {2}, {200, 0, 0}},
        FormatCase{"index4", 4, BI_RGB, {}, kTable, {0x31}, {0, 0, 250}},
        FormatCase{"index1", 1, BI_RGB, {}, kMono, {0x80}, {255, 255, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

class WriteFormat : public testing::TestWithParam<FormatCase> {};

// A 24-bit colour drawn 1:1 into each format gives the raw bytes.
TEST_P(WriteFormat, NarrowsToNearest) {
    const FormatCase& c = GetParam();
    Section src(1, 1, 24);
    src.bits()[0] = BYTE(c.colour.b);
    src.bits()[1] = BYTE(c.colour.g);
    src.bits()[2] = BYTE(c.colour.r);
    Section dst(BlockFor(c, 1));
    ASSERT_TRUE(dst.ok());
    // A known pattern shows which bits the draw leaves alone. In the 4-bit case 0xEE becomes 0x1E:
    // the pixel's half turns to entry 1 and the other half stays. The fourth byte of bgrx, in
    // contrast, must be written as 0.
    std::memset(dst.bits(), 0xEE, dst.size());
    SetStretchBltMode(dst.dc(), HALFTONE);
    ASSERT_EQ(StretchBlt(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 1, 1, SRCCOPY), TRUE);
    for (std::size_t i = 0; i < c.raw.size(); ++i) EXPECT_EQ(dst.bits()[i], c.raw[i]) << i;
}

// Indexed formats take the nearest table colour: {190, 5, 5} is closest to {200, 0, 0}, entry 2,
// and a grey of 100 is nearer to black than to white.
INSTANTIATE_TEST_SUITE_P(
    Depths, WriteFormat,
    testing::Values(
        // 4 * 31 / 255 = 0.49 -> 0; 5 -> 0.61 -> 1; 250 -> 30.4 -> 30.
        FormatCase{"rgb555", 16, BI_RGB, {}, {}, {0x20, 0x78}, {4, 5, 250}},
        FormatCase{"rgb565", 16, BI_BITFIELDS, k565, {}, {0x20, 0xF0}, {4, 5, 250}},
        FormatCase{"bgrx", 32, BI_RGB, {}, {}, {1, 2, 3, 0}, {1, 2, 3}},
        // 128 * 1023 / 255 = 513.5 -> 514 (which reads back as 128).
        FormatCase{"rgb101010", 32, BI_BITFIELDS, k101010, {}, {0x00, 0xFC, 0x2F, 0x20},
                   {0, 255, 128}},
        FormatCase{"index8", 8, BI_RGB, {}, kTable, {2}, {190, 5, 5}},
        // The other three pixels of the byte are kept.
        FormatCase{"index4", 4, BI_RGB, {}, kTable, {0x1E}, {9, 9, 9}},
        FormatCase{"index1_dark", 1, BI_RGB, {}, kMono, {0x6E}, {100, 100, 100}},
        FormatCase{"index1_light", 1, BI_RGB, {}, kMono, {0xEE}, {200, 200, 200}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every 5-bit value read back, against the rounded division.
TEST(PixelConversion, AllFiveBitValuesWidenExactly) {
    Section src(32, 1, 16), dst(32, 1, 24);
    for (int v = 0; v < 32; ++v) {
        // The same level in the three 5-bit fields, so one pixel tests blue, green and red; the
        // top bit stays 0.
        const int word = v << 10 | v << 5 | v;
        src.bits()[2 * v] = BYTE(word);
        src.bits()[2 * v + 1] = BYTE(word >> 8);
    }
    StretchBlt(dst.dc(), 0, 0, 32, 1, src.dc(), 0, 0, 32, 1, SRCCOPY);
    for (int v = 0; v < 32; ++v) {
        // v * 255 / 31 rounded to nearest in integers, by doubling and adding half the divisor: v
        // = 3 gives (1530 + 31) / 62 = 25. A tie cannot occur because 31 is odd.
        const int want = (v * 255 * 2 + 31) / 62;
        for (int c = 0; c < 3; ++c) ASSERT_EQ(dst.bits()[3 * v + c], want) << v;
    }
}

// A 4 x 3 picture whose pixel (x, y), y counted from the bottom, is
// (x, y, 7) as blue, green, red.
std::vector<BYTE> NumberedBottomUp(int w, int h, int stride) {
    std::vector<BYTE> bits(std::size_t(stride) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* p = &bits[std::size_t(y) * stride + 3 * x];
            p[0] = BYTE(x);
            p[1] = BYTE(y);
            p[2] = 7;
        }
    return bits;
}

TEST(SetDIBitsToDevice, PlacesThePieceUpright) {
    InfoBlock info = Header(4, 3, 24);
    const std::vector<BYTE> bits = NumberedBottomUp(4, 3, 12);
    Section dst(10, 10, 24);
    // The 2 x 2 piece whose lower-left corner is (1, 0) lands at (5, 6).
    ASSERT_EQ(SetDIBitsToDevice(dst.dc(), 5, 6, 2, 2, 1, 0, 0, 3, bits.data(), info.get(),
                                DIB_RGB_COLORS), 3);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const BYTE* p = dst.Pixel(x, y);
            const bool inside = x >= 5 && x < 7 && y >= 6 && y < 8;
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            // Red is 7 in the whole source, so red 0 marks a pixel that was not drawn. Blue and
            // green cannot tell, as they are 0 in parts of the picture. This relies on a new
            // Section starting out black.
            if (!inside) {
                ASSERT_EQ(p[2], 0);
                continue;
            }
            EXPECT_EQ(p[0], 1 + (x - 5));  // source x
            EXPECT_EQ(p[1], 1 - (y - 6));  // source row from the bottom: top of piece is row 1
            EXPECT_EQ(p[2], 7);
        }
}

TEST(SetDIBitsToDevice, WholePictureAtOriginAndClipped) {
    InfoBlock info = Header(4, 3, 24);
    const std::vector<BYTE> bits = NumberedBottomUp(4, 3, 12);
    Section dst(3, 2, 24);
    // The target lacks the last column and the bottom line. The result is still 3, the scan lines
    // taken from the source, not the 2 that fit.
    ASSERT_EQ(SetDIBitsToDevice(dst.dc(), 0, 0, 4, 3, 0, 0, 0, 3, bits.data(), info.get(),
                                DIB_RGB_COLORS), 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(dst.Pixel(x, y)[0], x);
            EXPECT_EQ(dst.Pixel(x, y)[1], 2 - y);  // the top line is bottom-up row 2
        }
}

TEST(SetDIBitsToDevice, BandOfScanLinesAndTopDownBits) {
    // Only scan lines 1 and 2 (from the bottom) are given: bottom line stays.
    InfoBlock info = Header(4, 3, 24);
    const std::vector<BYTE> all = NumberedBottomUp(4, 3, 12);
    const std::vector<BYTE> band(all.begin() + 12, all.end());
    Section dst(4, 3, 24);
    ASSERT_EQ(SetDIBitsToDevice(dst.dc(), 0, 0, 4, 3, 0, 0, 1, 5, band.data(), info.get(),
                                DIB_RGB_COLORS), 2);
    EXPECT_EQ(dst.Pixel(3, 0)[1], 2);
    EXPECT_EQ(dst.Pixel(3, 1)[1], 1);
    EXPECT_EQ(dst.Pixel(3, 2)[2], 0);  // not drawn

    // The same picture stored top-down draws the same.
    InfoBlock top = Header(4, -3, 24);
    std::vector<BYTE> flipped(36);
    for (int r = 0; r < 3; ++r) std::memcpy(&flipped[12 * r], &all[12 * (2 - r)], 12);
    Section again(4, 3, 24);
    ASSERT_EQ(SetDIBitsToDevice(again.dc(), 0, 0, 4, 3, 0, 0, 0, 3, flipped.data(), top.get(),
                                DIB_RGB_COLORS), 3);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(again.Pixel(2, y)[1], 2 - y);

    EXPECT_EQ(SetDIBitsToDevice(dst.dc(), 0, 0, 4, 3, 0, 0, 3, 1, all.data(), info.get(),
                                DIB_RGB_COLORS), 0);
    EXPECT_EQ(SetDIBitsToDevice(dst.dc(), 0, 0, 4, 3, 0, 0, 0, 3, nullptr, info.get(),
                                DIB_RGB_COLORS), 0);
}

TEST(StretchDIBits, DoublesThePicture) {
    InfoBlock info = Header(4, 3, 24);
    const std::vector<BYTE> bits = NumberedBottomUp(4, 3, 12);
    // At exactly twice the size a target pixel lies within one source pixel, so averaging and
    // plain picking must agree.
    for (const int mode : {BLACKONWHITE, HALFTONE}) {
        Section dst(8, 6, 24);
        SetStretchBltMode(dst.dc(), mode);
        // The result counts source scan lines, 3, not the 6 lines drawn.
        ASSERT_EQ(StretchDIBits(dst.dc(), 0, 0, 8, 6, 0, 0, 4, 3, bits.data(), info.get(),
                                DIB_RGB_COLORS, SRCCOPY), 3);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                ASSERT_EQ(dst.Pixel(x, y)[0], x / 2) << mode;
                ASSERT_EQ(dst.Pixel(x, y)[1], 2 - y / 2) << mode;
            }
    }
    Section dst(8, 6, 24);
    // A negative width and a raster operation other than SRCCOPY are both refused with 0.
    EXPECT_EQ(StretchDIBits(dst.dc(), 0, 0, -8, 6, 0, 0, 4, 3, bits.data(), info.get(),
                            DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(dst.dc(), 0, 0, 8, 6, 0, 0, 4, 3, bits.data(), info.get(),
                            DIB_RGB_COLORS, 0x00660046), 0);
}

TEST(GetDIBits, RowsBottomUpOrTopDown) {
    Section src(3, 2, 24);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            BYTE* p = src.Pixel(x, y);
            p[0] = BYTE(x); p[1] = BYTE(y); p[2] = 9;
        }
    const HDC dc = CreateCompatibleDC(kNullDC);
    for (const LONG height : {2, -2}) {
        InfoBlock want = Header(3, height, 32);
        // Two rows of three 4-byte pixels. The 0xAA filling proves that the unused fourth byte is
        // written as 0 rather than skipped.
        std::vector<BYTE> out(24, 0xAA);
        ASSERT_EQ(GetDIBits(dc, src.bitmap(), 0, 2, out.data(), want.get(), DIB_RGB_COLORS), 2);
        for (int row = 0; row < 2; ++row) {
            const int y = height > 0 ? 1 - row : row;  // bottom line first for positive heights
            for (int x = 0; x < 3; ++x) {
                const BYTE* p = &out[row * 12 + 4 * x];
                EXPECT_EQ(p[0], x);
                EXPECT_EQ(p[1], y) << height;
                EXPECT_EQ(p[2], 9);
                EXPECT_EQ(p[3], 0);
            }
        }
    }
    // 24 bits out, with zero padding; a start line and a count past the end.
    InfoBlock want24 = Header(3, 2, 24);
    std::vector<BYTE> out(24, 0xAA);
    ASSERT_EQ(GetDIBits(dc, src.bitmap(), 1, 9, out.data(), want24.get(), DIB_RGB_COLORS), 1);
    // Nine bytes of pixels and three of padding, which must be cleared too.
    const BYTE top_line[12] = {0, 0, 9, 1, 0, 9, 2, 0, 9, 0, 0, 0};
    EXPECT_EQ(std::memcmp(out.data(), top_line, 12), 0);
    // The byte after the one copied line is untouched.
    EXPECT_EQ(out[12], 0xAA);

    // No buffer: the header is filled in.
    InfoBlock ask = Header(0, 0, 0);
    ASSERT_EQ(GetDIBits(dc, src.bitmap(), 0, 2, nullptr, ask.get(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(ask.header.biWidth, 3);
    EXPECT_EQ(ask.header.biHeight, 2);
    EXPECT_EQ(ask.header.biBitCount, 24);
    EXPECT_EQ(ask.header.biSizeImage, 24u);

    // The width must match the bitmap's, and 16 bits is not a depth this call delivers; both
    // return 0.
    InfoBlock wrong_width = Header(4, 2, 32);
    EXPECT_EQ(GetDIBits(dc, src.bitmap(), 0, 2, out.data(), wrong_width.get(), DIB_RGB_COLORS), 0);
    InfoBlock sixteen = Header(3, 2, 16);
    EXPECT_EQ(GetDIBits(dc, src.bitmap(), 0, 2, out.data(), sixteen.get(), DIB_RGB_COLORS), 0);
    DeleteDC(dc);
}

}  // namespace
}  // namespace platform
