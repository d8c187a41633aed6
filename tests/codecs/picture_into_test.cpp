// Decoding straight into a caller's 24-bit rows against the picture
// decoder's bitmap drawn at its own size onto a zeroed 24-bit bitmap by the
// plain halftone filter: the same bytes, padding included, and the same
// errors, for every kind of JPEG, PNG, GIF and BMP the readers meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "area_average/area_average.h"
#include "gdi_test_support.h"
#include "picture_test_support.h"
#include "platform/bitmap_file.h"

namespace {

using namespace picture_test;
using platform::DecodeError;
using platform::Rows24;

struct Rows {
    int width = 0, height = 0;
    Bytes bytes;  // bottom-up rows padded to 4 bytes
};

// Rounds a row of 3-byte pixels up to a multiple of 4. Width 37 gives 111 bytes, and (111 + 3) / 4
// * 4 = 112, so one padding byte; width 3 gives 12 and no padding.
std::ptrdiff_t Stride(int width) { return (std::ptrdiff_t{width} * 3 + 3) / 4 * 4; }

// What the copy through a bitmap leaves: the picture drawn onto a zeroed
// 24-bit section of its size.
struct Outcome {
    DecodeError error = DecodeError::None;
    std::string detail;
    // Set when the file is left to another kind of picture. The error then stays None and the rows
    // stay empty, so this flag has to be looked at before the rows.
    bool not_a_bitmap = false;
    Rows rows;
    // Rows from the top told final while decoding, with their bytes then.
    std::vector<std::pair<int, Bytes>> told;
};

// Makes the reference: loads the picture as a bitmap, then blits it 1:1 onto a 24-bit section and
// keeps the section's bytes. A failed load returns early with the error and detail and no rows.
Outcome ThroughBitmap(const Bytes& file) {
    using namespace platform;
    Outcome out;
    DecodeResult decoded = LoadPictureFromMemory(file.data(), file.size());
    out.error = decoded.error;
    out.detail = decoded.detail;
    if (decoded.picture == nullptr) return out;
    if (decoded.picture->Type() != PictureType::Bitmap) {
        // Clears the detail as well, so that nothing but the flag is left to compare.
        out = {};
        out.not_a_bitmap = true;
        return out;
    }
    const int w = decoded.picture->Width(), h = decoded.picture->Height();
    testing_support::Section dst(w, h, 24);
    HDC src = CreateCompatibleDC(kNullDC);
    HGDIOBJ previous = SelectObject(src, decoded.picture->Handle());
    SetStretchBltMode(dst.dc(), HALFTONE);
    // The kernel path outlives this call, so the current one is saved and set again after the
    // blit. The blit is checked with EXPECT, which does not return, so the path and the DC are
    // restored even when it fails.
    const area_average::KernelPath saved = area_average::CurrentKernelPath();
    area_average::SetKernelPath(area_average::KernelPath::Plain);
    EXPECT_EQ(StretchBlt(dst.dc(), 0, 0, w, h, src, 0, 0, w, h, SRCCOPY), TRUE);
    area_average::SetKernelPath(saved);
    // A bitmap should not stay selected in a DC when its owner deletes it, so the DC's first
    // bitmap goes back before the DC is deleted.
    SelectObject(src, previous);
    DeleteDC(src);
    out.rows = {w, h, Bytes(dst.bits(), dst.bits() + dst.size())};
    return out;
}

// Decodes into a buffer that the row source allocates once the decoder asks for rows of a given
// size. Both callbacks write to the one Outcome by reference, which therefore has to outlive the
// load call.
Outcome Straight(const Bytes& file) {
    Outcome out;
    const platform::Rows24Source rows = [&out](std::int32_t w, std::int32_t h) {
        // A second request would replace the buffer whose address the decoder already holds.
        EXPECT_EQ(out.rows.bytes.size(), 0u) << "rows asked for twice";
        // Starts at zero like the section in ThroughBitmap, so padding bytes that the decoder
        // leaves alone still compare equal.
        out.rows = {w, h, Bytes(std::size_t(Stride(w) * h), 0)};
        Rows24 given{out.rows.bytes.data(), Stride(w)};
        given.final_rows = [&out](std::int32_t first, std::int32_t end) {
            for (std::int32_t y = first; y < end; ++y) {
                // Rows are told counting from the top but stored from the bottom. With 21 rows of
                // 112 bytes, row 0 starts at 20 * 112 = 2240 and row 20 at 0.
                const auto row = out.rows.bytes.begin() + (out.rows.height - 1 - y) * Stride(out.rows.width);
                // Copies the row at this moment; ExpectSame later holds the copy against the
                // finished buffer to catch a write that came after the telling.
                out.told.emplace_back(y, Bytes(row, row + Stride(out.rows.width)));
            }
        };
        return given;
    };
    const platform::DecodeIntoResult result =
        platform::LoadPictureIntoFromMemory(file.data(), file.size(), rows);
    out.error = result.error;
    out.detail = result.detail;
    out.not_a_bitmap = result.not_a_bitmap;
    // A decoder may fail after it was given rows. ThroughBitmap has none on failure, so the
    // part-filled ones are dropped before the two are compared.
    if (result.error != DecodeError::None || result.not_a_bitmap) out.rows = {};
    return out;
}

// Runs one file through both paths and compares them. It asks only that they agree, not that
// either is right, so a cut file may give a picture or an error as long as both paths give the
// same.
void ExpectSame(const Bytes& file, const std::string& name) {
    SCOPED_TRACE(name);
    const Outcome want = ThroughBitmap(file);
    const Outcome got = Straight(file);
    if (got.not_a_bitmap) {
        // Left to LoadPicture, which gives no bitmap for it either.
        EXPECT_TRUE(want.not_a_bitmap || want.error != DecodeError::None);
        EXPECT_EQ(int(got.error), int(DecodeError::None));
        return;
    }
    EXPECT_EQ(int(got.error), int(want.error));
    EXPECT_EQ(got.detail, want.detail);
    EXPECT_EQ(got.not_a_bitmap, want.not_a_bitmap);
    EXPECT_EQ(got.rows.width, want.rows.width);
    EXPECT_EQ(got.rows.height, want.rows.height);
    // The loop below indexes both buffers with one counter, so unequal sizes have to stop here.
    // Inside the loop ASSERT ends at the first differing byte instead of reporting thousands.
    ASSERT_EQ(got.rows.bytes.size(), want.rows.bytes.size());
    for (std::size_t i = 0; i < got.rows.bytes.size(); ++i)
        ASSERT_EQ(int(got.rows.bytes[i]), int(want.rows.bytes[i])) << "byte " << i;
    // A row told final held its last bytes then, and is told once.
    std::vector<bool> seen(std::size_t(got.rows.height), false);
    for (const auto& [y, bytes] : got.told) {
        // Guards the indexing below. After an error the height is 0, so a row told before the
        // failure stops the check here.
        ASSERT_TRUE(y >= 0 && y < got.rows.height) << "row " << y;
        EXPECT_FALSE(seen[std::size_t(y)]) << "row " << y << " told twice";
        seen[std::size_t(y)] = true;
        const auto row = got.rows.bytes.begin() + (got.rows.height - 1 - y) * Stride(got.rows.width);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), row)) << "row " << y << " changed after it was told final";
    }
}

