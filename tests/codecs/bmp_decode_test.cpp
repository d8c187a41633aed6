// The BMP decoder on small files built here byte by byte: layouts, depths,
// masks, RLE codes, limits and every refusal, plus LoadImageA's own checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bmp_decode.h"
#include "platform/bitmap_file.h"

namespace platform {
namespace {

// Specs are written with designated initializers that name only the fields a
// case sets; the rest keep their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using bmp::BmpError;
using bmp::BmpImage;
using bmp::DibLayout;
using Bytes = std::vector<std::uint8_t>;

void PutU16(Bytes& b, std::uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void PutU32(Bytes& b, std::uint32_t v) {
    PutU16(b, v & 0xFFFF);
    PutU16(b, v >> 16);
}

// A BMP to be written out: the fields a test sets, defaults for the rest.
struct BmpSpec {
    std::uint32_t header_size = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t planes = 1;
    std::uint16_t bits = 24;
    std::uint32_t compression = BI_RGB;
    std::uint32_t colors_used = 0;
    std::vector<std::uint32_t> masks;  // after a 40-byte header, else inside the header
    Bytes table;                       // colour table as stored
    Bytes pixels;
    std::optional<std::uint32_t> offset;  // bfOffBits; default: right after the table

    Bytes Dib() const {
        Bytes b;
        PutU32(b, header_size);
        if (header_size == 12) {
            PutU16(b, static_cast<std::uint16_t>(width));
            PutU16(b, static_cast<std::uint16_t>(height));
            PutU16(b, planes);
            PutU16(b, bits);
        } else {
            PutU32(b, static_cast<std::uint32_t>(width));
            PutU32(b, static_cast<std::uint32_t>(height));
            PutU16(b, planes);
            PutU16(b, bits);
            PutU32(b, compression);
            PutU32(b, 0);  // biSizeImage
            PutU32(b, 2835);
            PutU32(b, 2835);
            PutU32(b, colors_used);
            PutU32(b, 0);
            b.resize(header_size);
            for (std::size_t i = 0; i < masks.size(); ++i) {
                if (header_size >= 40 + 4 * (i + 1)) {
                    Bytes m;
                    PutU32(m, masks[i]);
                    std::copy(m.begin(), m.end(), b.begin() + 40 + 4 * i);
                } else {
                    PutU32(b, masks[i]);
                }
            }
        }
        b.insert(b.end(), table.begin(), table.end());
        b.insert(b.end(), pixels.begin(), pixels.end());
        return b;
    }

    Bytes File() const {
        const Bytes dib = Dib();
        const std::size_t before_pixels = 14 + dib.size() - pixels.size();
        Bytes b = {'B', 'M'};
        PutU32(b, static_cast<std::uint32_t>(14 + dib.size()));
        PutU32(b, 0);
        PutU32(b, offset.value_or(static_cast<std::uint32_t>(before_pixels)));
        b.insert(b.end(), dib.begin(), dib.end());
        return b;
    }
};

// Colour-table bytes from {blue, green, red} entries.
Bytes Table(std::initializer_list<std::array<std::uint8_t, 3>> entries, std::size_t entry_size = 4) {
    Bytes b;
    for (const auto& e : entries) {
        b.insert(b.end(), e.begin(), e.end());
        if (entry_size == 4) b.push_back(0);
    }
    return b;
}

const Bytes kTwoColours = Table({{10, 20, 30}, {40, 50, 60}});

BmpError Decode(const Bytes& file, BmpImage& image) {
    return bmp::DecodeBmpFile(file.data(), file.size(), image);
}

// Pixel (x, y) of a decoded picture, y from the top, as {blue, green, red, alpha}.
std::array<int, 4> At(const BmpImage& image, int x, int y) {
    const std::uint8_t* p = image.pixels.data() + image.Offset(x, y);
    return {p[0], p[1], p[2], p[3]};
}

std::array<int, 4> Opaque(int b, int g, int r) { return {b, g, r, 255}; }

// --- Layout and depths -----------------------------------------------------

TEST(BmpDecode, BottomUpAndTopDownRowsGiveTheSamePicture) {
    // 3 x 2 at 24 bits: 9 bytes of pixels and 3 of padding a row.
    const Bytes top = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
    const Bytes bottom = {11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
    BmpSpec up{.width = 3, .height = 2};
    up.pixels = bottom;
    up.pixels.insert(up.pixels.end(), top.begin(), top.end());
    BmpSpec down{.width = 3, .height = -2};
    down.pixels = top;
    down.pixels.insert(down.pixels.end(), bottom.begin(), bottom.end());

    for (const BmpSpec& desc : {up, down}) {
        BmpImage image;
        ASSERT_EQ(Decode(desc.File(), image), BmpError::None);
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(At(image, 0, 0), Opaque(1, 2, 3));
        EXPECT_EQ(At(image, 2, 0), Opaque(7, 8, 9));
        EXPECT_EQ(At(image, 0, 1), Opaque(11, 12, 13));
        EXPECT_EQ(At(image, 2, 1), Opaque(17, 18, 19));
        EXPECT_FALSE(image.has_alpha);
    }
}

struct IndexedCase {
    std::uint16_t bits;
    std::int32_t width;
    Bytes row;                    // one stored row, padded
    std::vector<int> indices;     // what it holds, left to right
};

TEST(BmpDecode, IndexedPixelsTakeTheHighBitsFirst) {
    const IndexedCase cases[] = {
        {1, 10, {0b10110010, 0b01000000, 0, 0}, {1, 0, 1, 1, 0, 0, 1, 0, 0, 1}},
        {4, 3, {0x1F, 0x20, 0, 0}, {1, 15, 2}},
        {8, 5, {7, 0, 255, 3, 9, 0, 0, 0}, {7, 0, 255, 3, 9}},
    };
    for (const IndexedCase& c : cases) {
        SCOPED_TRACE(c.bits);
        // Entry i is {i, 255 - i, 1}; indices past the table read black.
        const int entries = c.bits == 8 ? 200 : 1 << c.bits;
        BmpSpec desc{.width = c.width, .bits = c.bits, .colors_used = static_cast<std::uint32_t>(entries)};
        for (int i = 0; i < entries; ++i) desc.table.insert(desc.table.end(), {std::uint8_t(i), std::uint8_t(255 - i), 1, 0});
        desc.pixels = c.row;
        BmpImage image;
        ASSERT_EQ(Decode(desc.File(), image), BmpError::None);
        for (int x = 0; x < c.width; ++x) {
            const int i = c.indices[x];
            EXPECT_EQ(At(image, x, 0), i < entries ? Opaque(i, 255 - i, 1) : Opaque(0, 0, 0)) << "x " << x;
        }
    }
}

TEST(BmpDecode, IndexPastAShortTableReadsBlack) {
    BmpSpec desc{.width = 4, .bits = 8, .colors_used = 2};
    desc.table = kTwoColours;
    desc.pixels = {0, 1, 2, 255};
    BmpImage image;
    ASSERT_EQ(Decode(desc.File(), image), BmpError::None);
    EXPECT_EQ(At(image, 0, 0), Opaque(10, 20, 30));
    EXPECT_EQ(At(image, 1, 0), Opaque(40, 50, 60));
    EXPECT_EQ(At(image, 2, 0), Opaque(0, 0, 0));
    EXPECT_EQ(At(image, 3, 0), Opaque(0, 0, 0));
}

TEST(BmpDecode, CoreHeaderHasThreeByteEntriesAndAnImpliedTableLength) {
    // No biClrUsed: a 1-bit table has 2 entries, shortened to what fits
    // before the pixels (here 1).
    BmpSpec full{.header_size = 12, .width = 2, .bits = 1};
    full.table = Table({{1, 2, 3}, {4, 5, 6}}, 3);
    full.pixels = {0b01000000, 0, 0, 0};
    BmpImage image;
    ASSERT_EQ(Decode(full.File(), image), BmpError::None);
    EXPECT_EQ(At(image, 0, 0), Opaque(1, 2, 3));
    EXPECT_EQ(At(image, 1, 0), Opaque(4, 5, 6));

    BmpSpec short_table = full;
    short_table.table = Table({{1, 2, 3}}, 3);
    ASSERT_EQ(Decode(short_table.File(), image), BmpError::None);
    EXPECT_EQ(At(image, 1, 0), Opaque(0, 0, 0));
}

TEST(BmpDecode, ColourTableAtOtherDepthsIsSkipped) {
    // A 24-bit picture may carry a table; the offset skips it, and a gap
    // before the pixels is allowed.
    BmpSpec desc{.width = 1, .colors_used = 2};
    desc.table = kTwoColours;
    desc.table.insert(desc.table.end(), 6, 0xEE);
    desc.offset = 14 + 40 + 8 + 6;
    desc.pixels = {7, 8, 9, 0};
    BmpImage image;
    ASSERT_EQ(Decode(desc.File(), image), BmpError::None);
    EXPECT_EQ(At(image, 0, 0), Opaque(7, 8, 9));
}

// --- 16- and 32-bit channels -----------------------------------------------

// A top-down picture at 16 or 32 bits whose pixels, row by row, are
// `values` (then zeros), at most 4096 a row.
constexpr std::size_t kMaskedRow = 4096;
BmpSpec Masked(std::uint16_t bits, std::vector<std::uint32_t> masks, const std::vector<std::uint32_t>& values) {
    const std::size_t width = std::min(values.size(), kMaskedRow);
    const std::size_t rows = (values.size() + width - 1) / width;
    BmpSpec desc{.width = static_cast<std::int32_t>(width), .height = -static_cast<std::int32_t>(rows),
                 .bits = bits, .compression = BI_BITFIELDS, .masks = std::move(masks)};
    for (std::size_t y = 0; y < rows; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t i = y * width + x;
            const std::uint32_t v = i < values.size() ? values[i] : 0;
            bits == 16 ? PutU16(desc.pixels, v) : PutU32(desc.pixels, v);
        }
        while (desc.pixels.size() % 4) desc.pixels.push_back(0);
    }
    return desc;
}

// Pixel i of a Masked picture.
std::array<int, 4> MaskedAt(const BmpImage& image, std::size_t i) {
    return At(image, static_cast<int>(i % kMaskedRow), static_cast<int>(i / kMaskedRow));
}

int Widened(std::uint64_t v, int bits) {
    const double max = std::ldexp(1.0, bits) - 1;
    return static_cast<int>(std::lround(static_cast<double>(v) * 255.0 / max));
}

TEST(BmpDecode, SixteenBitChannelsWidenAsRoundedProportion) {
    // Red of 1 to 14 bits above a 1-bit green and a 1-bit blue: every value.
    for (int n = 1; n <= 14; ++n) {
        SCOPED_TRACE(n);
        std::vector<std::uint32_t> values;
        for (std::uint32_t v = 0; v < (1u << n); ++v) values.push_back(v << 2 | 0b10);
        BmpImage image;
        ASSERT_EQ(Decode(Masked(16, {((1u << n) - 1) << 2, 0b10, 0b01}, values).File(), image), BmpError::None);
        for (std::uint32_t v = 0; v < (1u << n); ++v) {
            ASSERT_EQ(MaskedAt(image, v), Opaque(0, 255, Widened(v, n))) << "value " << v;
        }
    }
}

TEST(BmpDecode, DefaultSixteenBitFormatIsFiveFiveFive) {
    BmpSpec desc{.width = 3, .bits = 16};
    for (std::uint32_t v : {0x7FFFu, 0x8000u | (1u << 10) | (16u << 5) | 31u, 0u}) PutU16(desc.pixels, v);
    PutU16(desc.pixels, 0);
    BmpImage image;
    ASSERT_EQ(Decode(desc.File(), image), BmpError::None);
    EXPECT_EQ(At(image, 0, 0), Opaque(255, 255, 255));
    EXPECT_EQ(At(image, 1, 0), Opaque(255, 132, 8));  // the top bit is not alpha
    EXPECT_EQ(At(image, 2, 0), Opaque(0, 0, 0));
}

TEST(BmpDecode, ThirtyTwoBitChannelsUpToThirtyBitsWidenExactly) {
    for (int n : {1, 5, 8, 11, 16, 17, 18, 24, 30}) {
        SCOPED_TRACE(n);
        const std::uint32_t max = (n == 32) ? 0xFFFFFFFFu : (1u << n) - 1;
        std::vector<std::uint32_t> values;
        if (n <= 18) {
            for (std::uint32_t v = 0; v <= max; ++v) values.push_back(v);
        } else {  // the ends, and a prime stride through the middle
            for (std::uint32_t v = 0; v < 2048; ++v) values.push_back(v), values.push_back(max - v);
            for (std::uint64_t v = 0; v <= max; v += 1000003) values.push_back(static_cast<std::uint32_t>(v));
        }
        std::vector<std::uint32_t> pixels;
        for (std::uint32_t v : values) pixels.push_back(v << 2 | 0b01);
        BmpImage image;
        ASSERT_EQ(Decode(Masked(32, {0b10, max << 2, 0b01}, pixels).File(), image), BmpError::None);
        for (std::size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(MaskedAt(image, i), Opaque(255, Widened(values[i], n), 0)) << values[i];
    }
}

TEST(BmpDecode, MasksThatCannotBeReadAreRefused) {
    struct Case {
        const char* what;
        std::uint16_t bits;
        std::vector<std::uint32_t> masks;
        BmpError error;
    };
    const Case cases[] = {
        {"5-6-5", 16, {0xF800, 0x07E0, 0x001F}, BmpError::None},
        {"zero blue", 16, {0xFF00, 0x00FF, 0}, BmpError::BadMasks},
        {"zero red", 32, {0, 0xFF00, 0xFF}, BmpError::BadMasks},
        {"red over green", 16, {0xFC00, 0x07E0, 0x001F}, BmpError::BadMasks},
        {"broken run", 32, {0xFF0F0000, 0xFF00, 0xFF}, BmpError::BadMasks},
        {"wider than 16 bits", 16, {0x1F800, 0x07E0, 0x001F}, BmpError::BadMasks},
        {"all 32 bits in red", 32, {0xFFFFFFFF, 0x1, 0x2}, BmpError::BadMasks},
    };
    for (const Case& c : cases) {
        BmpImage image;
        EXPECT_EQ(Decode(Masked(c.bits, c.masks, {0}).File(), image), c.error) << c.what;
    }
    // Alpha in a V5 header: may be zero, may not overlap.
    for (const auto& [alpha, error] : {std::pair{0x00000000u, BmpError::None},
                                       std::pair{0xFF000000u, BmpError::None},
                                       std::pair{0x80FF0000u, BmpError::BadMasks}}) {
        BmpSpec desc = Masked(32, {0xFF0000, 0xFF00, 0xFF, alpha}, {0});
        desc.header_size = 124;
        BmpImage image;
        EXPECT_EQ(Decode(desc.File(), image), error) << std::hex << alpha;
    }
}

TEST(BmpDecode, AlphaIsKeptByTheDecoderAndNotShownByTheLoader) {
    // 32-bit BI_RGB: the fourth byte is the alpha channel.
    BmpSpec plain{.width = 2, .bits = 32, .pixels = {1, 2, 3, 0x00, 4, 5, 6, 0x80}};
    BmpImage image;
    ASSERT_EQ(Decode(plain.File(), image), BmpError::None);
    EXPECT_TRUE(image.has_alpha);
    EXPECT_EQ(At(image, 0, 0), (std::array<int, 4>{1, 2, 3, 0}));
    EXPECT_EQ(At(image, 1, 0), (std::array<int, 4>{4, 5, 6, 0x80}));

    // A 4-bit alpha mask widens like the colours.
    BmpSpec masked = Masked(16, {0x0F00, 0x00F0, 0x000F, 0xF000}, {0x5FA3});
    masked.header_size = 108;
    ASSERT_EQ(Decode(masked.File(), image), BmpError::None);
    EXPECT_TRUE(image.has_alpha);
    EXPECT_EQ(At(image, 0, 0), (std::array<int, 4>{51, 170, 255, 85}));

    // The loader shows colours only: alpha 0 and 0x80 look like opaque pixels.
    const Bytes file = plain.File();
    const HBITMAP bitmap = LoadBitmapFromMemory(file.data(), file.size());
    ASSERT_NE(bitmap, kNullBitmap);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    const auto* bits = static_cast<const std::uint8_t*>(bm.bmBits);
    EXPECT_EQ(Bytes(bits, bits + 6), (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(DeleteObject(bitmap));
}

// --- RLE ---------------------------------------------------------------------

// A 4 x 3 RLE picture with the colour table {palette 0, 1, 2, ...}.
BmpSpec Rle(std::uint32_t compression, Bytes stream, std::int32_t width = 4, std::int32_t height = 3) {
    BmpSpec desc{.width = width, .height = height, .bits = std::uint16_t(compression == BI_RLE8 ? 8 : 4),
                 .compression = compression, .colors_used = 6};
    desc.table = Table({{9, 9, 9}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}});
    desc.pixels = std::move(stream);
    return desc;
}

// The grey levels of a decoded picture (table entry i is grey i), top row first.
std::vector<std::vector<int>> Greys(const BmpImage& image) {
    std::vector<std::vector<int>> rows(image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) rows[y].push_back(At(image, x, y)[0]);
    return rows;
}

using Grid = std::vector<std::vector<int>>;

TEST(BmpDecode, RleRunsLiteralsDeltasAndSkippedPixels) {
    // Bottom row: a run; middle: a padded literal then end of row; top: a
    // delta one pixel right, then one pixel. Skipped pixels keep entry 0 (grey 9).
    const Bytes rle8 = {4, 1, 0, 0, 0, 3, 2, 3, 2, 0, 0, 0, 0, 2, 1, 0, 1, 3, 0, 1};
    const Bytes rle4 = {4, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 0, 0, 2, 1, 0, 1, 0x33, 0, 1};
    const Grid want8 = {{9, 3, 9, 9}, {2, 3, 2, 9}, {1, 1, 1, 1}};
    const Grid want4 = {{9, 3, 9, 9}, {3, 4, 5, 9}, {1, 2, 1, 2}};
    BmpImage image;
    ASSERT_EQ(Decode(Rle(BI_RLE8, rle8).File(), image), BmpError::None);
    EXPECT_EQ(Greys(image), want8);
    ASSERT_EQ(Decode(Rle(BI_RLE4, rle4).File(), image), BmpError::None);
    EXPECT_EQ(Greys(image), want4);
}

TEST(BmpDecode, RlePixelsPastTheRightEdgeAreDroppedNotWrapped) {
    // Bottom: 3 + 2 pixels in a row of 4; middle: 2 + a literal of 3, then
    // a run with no room at all; then an end of row from the top row ends
    // the picture, and the run after it is not read.
    const Bytes stream = {3, 1, 2, 2, 0, 0, 2, 3, 0, 3, 4, 5, 4, 0, 1, 1, 0, 0, 0, 0, 4, 5, 0, 1};
    BmpImage image;
    ASSERT_EQ(Decode(Rle(BI_RLE8, stream).File(), image), BmpError::None);
    EXPECT_EQ(Greys(image), (Grid{{9, 9, 9, 9}, {3, 3, 4, 5}, {1, 1, 1, 2}}));
    // RLE4 the same: a run of 5 nibbles in a row of 4.
    ASSERT_EQ(Decode(Rle(BI_RLE4, {5, 0x12, 0, 1}).File(), image), BmpError::None);
    EXPECT_EQ(Greys(image), (Grid{{9, 9, 9, 9}, {9, 9, 9, 9}, {1, 2, 1, 2}}));
}

TEST(BmpDecode, RleStreamsThatLeaveThePictureOrStopShortAreRefused) {
    struct Case {
        const char* what;
        Bytes stream;
        BmpError error;
    };
    const Case cases[] = {
        {"full rows, end of row each, end", {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 0, 0, 1}, BmpError::None},
        {"delta to the row end", {0, 2, 4, 0, 0, 0, 0, 1}, BmpError::None},
        {"delta to the row above the top", {1, 1, 0, 2, 0, 3, 0, 1}, BmpError::None},
        {"more ends of row than rows", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, BmpError::None},
        {"delta past the row end", {0, 2, 5, 0, 0, 1}, BmpError::BadRle},
        {"delta past the row end, mid-row", {3, 1, 0, 2, 2, 0, 0, 1}, BmpError::BadRle},
        {"delta beyond the row above the top", {0, 2, 0, 4, 0, 1}, BmpError::BadRle},
        {"a literal missing one of its three bytes", {4, 1, 0, 0, 1, 2, 0, 3, 4}, BmpError::Truncated},
        {"a delta missing its two bytes", {4, 1, 0, 2}, BmpError::Truncated},
        {"ending inside the middle row", {4, 1, 0, 0, 3, 2}, BmpError::Truncated},
        {"ending after the middle row", {4, 1, 0, 0, 4, 2, 0, 0}, BmpError::Truncated},
        {"the top row filled, no end codes", {4, 1, 0, 0, 4, 2, 0, 0, 4, 3}, BmpError::None},
        {"the top row ended, no end-of-picture", {4, 1, 0, 0, 4, 2, 0, 0, 1, 3, 0, 0}, BmpError::None},
        {"stopping early by the end-of-picture code", {4, 1, 0, 1}, BmpError::None},
    };
    for (const Case& c : cases) {
        BmpImage image;
        EXPECT_EQ(Decode(Rle(BI_RLE8, c.stream).File(), image), c.error) << c.what;
    }
    BmpSpec top_down = Rle(BI_RLE8, {0, 1});
    top_down.height = -3;
    BmpImage image;
    EXPECT_EQ(Decode(top_down.File(), image), BmpError::BadRle);
}

// A stream may leave out its end-of-picture code once the top row is done;
// data that stops before that is a file cut short, refused as a truncated
// PNG or GIF is.
TEST(BmpDecode, RleStreamEndingAfterItsTopRowNeedsNoEndCode) {
    BmpImage image;
    ASSERT_EQ(Decode(Rle(BI_RLE8, {4, 1, 0, 0, 4, 2, 0, 0, 1, 3, 0, 0}).File(), image), BmpError::None);
    EXPECT_EQ(Greys(image), (Grid{{3, 9, 9, 9}, {2, 2, 2, 2}, {1, 1, 1, 1}}));
}

TEST(BmpDecode, RlePictureLargerThanItsStreamCanDescribeIsRefused) {
    // A run makes at most 255 pixels from 2 bytes: 10 bytes hold 1275.
    BmpImage image;
    const Bytes stream = {255, 1, 255, 1, 255, 1, 255, 1, 255, 1};
    EXPECT_EQ(Decode(Rle(BI_RLE8, stream, 1275, 1).File(), image), BmpError::None);
    EXPECT_EQ(Decode(Rle(BI_RLE8, stream, 1276, 1).File(), image), BmpError::Truncated);
    EXPECT_EQ(Decode(Rle(BI_RLE8, stream, 16000, 16000).File(), image), BmpError::Truncated);
}

// --- Header checks -------------------------------------------------------------

TEST(BmpDecode, HeaderFieldsOutsideTheFormatAreRefused) {
    struct Case {
        const char* what;
        BmpSpec desc;
        BmpError error;
    };
    const Case cases[] = {
        {"planes 0", {.planes = 0}, BmpError::BadPlanes},
        {"planes 2", {.planes = 2}, BmpError::BadPlanes},
        {"3 bits", {.bits = 3}, BmpError::BadBitCount},
        {"0 bits", {.bits = 0}, BmpError::BadBitCount},
        {"2 bits (Windows CE)", {.bits = 2}, BmpError::Unsupported},
        {"64 bits", {.bits = 64}, BmpError::Unsupported},
        {"RLE8 at 4 bits", {.bits = 4, .compression = BI_RLE8}, BmpError::BadBitCount},
        {"RLE4 at 8 bits", {.bits = 8, .compression = BI_RLE4}, BmpError::BadBitCount},
        {"bit fields at 24 bits", {.compression = BI_BITFIELDS, .masks = {4, 2, 1}}, BmpError::BadBitCount},
        {"embedded JPEG", {.bits = 0, .compression = 4}, BmpError::Unsupported},
        {"embedded PNG", {.bits = 0, .compression = 5}, BmpError::Unsupported},
        {"compression 7", {.compression = 7}, BmpError::BadCompression},
        {"header of 20 bytes", {.header_size = 20}, BmpError::BadHeaderSize},
        {"header of 1 GB", {.header_size = 1u << 30}, BmpError::BadHeaderSize},
        {"OS/2 Huffman", {.header_size = 64, .bits = 1, .compression = 3}, BmpError::Unsupported},
        {"width 0", {.width = 0}, BmpError::BadSize},
        {"width -1", {.width = -1}, BmpError::BadSize},
        {"height 0", {.height = 0}, BmpError::BadSize},
        {"height INT32_MIN", {.height = INT32_MIN}, BmpError::BadSize},
        {"width 65536", {.width = 65536}, BmpError::TooLarge},
        {"height -65536", {.height = -65536}, BmpError::TooLarge},
        // 2^28 + 16384 pixels: refused before the missing bytes are noticed.
        {"16384 x 16385", {.width = 16384, .height = 16385}, BmpError::TooLarge},
        {"16384 x 16384, no pixels", {.width = 16384, .height = 16384}, BmpError::Truncated},
    };
    for (const Case& c : cases) {
        BmpSpec desc = c.desc;
        if (desc.pixels.empty()) desc.pixels = {1, 2, 3, 0};
        BmpImage image;
        EXPECT_EQ(Decode(desc.File(), image), c.error) << c.what;
        EXPECT_TRUE(image.pixels.empty()) << c.what;
    }
}

TEST(BmpDecode, LargestSideIsRead) {
    BmpSpec wide{.width = 65535, .bits = 1, .colors_used = 2, .table = kTwoColours};
    wide.pixels.assign((65535 + 31) / 32 * 4, 0xFF);
    BmpImage image;
    ASSERT_EQ(Decode(wide.File(), image), BmpError::None);
    EXPECT_EQ(image.width, 65535);
    EXPECT_EQ(At(image, 65534, 0), Opaque(40, 50, 60));
}

TEST(BmpDecode, OffsetsAndTablesMustFitTheFile) {
    BmpSpec good{.width = 2, .bits = 8, .colors_used = 2, .table = kTwoColours, .pixels = {1, 0, 0, 0}};
    BmpImage image;
    ASSERT_EQ(Decode(good.File(), image), BmpError::None);

    BmpSpec inside_header = good;
    inside_header.offset = 14 + 20;
    EXPECT_EQ(Decode(inside_header.File(), image), BmpError::BadOffset);
    BmpSpec past_end = good;
    past_end.offset = 10000;
    EXPECT_EQ(Decode(past_end.File(), image), BmpError::BadOffset);
    // A stated table longer than the room before the pixels.
    BmpSpec long_table = good;
    long_table.colors_used = 3;
    EXPECT_EQ(Decode(long_table.File(), image), BmpError::BadPalette);
    BmpSpec huge_table = good;
    huge_table.colors_used = 0xFFFFFFFF;
    EXPECT_EQ(Decode(huge_table.File(), image), BmpError::BadPalette);
}

TEST(BmpDecode, UncompressedPixelsMustAllBeThereButNotTheLastPadding) {
    BmpSpec desc{.width = 3, .height = 2, .pixels = Bytes(24, 7)};
    Bytes file = desc.File();
    BmpImage image;
    file.resize(file.size() - 3);  // the last row's padding
    EXPECT_EQ(Decode(file, image), BmpError::None);
    file.pop_back();
    EXPECT_EQ(Decode(file, image), BmpError::Truncated);
    // 1000 x 1000 pixels claimed by a file of 70 bytes.
    EXPECT_EQ(Decode(BmpSpec{.width = 1000, .height = 1000, .pixels = Bytes(16, 0)}.File(), image),
              BmpError::Truncated);
}

TEST(BmpDecode, FileCutInsideItsHeadersIsRefused) {
    const Bytes whole = Masked(16, {0xF800, 0x07E0, 0x001F}, {1}).File();
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{13}, std::size_t{17},
                             std::size_t{53}, std::size_t{60}}) {
        const Bytes cut(whole.begin(), whole.begin() + size);
        BmpImage image;
        EXPECT_EQ(bmp::DecodeBmpFile(cut.data(), cut.size(), image), BmpError::Truncated) << size;
    }
    BmpImage image;
    const Bytes not_bmp = {'B', 'A', 0, 0};
    EXPECT_EQ(Decode(not_bmp, image), BmpError::BadSignature);
    EXPECT_EQ(bmp::DecodeBmpFile(nullptr, 100, image), BmpError::Truncated);
}

TEST(BmpDecode, EveryErrorHasItsOwnText) {
    std::set<std::string_view> texts;
    for (int i = 0; i < bmp::kBmpErrorCount; ++i) {
        const std::string_view text = bmp::BmpErrorText(static_cast<BmpError>(i));
        EXPECT_FALSE(text.empty()) << i;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), static_cast<std::size_t>(bmp::kBmpErrorCount));
}

// --- Bare DIBs, as inside icons --------------------------------------------------

TEST(BmpDecode, IconDibHasDoubledHeightAndAnAndMask) {
    // 2 x 2 at 32 bits: header height 4, then the colour rows, then 1-bit
    // mask rows of 4 bytes, bottom row first.
    BmpSpec desc{.width = 2, .height = 4, .bits = 32};
    desc.pixels = {1, 1, 1, 0, 2, 2, 2, 0,     // bottom row
                   3, 3, 3, 0, 4, 4, 4, 0xFF,  // top row
                   0x80, 0, 0, 0,              // bottom mask: x = 0 set
                   0x40, 0, 0, 0};             // top mask: x = 1 set
    const Bytes dib = desc.Dib();
    BmpImage image;
    ASSERT_EQ(bmp::DecodeDib(dib.data(), dib.size(), DibLayout::WithAndMask, image), BmpError::None);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(At(image, 0, 0), (std::array<int, 4>{3, 3, 3, 0}));
    EXPECT_EQ(At(image, 1, 0), (std::array<int, 4>{4, 4, 4, 255}));
    EXPECT_EQ(At(image, 0, 1), (std::array<int, 4>{1, 1, 1, 0}));
    EXPECT_EQ(image.and_mask, (Bytes{0, 1, 1, 0}));

    // The top mask row missing: it reads as 0.
    const Bytes cut(dib.begin(), dib.end() - 4);
    ASSERT_EQ(bmp::DecodeDib(cut.data(), cut.size(), DibLayout::WithAndMask, image), BmpError::None);
    EXPECT_EQ(image.and_mask, (Bytes{0, 0, 1, 0}));

    // Read plainly, the same bytes would be a 2 x 4 picture, which they do not hold.
    EXPECT_EQ(bmp::DecodeDib(dib.data(), dib.size(), DibLayout::Plain, image), BmpError::Truncated);
}

TEST(BmpDecode, DibTableLiesBetweenHeaderAndPixels) {
    BmpSpec desc{.width = 2, .height = 2, .bits = 1, .colors_used = 2, .table = kTwoColours,
                 .pixels = {0x40, 0, 0, 0, 0xC0, 0, 0, 0}};
    const Bytes dib = desc.Dib();
    BmpImage image;
    ASSERT_EQ(bmp::DecodeDib(dib.data(), dib.size(), DibLayout::WithAndMask, image), BmpError::None);
    EXPECT_EQ(image.height, 1);
    EXPECT_EQ(At(image, 0, 0), Opaque(10, 20, 30));
    EXPECT_EQ(At(image, 1, 0), Opaque(40, 50, 60));
    EXPECT_EQ(image.and_mask, (Bytes{1, 1}));

    desc.colors_used = 1000;  // the table would run past the bytes
    const Bytes long_table = desc.Dib();
    EXPECT_EQ(bmp::DecodeDib(long_table.data(), long_table.size(), DibLayout::Plain, image),
              BmpError::Truncated);
    BmpSpec top_down = desc;
    top_down.colors_used = 2;
    top_down.height = -2;
    const Bytes down = top_down.Dib();
    EXPECT_EQ(bmp::DecodeDib(down.data(), down.size(), DibLayout::WithAndMask, image), BmpError::BadSize);
}

// --- LoadImageA ------------------------------------------------------------------

class LoadImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("bmp_load_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = (dir_ / name).string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f != nullptr) {
            if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path;
    }

