// The image loader: which files give a picture, what the surface holds
// afterwards, and what it keeps when nothing could be read.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "scale/surface.h"

namespace {

namespace fs = std::filesystem;
using scale::ClsDIB;
using scale::LoadDIB;
using Bytes = std::vector<std::uint8_t>;
using BGR = std::array<std::uint8_t, 3>;

const fs::path kFixtures = fs::path(VS_FIXTURES) / "surface";

// Stores the low `size` bytes of v, lowest first: 640 in 4 bytes becomes 80 02 00 00 in hex. The
// vector must already reach past at + size - 1, since nothing is grown here.
void PutLE(Bytes& b, std::size_t at, std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// An uncompressed bottom-up BMP file; `pixel(x, y)` gives the colour of
// column x, line y from the top, or its palette index at 8 bits.
Bytes MakeBmp(std::int32_t w, std::int32_t h, int bits, const std::vector<BGR>& palette,
              const std::function<BGR(int, int)>& pixel) {
    // Rows are padded to 4 bytes: 5 pixels take 8 bytes at 8 bits and 16 at 24 bits. The division
    // is exact for these whole-byte depths only.
    const std::uint32_t stride = (w * bits / 8 + 3) & ~3u;
    // The pixels follow the 14-byte file header, the 40-byte information header and 4 bytes per
    // palette entry, so three colours put them at 66.
    const std::uint32_t offset = 54 + 4 * static_cast<std::uint32_t>(palette.size());
    // Starting from zeros settles the header fields not written below, among them compression,
    // where 0 means uncompressed, and also the row padding.
    Bytes b(offset + stride * h, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutLE(b, 2, static_cast<std::uint32_t>(b.size()), 4);
    PutLE(b, 10, offset, 4);
    PutLE(b, 14, 40, 4);
    PutLE(b, 18, w, 4);
    PutLE(b, 22, h, 4);
    PutLE(b, 26, 1, 2);
    PutLE(b, 28, bits, 2);
    PutLE(b, 46, static_cast<std::uint32_t>(palette.size()), 4);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // Three bytes are copied into a four-byte entry; the reserved byte stays zero.
        std::memcpy(&b[54 + 4 * i], palette[i].data(), 3);
    }
    for (int y = 0; y < h; ++y) {
        // Line y from the top goes to file row h - 1 - y, because a positive height in the header
        // means bottom-up storage.
        std::uint8_t* row = &b[offset + (h - 1 - y) * stride];
        for (int x = 0; x < w; ++x) {
            const BGR c = pixel(x, y);
            if (bits == 8) {
                // At 8 bits the callback's first byte is the palette index and the other two are
                // ignored.
                row[x] = c[0];
            } else {
                std::memcpy(row + 3 * x, c.data(), 3);
            }
        }
    }
    return b;
}

// Reads blue, green and red at (x, y) counted from the top. It suits 24-bit and 32-bit surfaces; a
// 16-bit pixel has no separate byte per channel.
BGR At(const ClsDIB& s, int x, int y) {
    const int bytesPerPixel = s.ColorBit() / 8;
    const std::uint8_t* p =
        s.DataPtr() + (s.Height() - 1 - y) * s.WidthBytes() + bytesPerPixel * x;
    return {p[0], p[1], p[2]};
}

// The 7 x 5 grid that grid.gif and grid.png hold (red x * 36, green y * 60,
// blue (x * 5 + y * 11) mod 256), as blue, green, red.
BGR GridColour(int x, int y) {
    // Within the grid the largest values, at (6, 4), are blue 74, green 240 and red 216, so no
    // channel overflows its byte.
    return {static_cast<std::uint8_t>((x * 5 + y * 11) % 256), static_cast<std::uint8_t>(y * 60),
            static_cast<std::uint8_t>(x * 36)};
}

class LoadDIBTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vs-load-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable string, and dir_
        // takes the name only after that has succeeded.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, const Bytes& bytes) {
        const fs::path p = dir_ / name;
        // The stream is a temporary, destroyed at the end of this statement; that flushes and
        // closes the file before a test hands its path to the loader.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p.string();
    }
    static std::string Fixture(const char* name) {
        const fs::path p = kFixtures / name;
        return p.string();
    }
    fs::path dir_;
};