TEST(PictureInto, JpegOfEveryColourLayoutAndOrientation) {
    // Neither side is a multiple of 8, so the blocks at the right and bottom edges are partly
    // filled, and each row of 111 bytes has one byte of padding to compare.
    const int w = 37, h = 21;
    const Bytes rgb = Noise(std::size_t(w) * h * 3, 1);
    const Bytes grey = Noise(std::size_t(w) * h, 2);
    const Bytes cmyk = Noise(std::size_t(w) * h * 4, 3);
    ExpectSame(EncodeJpeg(w, h, 3, rgb), "baseline");
    JpegOptions progressive;
    progressive.progressive = true;
    const Bytes progressive_file = EncodeJpeg(w, h, 3, rgb, progressive);
    ExpectSame(progressive_file, "progressive");
    ExpectSame(Bytes(progressive_file.begin(), progressive_file.begin() + progressive_file.size() * 2 / 3),
               "progressive, cut short");
    JpegOptions grey_file;
    grey_file.in_space = grey_file.file_space = JCS_GRAYSCALE;
    ExpectSame(EncodeJpeg(w, h, 1, grey, grey_file), "grey");
    for (const bool adobe : {true, false}) {
        JpegOptions o;
        o.in_space = o.file_space = JCS_CMYK;
        o.adobe_marker = adobe;
        ExpectSame(EncodeJpeg(w, h, 4, cmyk, o), adobe ? "Adobe CMYK" : "plain CMYK");
    }
    // Orientations 5 to 8 swap the sides: the upright picture is 21 x 37, with rows of 63 bytes
    // padded to 64. The helper's flag alternates, so both of its values are met.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        JpegOptions o;
        o.app1 = ExifWithOrientation(orientation, orientation % 2 == 0);
        ExpectSame(EncodeJpeg(w, h, 3, rgb, o), "orientation " + std::to_string(orientation));
        // The options keep their orientation tag; only the colour spaces change for the grey file.
        o.in_space = o.file_space = JCS_GRAYSCALE;
        ExpectSame(EncodeJpeg(w, h, 1, grey, o), "grey, orientation " + std::to_string(orientation));
    }
    const Bytes baseline = EncodeJpeg(w, h, 3, rgb);
    ExpectSame(Bytes(baseline.begin(), baseline.begin() + baseline.size() / 2), "cut inside the pixels");
    ExpectSame(Bytes(baseline.begin(), baseline.begin() + 40), "cut inside the header");
}

