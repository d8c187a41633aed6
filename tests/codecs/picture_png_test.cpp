// PNG through the picture decoder: lossless, so every pixel is compared.

#include <gtest/gtest.h>

#include <sstream>

#include <zlib.h>

#include "picture_test_support.h"

namespace {

using namespace picture_test;
using platform::DecodeError;
using platform::PictureType;

// Expected picture as rows of "r g b" triples, top row first.
using Expected = std::vector<std::vector<Rgb>>;

::testing::AssertionResult SamePixels(const Pixels& got, const Expected& want) {
    // Sizes are compared first because the loops below index `want` with the dimensions of `got`.
    // `want` needs at least one row, and its first row sets the width for the rest. A failed
    // ReadBack arrives as 0 x 0 and stops here.
    if (got.height != int(want.size()) || got.width != int(want[0].size()))
        return ::testing::AssertionFailure() << "size " << got.width << " x " << got.height;
    // Every pixel goes into the grid even after a mismatch, so a failure prints the whole picture.
    std::ostringstream grid;
    bool same = true;
    for (int y = 0; y < got.height; ++y) {
        for (int x = 0; x < got.width; ++x) {
            Rgb g = got.RgbAt(x, y), w = want[y][x];
            if (g.r != w.r || g.g != w.g || g.b != w.b || got.At(x, y)[3] != 255) same = false;
            grid << '(' << int(g.r) << ',' << int(g.g) << ',' << int(g.b) << ','
                 << int(got.At(x, y)[3]) << ") ";
        }
        grid << '\n';
    }
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixels (r,g,b,a):\n" << grid.str();
}

// Alpha is composited over black: c' = (c * a + 127) / 255, then opaque.
TEST(PicturePng, AlphaIsCompositedOverBlack) {
    PngSpec desc;
    desc.width = 3;
    // One row of three RGBA pixels at alpha 128, 0 and 255. For the first, 200 * 128 + 127 =
    // 25727, and 25727 / 255 gives 100; green and blue become 50 and 25.
    desc.rows = {{200, 100, 50, 128, 255, 255, 255, 0, 10, 20, 30, 255}};
    auto result = Decode(EncodePng(desc));
    // ASSERT rather than EXPECT, since the lines after it dereference the picture.
    ASSERT_EQ(result.error, DecodeError::None) << result.detail;
    EXPECT_EQ(result.picture->Type(), PictureType::Bitmap);
    EXPECT_TRUE(SamePixels(ReadBack(*result.picture),
                           {{{(200 * 128 + 127) / 255, (100 * 128 + 127) / 255, (50 * 128 + 127) / 255}, {0, 0, 0}, {10, 20, 30}}}));
}

TEST(PicturePng, EveryColourTypeComesOutAsRgb) {
    struct Case {
        const char* name;
        PngSpec desc;
        Expected want;
    };
    // Index 1 is blended like any translucent pixel: (128 * 51 + 127) / 255 = 26.
    PngSpec palette;
    palette.width = 3;
    palette.color_type = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{255, 0, 0}, {0, 128, 0}, {1, 2, 3}};
    palette.trns_alpha = {255, 51};  // index 1 at alpha 51, index 2 opaque
    palette.rows = {{0, 1, 2}};

    PngSpec grey1;
    grey1.width = 9;
    grey1.color_type = PNG_COLOR_TYPE_GRAY;
    grey1.bit_depth = 1;
    // Pixels are packed from the high bit down, so the ninth is the top bit of the second byte and
    // the other seven bits are padding.
    grey1.rows = {{0b10100000, 0b10000000}};

    PngSpec rgb16;
    rgb16.width = 1;
    rgb16.color_type = PNG_COLOR_TYPE_RGB;
    rgb16.bit_depth = 16;
    // The last sample tells rounding from cutting: 129 * 255 / 65535 is about 0.502, which rounds
    // to 1, while keeping only the high byte would give 0.
    rgb16.rows = {{0xFF, 0xFF, 0x80, 0x7F, 0x00, 0x81}};  // 65535, 32895, 129

    PngSpec grey_alpha;
    grey_alpha.width = 2;
    grey_alpha.color_type = PNG_COLOR_TYPE_GRAY_ALPHA;
    // Both pixels have grey 100, so only the alpha can turn the second one black.
    grey_alpha.rows = {{100, 255, 100, 0}};