    static HBITMAP Load(const std::string& path, UINT type = IMAGE_BITMAP, int cx = 0,
                        UINT flags = LR_LOADFROMFILE | LR_CREATEDIBSECTION | LR_DEFAULTSIZE) {
        return LoadImageA(nullptr, path, type, cx, 0, flags);
    }

    std::filesystem::path dir_;
};

TEST_F(LoadImageTest, ReadsAFileIntoABottomUpTwentyFourBitSection) {
    // 2 x 2, 8 bits, top-down in the file.
    BmpSpec desc{.width = 2, .height = -2, .bits = 8, .colors_used = 2, .table = kTwoColours,
                 .pixels = {0, 1, 0, 0, 1, 1, 0, 0}};
    const HBITMAP bitmap = Load(Write("p.bmp", desc.File()));
    ASSERT_NE(bitmap, kNullBitmap);
    DIBSECTION ds{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmWidth, 2);
    EXPECT_EQ(ds.dsBm.bmHeight, 2);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 24);
    EXPECT_GT(ds.dsBmih.biHeight, 0);
    const auto* bits = static_cast<const std::uint8_t*>(ds.dsBm.bmBits);
    const int stride = ds.dsBm.bmWidthBytes;
    // The first row in memory is the picture's bottom row: {1, 1}.
    EXPECT_EQ(Bytes(bits, bits + 6), (Bytes{40, 50, 60, 40, 50, 60}));
    EXPECT_EQ(Bytes(bits + stride, bits + stride + 6), (Bytes{10, 20, 30, 40, 50, 60}));
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_F(LoadImageTest, RefusesWhatItCannotRead) {
    const std::string good = Write("good.bmp", BmpSpec{.pixels = {1, 2, 3, 0}}.File());
    const HBITMAP bitmap = Load(good);
    ASSERT_NE(bitmap, kNullBitmap);
    EXPECT_TRUE(DeleteObject(bitmap));

    EXPECT_EQ(Load(good, /*type=*/1), kNullBitmap);       // IMAGE_ICON
    EXPECT_EQ(Load(good, IMAGE_BITMAP, 16), kNullBitmap);  // a desired size
    EXPECT_EQ(Load(good, IMAGE_BITMAP, 0, LR_CREATEDIBSECTION), kNullBitmap);  // not from a file
    EXPECT_EQ(Load((dir_ / "missing.bmp").string()), kNullBitmap);
    EXPECT_EQ(Load(dir_.string()), kNullBitmap);
    EXPECT_EQ(Load(Write("empty.bmp", {})), kNullBitmap);
    EXPECT_EQ(Load(Write("text.bmp", {'h', 'e', 'l', 'l', 'o'})), kNullBitmap);
    EXPECT_EQ(LoadBitmapFromMemory(nullptr, 0), kNullBitmap);
}

TEST(BmpMeasure, TheBytesNeededEndWithThePixelRows) {
    // 3 x 2 at 24 bits: rows of 9 bytes padded to 12, after 54 bytes of headers.
    Bytes file = BmpSpec{.width = 3, .height = 2, .pixels = Bytes(24, 7)}.File();
    file.resize(file.size() + 1000, 0xEE);  // what follows the pixels is never needed
    bmp::BmpExtent extent;
    ASSERT_EQ(bmp::MeasureBmpFile(file.data(), file.size(), file.size(), extent), BmpError::None);
    EXPECT_EQ(extent.bytes, 54u + 24u);
    EXPECT_EQ(extent.width, 3);
    EXPECT_EQ(extent.height, 2);

    // The start of a file is enough to tell; an RLE stream runs to the file's end.
    Bytes rle = BmpSpec{.bits = 8, .compression = BI_RLE8, .colors_used = 2, .table = kTwoColours,
                        .pixels = {1, 1, 0, 1}}.File();
    rle.resize(bmp::kBmpHeadBytes);
    ASSERT_EQ(bmp::MeasureBmpFile(rle.data(), rle.size(), 1u << 20, extent), BmpError::None);
    EXPECT_EQ(extent.bytes, 1u << 20);

    // Headers the decoder refuses are refused from the start alone.
    const Bytes text = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(bmp::MeasureBmpFile(text.data(), text.size(), 1u << 30, extent), BmpError::BadSignature);
    Bytes huge = BmpSpec{.width = 70000}.File();
    huge.resize(bmp::kBmpHeadBytes);
    EXPECT_EQ(bmp::MeasureBmpFile(huge.data(), huge.size(), 1u << 30, extent), BmpError::TooLarge);
    // A start shorter than the headers may be cannot tell.
    EXPECT_EQ(bmp::MeasureBmpFile(file.data(), 60, file.size(), extent), BmpError::Truncated);
}

TEST_F(LoadImageTest, AFileLongerThanItsPixelsGivesTheSamePicture) {
    // 1 x 1, then a hole of 2 GiB that no reader needs to look at.
    const std::string path = Write("long.bmp", BmpSpec{.pixels = {1, 2, 3, 0}}.File());
    std::filesystem::resize_file(path, std::uintmax_t{2} << 30);
    const HBITMAP bitmap = Load(path);
    ASSERT_NE(bitmap, kNullBitmap);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    const auto* bits = static_cast<const std::uint8_t*>(bm.bmBits);
    EXPECT_EQ(Bytes(bits, bits + 3), (Bytes{1, 2, 3}));
    EXPECT_TRUE(DeleteObject(bitmap));
}

}  // namespace
}  // namespace platform