// Rows as PNG stores them: `channels` samples of `depth` bits a pixel.
PngSpec NoisyPng(int w, int h, int color_type, int depth, bool interlaced, std::uint32_t seed) {
    PngSpec desc;
    desc.width = w;
    desc.height = h;
    desc.color_type = color_type;
    desc.bit_depth = depth;
    desc.interlaced = interlaced;
    int channels = 1;
    if (color_type == PNG_COLOR_TYPE_RGB) channels = 3;
    if (color_type == PNG_COLOR_TYPE_RGBA) channels = 4;
    if (color_type == PNG_COLOR_TYPE_GRAY_ALPHA) channels = 2;
    // Bits are rounded up to whole bytes, as PNG packs samples: 33 grey pixels of 1 bit take (33 +
    // 7) / 8 = 5 bytes. Grey and palette pictures keep the single channel set above.
    const std::size_t row_bytes = (std::size_t(w) * channels * depth + 7) / 8;
    for (int y = 0; y < h; ++y) desc.rows.push_back(Noise(row_bytes, seed + std::uint32_t(y)));
    if (color_type == PNG_COLOR_TYPE_PALETTE) {
        // One colour for each value an index of this depth can take, so that noise never points
        // past the palette. The products wrap at 256, which keeps the colours varied.
        for (int i = 0; i < (1 << depth); ++i)
            desc.palette.push_back({png_byte(i * 37), png_byte(255 - i * 11), png_byte(i * 101)});
        // Only the first half of the palette gets an alpha: at depth 2, entries 0 and 1 get 0 and
        // 53. PNG takes entries past the end of the list as opaque, so both kinds occur.
        for (int i = 0; i < (1 << depth) / 2; ++i) desc.trns_alpha.push_back(png_byte(i * 53));
    }
    return desc;
}

