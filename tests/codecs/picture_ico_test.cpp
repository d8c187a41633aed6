// ICO and CUR through the picture decoder: the largest entry, with straight
// alpha in byte 3, as pictures of the icon type.

#include <gtest/gtest.h>

#include "crafted_files.h"
#include "picture_test_support.h"

namespace {

using namespace picture_test;
using platform::DecodeError;
using platform::PictureType;

struct Bgra {
    std::uint8_t b, g, r, a;
};

// A DIB as stored in an icon: a 40-byte header with the height doubled, the
// XOR image bottom row first (rows padded to 4 bytes), then the 1-bit AND
// mask of the same size. `mask` holds one 0/1 per pixel, top row first.
Bytes IconDib(int width, int height, int bits, const std::vector<Bgra>& top_down, const Bytes& mask) {
    Bytes d;
    PutU32(d, 40);
    PutU32(d, std::uint32_t(width));
    PutU32(d, std::uint32_t(height * 2));
    PutU16(d, 1);
    PutU16(d, unsigned(bits));
    for (int i = 0; i < 6; ++i) PutU32(d, 0);
    const int xor_row = (width * bits / 8 + 3) / 4 * 4;
    const int and_row = ((width + 31) / 32) * 4;
    for (int y = height - 1; y >= 0; --y) {
        Bytes row;
        for (int x = 0; x < width; ++x) {
            const Bgra& p = top_down[std::size_t(y) * width + x];
            row.insert(row.end(), {p.b, p.g, p.r});
            if (bits == 32) row.push_back(p.a);
        }
        row.resize(std::size_t(xor_row), 0);
        d.insert(d.end(), row.begin(), row.end());
    }
    for (int y = height - 1; y >= 0; --y) {
        Bytes row(std::size_t(and_row), 0);
        for (int x = 0; x < width; ++x)
            if (!mask.empty() && mask[std::size_t(y) * width + x]) row[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
        d.insert(d.end(), row.begin(), row.end());
    }
    return d;
}

struct Entry {
    int dir_width, dir_height;  // what the directory claims (0 means 256)
    Bytes image;
    std::uint32_t claimed_bytes = 0;  // 0: the image's true size
};

// type 1 = icon, 2 = cursor.
Bytes IconFile(unsigned type, const std::vector<Entry>& entries) {
    Bytes f;
    PutU16(f, 0);
    PutU16(f, type);
    PutU16(f, unsigned(entries.size()));
    std::uint32_t offset = std::uint32_t(6 + 16 * entries.size());
    for (const Entry& e : entries) {
        f.push_back(std::uint8_t(e.dir_width));
        f.push_back(std::uint8_t(e.dir_height));
        f.push_back(0);
        f.push_back(0);
        PutU16(f, 1);
        PutU16(f, 32);
        PutU32(f, e.claimed_bytes != 0 ? e.claimed_bytes : std::uint32_t(e.image.size()));
        PutU32(f, offset);
        offset += std::uint32_t(e.image.size());
    }
    for (const Entry& e : entries) f.insert(f.end(), e.image.begin(), e.image.end());
    return f;
}

std::vector<Bgra> Flat(int n, Bgra p) { return std::vector<Bgra>(std::size_t(n), p); }

::testing::AssertionResult IsPixel(const Pixels& px, int x, int y, Bgra want) {
    const std::uint8_t* p = px.At(x, y);
    if (p[0] == want.b && p[1] == want.g && p[2] == want.r && p[3] == want.a) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << x << "," << y << ") is bgra " << int(p[0]) << "," << int(p[1])
                                         << "," << int(p[2]) << "," << int(p[3]);
}

TEST(PictureIco, LargestEntryIsReadWithItsAlpha) {
    std::vector<Bgra> big = {{10, 20, 30, 255}, {40, 50, 60, 128}, {70, 80, 90, 0}, {1, 2, 3, 77},
                             {4, 5, 6, 255},    {7, 8, 9, 1}};
    Bytes file = IconFile(1, {{1, 1, IconDib(1, 1, 32, Flat(1, {0, 0, 255, 255}), {})},
                              {3, 2, IconDib(3, 2, 32, big, {})},
                              {2, 2, IconDib(2, 2, 32, Flat(4, {0, 255, 0, 255}), {})}});
    auto result = Decode(file);
    ASSERT_EQ(result.error, DecodeError::None) << result.detail;
    EXPECT_EQ(result.picture->Type(), PictureType::Icon);
    ASSERT_EQ(result.picture->Width(), 3);
    ASSERT_EQ(result.picture->Height(), 2);
    Pixels px = ReadBack(*result.picture);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(IsPixel(px, i % 3, i / 3, big[std::size_t(i)]));
}

// Without an alpha channel (24 bits, or 32 bits whose alpha is all zero) the
// AND mask gives transparency: a set bit is alpha 0, a clear one 255.
TEST(PictureIco, AndMaskGivesTransparencyWithoutAlpha) {
    const Bytes mask = {1, 0, 0, 1};
    for (int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        Bytes file = IconFile(1, {{2, 2, IconDib(2, 2, bits, Flat(4, {9, 8, 7, 0}), mask)}});
        auto result = Decode(file);
        ASSERT_EQ(result.error, DecodeError::None) << result.detail;
        Pixels px = ReadBack(*result.picture);
        EXPECT_TRUE(IsPixel(px, 0, 0, {9, 8, 7, 0}));
        EXPECT_TRUE(IsPixel(px, 1, 0, {9, 8, 7, 255}));
        EXPECT_TRUE(IsPixel(px, 0, 1, {9, 8, 7, 255}));
        EXPECT_TRUE(IsPixel(px, 1, 1, {9, 8, 7, 0}));
    }
}

TEST(PictureIco, PngEntryKeepsStraightAlpha) {
    PngSpec png;
    png.width = 4;
    png.height = 4;
    for (int y = 0; y < 4; ++y) png.rows.push_back({200, 100, 50, 64, 200, 100, 50, 64, 200, 100, 50, 64, 0, 0, 0, 0});
    Bytes file = IconFile(1, {{2, 2, IconDib(2, 2, 32, Flat(4, {0, 0, 255, 255}), {})}, {0, 0, EncodePng(png)}});
    auto result = Decode(file);
    ASSERT_EQ(result.error, DecodeError::None) << result.detail;
    ASSERT_EQ(result.picture->Width(), 4);
    Pixels px = ReadBack(*result.picture);
    EXPECT_TRUE(IsPixel(px, 0, 0, {50, 100, 200, 64}));
    EXPECT_TRUE(IsPixel(px, 3, 3, {0, 0, 0, 0}));
}

// The directory says 1 x 1 but the image says 3 x 2; the image is believed,
// both for choosing the largest entry and for the picture's size.
TEST(PictureIco, ImageHeaderWinsOverTheDirectory) {
    Bytes file = IconFile(1, {{16, 16, IconDib(2, 2, 32, Flat(4, {1, 1, 1, 255}), {})},
                              {1, 1, IconDib(3, 2, 32, Flat(6, {2, 2, 2, 255}), {})}});
    auto result = Decode(file);
    ASSERT_EQ(result.error, DecodeError::None) << result.detail;
    EXPECT_EQ(result.picture->Width(), 3);
    EXPECT_EQ(result.picture->Height(), 2);
    EXPECT_TRUE(IsPixel(ReadBack(*result.picture), 2, 1, {2, 2, 2, 255}));
}

TEST(PictureIco, CursorIsAnIconPicture) {
    auto result = Decode(IconFile(2, {{2, 2, IconDib(2, 2, 32, Flat(4, {5, 6, 7, 200}), {})}}));
    ASSERT_EQ(result.error, DecodeError::None) << result.detail;
    EXPECT_EQ(result.picture->Type(), PictureType::Icon);
    EXPECT_TRUE(IsPixel(ReadBack(*result.picture), 1, 1, {5, 6, 7, 200}));
}

// An entry claiming more bytes than the file holds is not read; when it is
// the only one the file is refused. A damaged largest entry gives way to
// the next.
TEST(PictureIco, EntriesOutsideTheFileOrDamagedAreSkipped) {
    const Bytes small = IconDib(2, 2, 32, Flat(4, {3, 3, 3, 255}), {});
    auto only_huge = Decode(IconFile(1, {{2, 2, small, 0x7FFFFFF0}}));
    EXPECT_EQ(only_huge.error, DecodeError::Truncated) << only_huge.detail;

    auto with_good = Decode(IconFile(1, {{64, 64, IconDib(4, 4, 32, Flat(16, {1, 1, 1, 255}), {}), 0x7FFFFFF0},
                                         {2, 2, small}}));
    ASSERT_EQ(with_good.error, DecodeError::None) << with_good.detail;
    EXPECT_EQ(with_good.picture->Width(), 2);

    Bytes damaged = IconDib(4, 4, 32, Flat(16, {1, 1, 1, 255}), {});
    damaged[14] = 7;  // 7 bits a pixel
    auto fallback = Decode(IconFile(1, {{4, 4, damaged}, {2, 2, small}}));
    ASSERT_EQ(fallback.error, DecodeError::None) << fallback.detail;
    EXPECT_EQ(fallback.picture->Width(), 2);
}

// A damaged image is decoded once however many entries point at it, and the
// search for one that decodes gives up after a few failures, or after
// failures that add up to a picture at the limit: the good entry behind
// them is then not reached.
TEST(PictureIco, DamagedEntriesCostABoundedNumberOfDecodes) {
    Bytes damaged = IconDib(4, 4, 32, Flat(16, {1, 1, 1, 255}), {});
    damaged[14] = 7;  // 7 bits a pixel
    const Bytes small = IconDib(2, 2, 32, Flat(4, {3, 3, 3, 255}), {});
    const Bytes one_damaged = crafted::IconOfOneImage(crafted::BlackPng(64, 64, true), 65535);
    auto shared = Decode(one_damaged);
    EXPECT_EQ(shared.error, DecodeError::Corrupt) << shared.detail;
    EXPECT_NE(shared.detail.find("bad adaptive filter value"), std::string::npos) << shared.detail;

    std::vector<Entry> entries;
    for (int i = 0; i < 4; ++i) {
        Bytes copy = damaged;
        copy[20] = std::uint8_t(i);  // distinct images, all damaged alike
        entries.push_back({4, 4, copy});
    }
    entries.push_back({2, 2, small});
    EXPECT_EQ(Decode(IconFile(1, entries)).error, DecodeError::Corrupt);
    entries.erase(entries.begin());
    EXPECT_EQ(Decode(IconFile(1, entries)).error, DecodeError::None);

    // With room for 64 x 64 pixels, a damaged 64 x 64 image uses it all up.
    platform::DecodeLimits limits;
    limits.max_pixels = 64 * 64;
    const Bytes big_damaged = crafted::BlackPng(64, 64, true);
    EXPECT_EQ(Decode(IconFile(1, {{0, 0, big_damaged}, {2, 2, small}}), limits).error, DecodeError::Corrupt);
    limits.max_pixels = 64 * 64 + 4;
    EXPECT_EQ(Decode(IconFile(1, {{0, 0, big_damaged}, {2, 2, small}}), limits).error, DecodeError::None);
}

TEST(PictureIco, DamagedDirectoriesAreRefused) {
    Bytes file = IconFile(1, {{2, 2, IconDib(2, 2, 32, Flat(4, {3, 3, 3, 255}), {})}});
    Bytes cut_directory(file.begin(), file.begin() + 14);
    EXPECT_EQ(Decode(cut_directory).error, DecodeError::Truncated);

    Bytes not_an_image = IconFile(1, {{2, 2, Bytes(48, 0xEE)}});
    EXPECT_EQ(Decode(not_an_image).error, DecodeError::Corrupt);

    Bytes no_entries = {0, 0, 1, 0, 0, 0};
    EXPECT_EQ(Decode(no_entries).error, DecodeError::UnknownFormat);
}

TEST(PictureIco, HugeDibHeaderIsRefusedBeforeAllocating) {
    Bytes dib = IconDib(2, 2, 32, Flat(4, {3, 3, 3, 255}), {});
    dib[4] = 0xFF, dib[5] = 0xFF, dib[6] = 0, dib[7] = 0;   // 65535 wide
    dib[8] = 0xFE, dib[9] = 0xFF, dib[10] = 0, dib[11] = 0; // 32767 high, doubled
    auto result = Decode(IconFile(1, {{0, 0, dib}}));
    EXPECT_NE(result.error, DecodeError::None);
    EXPECT_EQ(result.picture, nullptr);
}

}  // namespace