TEST_F(LoadDIBTest, A24BitBmpArrivesPixelForPixel) {
    // The casts keep the low 8 bits, so the colours repeat every 256 columns and lines; within
    // such a block, each position has a colour of its own.
    auto colour = [](int x, int y) {
        return BGR{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                   static_cast<std::uint8_t>(x ^ y)};
    };
    const std::string path = Write("big.bmp", MakeBmp(640, 480, 24, {}, colour));
    ClsDIB s;
    ASSERT_TRUE(LoadDIB(s, path, true, 24));
    EXPECT_EQ(s.Width(), 640);
    EXPECT_EQ(s.Height(), 480);
    EXPECT_EQ(s.ColorBit(), 24);
    EXPECT_EQ(s.WidthBytes(), 1920);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            // An assertion, so a broken load stops at the first wrong pixel instead of reporting
            // up to 307200 of them.
            ASSERT_EQ(At(s, x, y), colour(x, y)) << "at " << x << "," << y;
        }
    }
}

TEST_F(LoadDIBTest, An8BitBmpBecomes24BitsWithItsTableColours) {
    // The three colours differ in their channels, so an index off by one or a swap of red and blue
    // in the table changes the result.
    const std::vector<BGR> palette = {{10, 20, 30}, {200, 100, 50}, {0, 255, 0}};
    auto index = [](int x, int y) { return BGR{static_cast<std::uint8_t>((x + y) % 3), 0, 0}; };
    const std::string path = Write("pal8.bmp", MakeBmp(5, 3, 8, palette, index));
    ClsDIB s;
    ASSERT_TRUE(LoadDIB(s, path));
    EXPECT_EQ(s.ColorBit(), 24);
    // The row length belongs to the new surface, 15 bytes rounded up to 16, not to the file, whose
    // 8-bit rows take 8.
    EXPECT_EQ(s.WidthBytes(), 16);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(At(s, x, y), palette[(x + y) % 3]) << "at " << x << "," << y;
        }
    }
}

TEST_F(LoadDIBTest, TheRequestedDepthIsTheNewSurfacesDepth) {
    // Only shape and depth are compared, which also hold at 16 bits, where At could not read the
    // pixels.
    for (const std::int32_t bits : {16, 24, 32}) {
        ClsDIB s;
        ASSERT_TRUE(LoadDIB(s, Fixture("grid.png"), true, bits)) << bits;
        EXPECT_EQ(s.ColorBit(), bits);
        EXPECT_EQ(s.Width(), 7);
        EXPECT_EQ(s.Height(), 5);
    }
}