// Which rows the readers tell final as they go (ExpectSame checks that they
// are): all of them, from the top or from the bottom, where each decoded row
// is one upright row written once; none where rows are turned into columns
// or filled pass by pass.
TEST(PictureInto, RowsAreToldFinalWhereTheReaderKnows) {
    const int w = 37, h = 21;
    const Bytes rgb = Noise(std::size_t(w) * h * 3, 4);
    auto turned = [&](int orientation) {
        JpegOptions o;
        o.app1 = ExifWithOrientation(orientation, false);
        return EncodeJpeg(w, h, 3, rgb, o);
    };
    JpegOptions progressive;
    progressive.progressive = true;
    const PngSpec rgba = NoisyPng(w, h, PNG_COLOR_TYPE_RGBA, 8, false, 5);
    PngSpec interlaced = rgba;
    interlaced.interlaced = true;
    const struct {
        const char* name;
        Bytes file;
        // A picture stored upside down is decoded from its bottom upright row, so the first row
        // told is h - 1 = 20.
        int first_told;  // -1: none told
    } cases[] = {
        {"baseline JPEG", EncodeJpeg(w, h, 3, rgb), 0},
        {"progressive JPEG", EncodeJpeg(w, h, 3, rgb, progressive), 0},
        {"JPEG turned half round", turned(3), h - 1},
        {"JPEG turned a quarter", turned(6), -1},
        {"PNG", EncodePng(NoisyPng(w, h, PNG_COLOR_TYPE_RGB, 8, false, 6)), 0},
        {"PNG with alpha", EncodePng(rgba), 0},
        {"interlaced PNG", EncodePng(interlaced), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSame(c.file, c.name);
        // ExpectSame keeps its outcome to itself, so the file is decoded once more to see what was
        // told.
        const Outcome got = Straight(c.file);
        if (c.first_told < 0) {
            EXPECT_TRUE(got.told.empty());
            continue;
        }
        // ExpectSame has checked that rows are in range and told once, so h of them means every
        // row was told.
        ASSERT_EQ(got.told.size(), std::size_t(h));
        EXPECT_EQ(got.told.front().first, c.first_told);
    }
}

TEST(PictureInto, PngOfEveryColourTypeDepthAndInterlace) {
    struct Type {
        int color_type;
        std::vector<int> depths;
    };
    const Type types[] = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}},   {PNG_COLOR_TYPE_RGB, {8, 16}},
        {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}},     {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
        {PNG_COLOR_TYPE_RGBA, {8, 16}},
    };
    // Sizes whose interlace passes are partly empty, and one of many rows.
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {3, 5}, {9, 2}, {33, 17}};
    std::uint32_t seed = 10;
    for (const Type& t : types)
        for (const int depth : t.depths)
            for (const auto& [w, h] : sizes)
                for (const bool interlaced : {false, true}) {
                    const PngSpec desc = NoisyPng(w, h, t.color_type, depth, interlaced, seed++);
                    ExpectSame(EncodePng(desc), "colour type " + std::to_string(t.color_type) + ", " +
                                                    std::to_string(depth) + " bits, " + std::to_string(w) +
                                                    " x " + std::to_string(h) +
                                                    (interlaced ? ", interlaced" : ""));
                }
    const Bytes file = EncodePng(NoisyPng(33, 17, PNG_COLOR_TYPE_RGBA, 8, true, 99));
    ExpectSame(Bytes(file.begin(), file.begin() + file.size() / 2), "interlaced with alpha, cut short");
}

TEST(PictureInto, GifFramesClippedTransparentAndInterlaced) {
    std::vector<GifColorType> map;
    for (int i = 0; i < 16; ++i) map.push_back({GifByteType(i * 16), GifByteType(255 - i * 9), GifByteType(i * 5)});
    for (const bool interlaced : {false, true}) {
        for (const int transparent : {-1, 3}) {
            GifSpec desc;
            desc.screen_width = 13;
            desc.screen_height = 11;
            desc.global_map = map;
            desc.transparent = transparent;
            GifFrame frame;
            frame.left = 4;
            frame.top = 2;
            // 4 + 12 = 16 is past the width of 13, and 2 + 14 = 16 past the height of 11, which
            // leaves 9 x 9 pixels in view.
            frame.width = 12;  // reaches past the screen's right and bottom edges
            frame.height = 14;
            frame.interlaced = interlaced;
            frame.indices = Noise(std::size_t(frame.width) * frame.height, 5);
            // The table has 16 colours, so indices 16 to 19 have none. Index 3, the transparent
            // one in half of the cases, stays in range.
            for (std::uint8_t& i : frame.indices) i = std::uint8_t(i % 20);  // some past the table
            desc.frames.push_back(frame);
            ExpectSame(EncodeGif(desc), std::string(interlaced ? "interlaced" : "plain") +
                                            (transparent >= 0 ? ", transparent" : ""));
        }
    }
}

