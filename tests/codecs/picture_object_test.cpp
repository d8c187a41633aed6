// The picture object and the decoder's entry points: recognition by
// content, files, ownership of the bitmap, drawing.

#include <gtest/gtest.h>

#include <fstream>

#include "crafted_files.h"
#include "picture_test_support.h"

namespace {

using namespace picture_test;
using namespace platform;

// A 24-bit 2 x 2 BMP: bottom row blue, green; top row red, white.
Bytes SmallBmp() {
    Bytes f = {'B', 'M'};
    PutU32(f, 14 + 40 + 16);
    PutU32(f, 0);
    PutU32(f, 14 + 40);
    PutU32(f, 40);
    PutU32(f, 2);
    PutU32(f, 2);
    PutU16(f, 1);
    PutU16(f, 24);
    for (int i = 0; i < 6; ++i) PutU32(f, 0);
    f.insert(f.end(), {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0});
    return f;
}

TEST(PictureObject, BmpIsABitmapWithItsPixels) {
    auto result = Decode(SmallBmp());
    ASSERT_EQ(result.error, DecodeError::None) << result.detail;
    EXPECT_EQ(result.picture->Type(), PictureType::Bitmap);
    Pixels px = ReadBack(*result.picture);
    EXPECT_EQ(px.RgbAt(0, 0).r, 255);
    EXPECT_EQ(px.RgbAt(1, 0).g, 255);
    EXPECT_EQ(px.RgbAt(1, 0).b, 255);
    EXPECT_EQ(px.RgbAt(0, 1).b, 255);
    EXPECT_EQ(px.RgbAt(1, 1).g, 255);
    EXPECT_EQ(px.RgbAt(1, 1).r, 0);
}

TEST(PictureObject, UnknownBytesAreNotAPicture) {
    const Bytes cases[] = {{}, {'h', 'e', 'l', 'l', 'o'}, {0xFF, 0xD8}, {'G', 'I', 'F', '8', '9'}, {'B'}};
    for (const Bytes& b : cases) {
        auto result = LoadPictureFromMemory(b.data(), b.size());
        EXPECT_EQ(result.picture, nullptr);
        EXPECT_NE(result.error, DecodeError::None);
        EXPECT_FALSE(result.detail.empty());
    }
    EXPECT_EQ(LoadPictureFromMemory(nullptr, 0).error, DecodeError::UnknownFormat);
}

TEST(PictureObject, EveryErrorHasWords) {
    for (int e = 0; e <= int(DecodeError::NotWanted); ++e) EXPECT_FALSE(DecodeErrorText(DecodeError(e)).empty());
}

// A caller's own limits are checked from the header in every format: a
// picture within the platform's limits but over the caller's is refused
// with its size, one over the platform's as before.
TEST(PictureObject, TheCallersLimitsRefuseAPictureFromItsHeader) {
    DecodeLimits limits;
    limits.max_side = 1024;
    limits.max_pixels = 1024 * 1024;
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case over[] = {
        {"BMP", crafted::BlackBmp(1100, 3)},
        {"PNG", crafted::BlackPng(1100, 3, false)},
        {"GIF", crafted::GifWithOnePixelFrame(1100, 3)},
        {"JPEG", crafted::EmptyProgressiveJpeg(1100, 3, 1, 1)},
        {"ICO", crafted::IconOfOneImage(crafted::BlackPng(1100, 3, false), 1)},
    };
    for (const Case& c : over) {
        const DecodeResult r = Decode(c.file, limits);
        EXPECT_EQ(r.error, DecodeError::OverCallerLimits) << c.what << ": " << r.detail;
        EXPECT_EQ(r.picture, nullptr);
        EXPECT_EQ(r.width, 1100) << c.what;
        EXPECT_EQ(r.height, 3) << c.what;
        // The same file within the limits it asks for.
        EXPECT_EQ(Decode(c.file).error, DecodeError::None) << c.what << ": " << Decode(c.file).detail;
    }
    EXPECT_EQ(Decode(crafted::BlackPng(70000, 1, false), limits).error, DecodeError::TooLarge);
    EXPECT_EQ(Decode(crafted::GifWithOnePixelFrame(1024, 1024), limits).error, DecodeError::None);
}

TEST(PictureObject, IconsAndMetafilesCanBeRefusedUndecoded) {
    DecodeLimits bitmaps;
    bitmaps.bitmaps_only = true;
    // The image inside is damaged: only a decode would find out.
    const Bytes icon = crafted::IconOfOneImage(crafted::BlackPng(16, 16, true), 1);
    EXPECT_EQ(Decode(icon).error, DecodeError::Corrupt);
    EXPECT_EQ(Decode(icon, bitmaps).error, DecodeError::NotWanted);
    // A metafile's standard header, and no records: only a player would find out.
    const Bytes metafile = {1, 0, 9, 0, 0, 3, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_NE(Decode(metafile).error, DecodeError::NotWanted);
    EXPECT_EQ(Decode(metafile, bitmaps).error, DecodeError::NotWanted);
    EXPECT_EQ(Decode(SmallBmp(), bitmaps).error, DecodeError::None);
}

TEST(PictureObject, FilesAreReadByContentNotName) {
    const std::string path = ::testing::TempDir() + "picture_object_test.jpg";  // a BMP under a JPEG name
    const Bytes bmp = SmallBmp();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
    auto result = LoadPicture(path);
    ASSERT_EQ(result.error, DecodeError::None) << result.detail;
    EXPECT_EQ(result.picture->Width(), 2);
    std::remove(path.c_str());

    EXPECT_EQ(LoadPicture(path).error, DecodeError::CannotOpen);
    EXPECT_EQ(LoadPicture(::testing::TempDir()).error, DecodeError::CannotOpen);
}

TEST(PictureObject, TheBitmapLivesAndDiesWithThePicture) {
    HBITMAP handle = kNullBitmap;
    {
        auto result = Decode(SmallBmp());
        ASSERT_NE(result.picture, nullptr);
        handle = result.picture->Handle();
        BITMAP bm{};
        EXPECT_NE(GetObjectA(handle, sizeof bm, &bm), 0);
    }
    BITMAP bm{};
    EXPECT_EQ(GetObjectA(handle, sizeof bm, &bm), 0);
}

// A 4 x 3 target of 24- or 32-bit pixels, every byte 100, in its own
// context.
struct Target {
    HDC dc = CreateCompatibleDC(kNullDC);
    HBITMAP bitmap = kNullBitmap;
    std::uint8_t* bits = nullptr;
    int pixel_bytes;
    int row_bytes;
    explicit Target(int bit_count = 32) : pixel_bytes(bit_count / 8), row_bytes((4 * pixel_bytes + 3) / 4 * 4) {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 3, 1, WORD(bit_count), BI_RGB, 0, 0, 0, 0, 0};
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<std::uint8_t*>(p);
        if (bits != nullptr) std::memset(bits, 100, std::size_t(row_bytes) * 3);
        SelectObject(dc, bitmap);
    }
    ~Target() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // Pixel (x, y) counted from the top; rows are bottom-up.
    const std::uint8_t* At(int x, int y) const { return bits + (2 - y) * row_bytes + x * pixel_bytes; }
};

TEST(PictureObject, BitmapRenderCopiesAtThePosition) {
    auto result = Decode(SmallBmp());
    ASSERT_NE(result.picture, nullptr);
    for (int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        Target t(bits);
        ASSERT_NE(t.bits, nullptr);
        EXPECT_TRUE(result.picture->Render(t.dc, 1, 1));
        EXPECT_EQ(t.At(1, 1)[2], 255);  // red top-left of the picture
        EXPECT_EQ(t.At(1, 1)[0], 0);
        EXPECT_EQ(t.At(2, 2)[1], 255);  // green bottom-right
        EXPECT_EQ(t.At(2, 2)[0], 0);
        EXPECT_EQ(t.At(0, 0)[0], 100);  // untouched
        EXPECT_EQ(t.At(3, 2)[0], 100);
    }
}

// An icon is blended over what the target holds:
// d' = (s * a + d * (255 - a) + 127) / 255; it is clipped at the edges.
TEST(PictureObject, IconRenderBlendsByAlpha) {
    Bytes dib;
    PutU32(dib, 40);
    PutU32(dib, 2);
    PutU32(dib, 2);  // one row of pixels, doubled
    PutU16(dib, 1);
    PutU16(dib, 32);
    for (int i = 0; i < 6; ++i) PutU32(dib, 0);
    dib.insert(dib.end(), {200, 0, 50, 255, 200, 0, 50, 51});
    PutU32(dib, 0);  // AND mask row
    Bytes file;
    PutU16(file, 0);
    PutU16(file, 1);
    PutU16(file, 1);
    file.insert(file.end(), {2, 1, 0, 0});
    PutU16(file, 1);
    PutU16(file, 32);
    PutU32(file, std::uint32_t(dib.size()));
    PutU32(file, 22);
    file.insert(file.end(), dib.begin(), dib.end());

    auto result = Decode(file);
    ASSERT_EQ(result.error, DecodeError::None) << result.detail;
    ASSERT_EQ(result.picture->Type(), PictureType::Icon);
    for (int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        Target t(bits);
        ASSERT_NE(t.bits, nullptr);
        EXPECT_TRUE(result.picture->Render(t.dc, 2, 2));
        EXPECT_EQ(t.At(2, 2)[0], 200);
        EXPECT_EQ(t.At(2, 2)[1], 0);
        EXPECT_EQ(t.At(2, 2)[2], 50);
        EXPECT_EQ(t.At(3, 2)[0], (200 * 51 + 100 * 204 + 127) / 255);
        EXPECT_EQ(t.At(3, 2)[1], (0 * 51 + 100 * 204 + 127) / 255);
        EXPECT_EQ(t.At(3, 2)[2], (50 * 51 + 100 * 204 + 127) / 255);
        EXPECT_EQ(t.At(1, 2)[0], 100);
        EXPECT_EQ(t.At(3, 1)[0], 100);
        EXPECT_TRUE(result.picture->Render(t.dc, 3, -5));  // wholly clipped: nothing changes, no fault
    }
}

}  // namespace