    const Rgb W{255, 255, 255}, K{0, 0, 0};
    const Case cases[] = {
        {"palette with tRNS", palette, {{{255, 0, 0}, {0, (128 * 51 + 127) / 255, 0}, {1, 2, 3}}}},
        {"grey 1 bit", grey1, {{W, K, W, K, K, K, K, K, W}}},
        // 16 bits are scaled to 8 with rounding: v * 255 / 65535.
        {"RGB 16 bits", rgb16, {{{255, 128, 1}}}},
        {"grey with alpha", grey_alpha, {{{100, 100, 100}, K}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = Decode(EncodePng(c.desc));
        ASSERT_EQ(result.error, DecodeError::None) << result.detail;
        EXPECT_TRUE(SamePixels(ReadBack(*result.picture), c.want));
    }
}

// Red follows the column and green the row, so a misplaced pixel shows. Values wrap at 256, from x
// = 13 and y = 9 on; an 11 x 9 picture stays below that, and the larger ones are not compared by
// pixel.
PngSpec Gradient(int width, int height, bool interlaced) {
    PngSpec desc;
    desc.width = width;
    desc.height = height;
    desc.color_type = PNG_COLOR_TYPE_RGB;
    desc.interlaced = interlaced;
    for (int y = 0; y < height; ++y) {
        Bytes row;
        for (int x = 0; x < width; ++x) row.insert(row.end(), {std::uint8_t(x * 20), std::uint8_t(y * 30), std::uint8_t(x ^ y)});
        desc.rows.push_back(row);
    }
    return desc;
}

TEST(PicturePng, InterlacedEqualsPlain) {
    // 11 x 9: no Adam7 pass is empty and none fills its last block.
    auto plain = Decode(EncodePng(Gradient(11, 9, false)));
    auto interlaced = Decode(EncodePng(Gradient(11, 9, true)));
    ASSERT_EQ(plain.error, DecodeError::None);
    ASSERT_EQ(interlaced.error, DecodeError::None) << interlaced.detail;
    Pixels a = ReadBack(*plain.picture), b = ReadBack(*interlaced.picture);
    EXPECT_EQ(a.bgra, b.bgra);
    // Equality alone would also hold if both decodes were wrong in the same way, so the last pixel
    // is checked against the formula: 10 * 20 and 8 * 30.
    EXPECT_EQ(a.RgbAt(10, 8).r, 200);
    EXPECT_EQ(a.RgbAt(10, 8).g, 240);
    EXPECT_EQ(a.RgbAt(10, 8).b, 10 ^ 8);
}

// Truncated PNG files are refused, wherever they are cut.
TEST(PicturePng, TruncatedIsRefused) {
    Bytes whole = EncodePng(Gradient(40, 40, false));
    // The cuts fall after the signature, inside the IHDR data, inside the next chunk's type,
    // halfway, and one byte before the end of the last IDAT, whose CRC loses a byte along with the
    // 12-byte IEND.
    for (std::size_t keep : {std::size_t{8}, std::size_t{20}, std::size_t{40}, whole.size() / 2, whole.size() - 13}) {
        Bytes cut(whole.begin(), whole.begin() + long(keep));
        auto result = Decode(cut);
        EXPECT_EQ(result.error, DecodeError::Truncated) << keep << " of " << whole.size() << ": " << result.detail;
    }
}

// Appends one chunk: big-endian length, four type characters, data, CRC. The length counts the
// data alone, whereas the CRC covers type and data, hence the start + 4 below.
void PutChunk(Bytes& f, const char* type, const Bytes& data) {
    const std::size_t start = f.size();
    for (int shift = 24; shift >= 0; shift -= 8) f.push_back(std::uint8_t(data.size() >> shift));
    f.insert(f.end(), type, type + 4);
    f.insert(f.end(), data.begin(), data.end());
    const uLong crc = crc32(0, f.data() + start + 4, uInt(4 + data.size()));
    for (int shift = 24; shift >= 0; shift -= 8) f.push_back(std::uint8_t(crc >> shift));
}

// A PNG signature, an IHDR claiming any size and an empty IDAT: everything
// a reader sees before the pixels, and no pixels.
Bytes HeaderOnly(std::uint32_t width, std::uint32_t height) {
    Bytes f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) ihdr.push_back(std::uint8_t(v >> shift));
    // Bit depth 8, colour type 6 (RGBA), then default compression and filter and no interlacing,
    // which completes the 13 bytes of IHDR.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    PutChunk(f, "IHDR", ihdr);
    PutChunk(f, "IDAT", {});
    return f;
}

TEST(PicturePng, ClaimedSizesAreCheckedBeforeAllocating) {
    EXPECT_EQ(Decode(HeaderOnly(60000, 60000)).error, DecodeError::TooLarge);
    // As four-byte pixels this is only 256 KB, so a limit on total size alone would not refuse it;
    // the side length has to be checked too.
    EXPECT_EQ(Decode(HeaderOnly(65536, 1)).error, DecodeError::TooLarge);
    EXPECT_EQ(Decode(HeaderOnly(0, 5)).error, DecodeError::Corrupt);
    // Within the limits the header passes, and the missing data is noticed.
    EXPECT_EQ(Decode(HeaderOnly(100, 100)).error, DecodeError::Truncated);
}

TEST(PicturePng, DamagedDataIsCorrupt) {
    Bytes file = EncodePng(Gradient(20, 20, false));
    // The IHDR data ends at offset 28 and its stored CRC fills 29 to 32, so this flips a checksum
    // byte and leaves the dimensions and the file length as they were.
    file[30] ^= 0xFF;  // inside IHDR: its CRC no longer matches
    EXPECT_EQ(Decode(file).error, DecodeError::Corrupt);
}

}  // namespace