TEST(PictureInto, BmpIconsMetafilesAndNonPicturesAnswerAsTheDecoderDoes) {
    // A 3 x 2 24-bit BMP: 54 bytes of headers, rows of 12 bytes.
    Bytes bmp = {'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0};
    // The header fields not listed above are zero, compression among them. Two rows of 12 bytes
    // after 54 make the 78 bytes that the file header states.
    bmp.resize(54, 0);
    const Bytes pixels = Noise(24, 7);
    bmp.insert(bmp.end(), pixels.begin(), pixels.end());
    ExpectSame(bmp, "24-bit BMP");
    ExpectSame(Bytes(bmp.begin(), bmp.begin() + 60), "BMP cut short");
    // An icon directory with one 1 x 1 32-bit entry.
    Bytes ico = {0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 32, 0, 48, 0, 0, 0, 22, 0, 0, 0};
    // The height is 2 for a 1 x 1 icon because it counts the colour image and the mask. Each is
    // one 4-byte row, so 40 + 8 gives the 48 bytes named in the directory.
    Bytes dib = {40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0};
    dib.resize(40, 0);
    dib.insert(dib.end(), {1, 2, 3, 255, 0, 0, 0, 0});
    ico.insert(ico.end(), dib.begin(), dib.end());
    ExpectSame(ico, "icon");
    // ExpectSame would also pass if both paths failed alike, so the flag is checked by itself.
    EXPECT_TRUE(Straight(ico).not_a_bitmap);
    const Bytes metafile = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0};
    ExpectSame(metafile, "metafile");
    EXPECT_TRUE(Straight(metafile).not_a_bitmap);
    ExpectSame(Bytes{'h', 'e', 'l', 'l', 'o'}, "text");
    // An empty vector may hand over a null pointer with size 0.
    ExpectSame(Bytes{}, "empty");
}

TEST(PictureInto, RowsThatCannotBeHadStopTheDecodeAsOutOfMemory) {
    const Bytes file = EncodePng(NoisyPng(5, 4, PNG_COLOR_TYPE_RGB, 8, false, 1));
    // An empty Rows24 has no buffer, which is how a source says it could not provide the rows.
    const platform::Rows24Source none = [](std::int32_t, std::int32_t) { return Rows24{}; };
    EXPECT_EQ(int(platform::LoadPictureIntoFromMemory(file.data(), file.size(), none).error),
              int(DecodeError::OutOfMemory));
}

// The system loader's reading into rows equals its section's pixels.
TEST(PictureInto, BitmapLoaderRowsEqualItsSection) {
    Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54 + 8, 0, 0, 0, 40, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0, 1, 0, 1, 0};
    bmp.resize(54, 0);
    bmp.insert(bmp.end(), {10, 20, 30, 0, 200, 100, 50, 0});  // two colours
    // Three rows of 5 one-bit pixels, highest bit first, each padded to 4 bytes: 0xA8 is 10101 and
    // then unused bits.
    bmp.insert(bmp.end(), {0xA8, 0, 0, 0, 0x50, 0, 0, 0, 0xF8, 0, 0, 0});
    const platform::HBITMAP section = platform::LoadBitmapFromMemory(bmp.data(), bmp.size());
    ASSERT_NE(section, platform::kNullBitmap);
    platform::DIBSECTION ds{};
    // The full DIBSECTION size comes back only for a section, which makes the bits pointer below
    // usable.
    ASSERT_EQ(platform::GetObjectA(section, sizeof ds, &ds), int(sizeof ds));
    const auto* bits = static_cast<const std::uint8_t*>(ds.dsBm.bmBits);
    // The pixels belong to the section, so they are copied before it is deleted.
    const Bytes want(bits, bits + Stride(5) * 3);
    platform::DeleteObject(section);

    Bytes got(std::size_t(Stride(5) * 3), 0);
    const platform::Rows24Source rows = [&got](std::int32_t w, std::int32_t h) {
        EXPECT_EQ(w, 5);
        EXPECT_EQ(h, 3);
        return Rows24{got.data(), Stride(5)};
    };
    ASSERT_TRUE(platform::LoadBitmapIntoFromMemory(bmp.data(), bmp.size(), rows));
    EXPECT_EQ(got, want);
    // 60 bytes end inside the colour table, which runs from 54 to 62.
    EXPECT_FALSE(platform::LoadBitmapIntoFromMemory(bmp.data(), 60, rows));
}

}  // namespace