TEST_F(LoadDIBTest, GifAndPngComeThroughTheDecoderExactly) {
    for (const char* name : {"grid.gif", "grid.png"}) {
        ClsDIB s;
        ASSERT_TRUE(LoadDIB(s, Fixture(name))) << name;
        ASSERT_EQ(s.Width(), 7);
        ASSERT_EQ(s.Height(), 5);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                // Exact equality is fair here because both formats are lossless and the grid's 35
                // pixels fit a GIF palette.
                EXPECT_EQ(At(s, x, y), GridColour(x, y)) << name << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(LoadDIBTest, JpegQuadrantsKeepTheirColours) {
    ClsDIB s;
    ASSERT_TRUE(LoadDIB(s, Fixture("quads.jpg")));
    ASSERT_EQ(s.Width(), 16);
    ASSERT_EQ(s.Height(), 16);
    // Flat 8 x 8 blocks decode within a step or two of their colour.
    const std::array<std::pair<std::array<int, 2>, BGR>, 4> quads = {{
        {{3, 3}, {0, 0, 255}},
        {{12, 3}, {0, 255, 0}},
        {{3, 12}, {255, 0, 0}},
        {{12, 12}, {255, 255, 255}},
    }};
    for (const auto& [where, want] : quads) {
        const BGR got = At(s, where[0], where[1]);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 3) << where[0] << "," << where[1];
    }
}

// A surface holding a bitmap that a failed load must not change.
class KeptSurface : public LoadDIBTest {
protected:
    void SetUp() override {
        // The base set-up comes first, since it makes the folder that Write and the missing-file
        // path rely on.
        LoadDIBTest::SetUp();
        ASSERT_TRUE(s_.Create(4, 4, 24, false));
        std::memset(s_.DataPtr(), 0x3C, s_.DataSize());
        data_ = s_.DataPtr();
    }
    void ExpectKept() {
        // The same address shows that the bitmap was not replaced by an equal one, and the byte
        // comparison that it was not drawn on.
        EXPECT_EQ(s_.DataPtr(), data_);
        EXPECT_EQ(s_.Width(), 4);
        EXPECT_EQ(s_.Height(), 4);
        EXPECT_EQ(s_.ColorBit(), 24);
        EXPECT_EQ(Bytes(s_.DataPtr(), s_.DataPtr() + s_.DataSize()), Bytes(48, 0x3C));
    }
    ClsDIB s_;
    const std::uint8_t* data_ = nullptr;
};

TEST_F(KeptSurface, FilesWithoutABitmapPictureAreRefused) {
    const std::string cases[] = {
        Fixture("notes.txt"),
        Write("empty.bmp", {}),
        (dir_ / "missing.bmp").string(),
        dir_.string(),
        Fixture("icon.ico"),  // a picture, but an icon
    };
    for (const std::string& path : cases) {
        // Both ways through the loader must refuse: making a new bitmap, and copying onto the one
        // already held.
        for (const bool makeNew : {true, false}) {
            std::string why;
            EXPECT_FALSE(LoadDIB(s_, path, makeNew, 24, &why)) << path;
            EXPECT_FALSE(why.empty()) << path;
            ExpectKept();
        }
    }
}

TEST_F(KeptSurface, ADepthOtherThan16_24_32IsRefusedBeforeReading) {
    for (const std::int32_t bits : {0, 1, 8, 15, 64}) {
        std::string why;
        EXPECT_FALSE(LoadDIB(s_, Fixture("grid.png"), true, bits, &why)) << bits;
        // The message must name the accepted depths, which ties the refusal to the depth and not
        // to the file, a valid picture.
        EXPECT_NE(why.find("16, 24 or 32"), std::string::npos) << why;
        ExpectKept();
    }
    ClsDIB empty;  // an empty surface always gets a new bitmap
    EXPECT_FALSE(LoadDIB(empty, Fixture("grid.png"), false, 8));
    EXPECT_EQ(empty.DataPtr(), nullptr);
}

TEST_F(KeptSurface, WithoutMakeNewTheDepthIsNotLookedAt) {
    // Depth 8 would be refused for a new bitmap, but here the 7 x 5 picture is drawn into the held
    // 4 x 4 surface, which keeps its own 24 bits.
    ASSERT_TRUE(LoadDIB(s_, Fixture("grid.png"), false, 8));
    EXPECT_EQ(s_.DataPtr(), data_);
    EXPECT_EQ(s_.ColorBit(), 24);
}

TEST_F(LoadDIBTest, WithoutMakeNewThePictureIsStretchedOverTheWholeSurface) {
    // 50 x 50, left half red, right half blue: doubled, the halves meet
    // exactly between columns 49 and 50.
    auto halves = [](int x, int) { return x < 25 ? BGR{0, 0, 255} : BGR{255, 0, 0}; };
    const std::string path = Write("halves.bmp", MakeBmp(50, 50, 24, {}, halves));
    ClsDIB s;
    ASSERT_TRUE(s.Create(100, 100, 24));
    const std::uint8_t* data = s.DataPtr();
    ASSERT_TRUE(LoadDIB(s, path, false));
    EXPECT_EQ(s.DataPtr(), data);
    EXPECT_EQ(s.Width(), 100);
    EXPECT_EQ(platform::GetStretchBltMode(s.hDC()), platform::HALFTONE);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            // Column 49 maps to source 24, the last red one, and column 50 to source 25, the first
            // blue one. y needs no halving, as the colour does not depend on it.
            ASSERT_EQ(At(s, x, y), halves(x / 2, y)) << "at " << x << "," << y;
        }
    }
}

TEST_F(LoadDIBTest, MakeNewReplacesAHeldBitmap) {
    ClsDIB s;
    ASSERT_TRUE(s.Create(100, 100, 32));
    ASSERT_TRUE(LoadDIB(s, Fixture("grid.gif"), true, 24));
    EXPECT_EQ(s.Width(), 7);
    EXPECT_EQ(s.ColorBit(), 24);
    // The last pixel of the bottom line is reached only with the new width, height and stride, so
    // leftovers of the 100 x 100 shape would show.
    EXPECT_EQ(At(s, 6, 4), GridColour(6, 4));
}

TEST_F(LoadDIBTest, WithoutASurfaceANewOneIsMadeWhateverTheResult) {
    std::unique_ptr<ClsDIB> failed;
    // The overload taking a unique_ptr fills in a null pointer before the outcome is known, so
    // callers get an empty surface even after a failure.
    EXPECT_FALSE(LoadDIB(failed, (dir_ / "missing.bmp").string()));
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->DataPtr(), nullptr);

    std::unique_ptr<ClsDIB> loaded;
    EXPECT_TRUE(LoadDIB(loaded, Fixture("grid.png")));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Width(), 7);

    ClsDIB* const kept = loaded.get();
    // This failing load gets a surface that holds a picture; the pointer must still own that same
    // object afterwards.
    EXPECT_FALSE(LoadDIB(loaded, Fixture("notes.txt")));
    EXPECT_EQ(loaded.get(), kept) << "a passed surface is used, not replaced";
}

}  // namespace
