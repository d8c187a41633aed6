// The capture: a picture file drawn on black at its own size and read back
// as the 32-bit grid, bottom row first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_pictures.h"
#include "zoomdemo/capture.h"

namespace {

namespace fs = std::filesystem;
using zoomtest::Bmp24;
using zoomtest::Bytes;
using zoomtest::Colour;
using zoomtest::PutLE;

// A 2 x 1 icon of 32-bit pixels with alpha: opaque, then fully transparent.
Bytes TransparentIcon() {
    // The parts are a 6-byte directory, a 16-byte entry, a 40-byte bitmap header, two pixels of 4
    // bytes, and 8 bytes for the mask, whose single row needs 4. The pixels therefore start at 6 +
    // 16 + 40 = 62.
    Bytes b(6 + 16 + 40 + 8 + 8, 0);
    PutLE(b, 2, 1, 2);   // icon
    PutLE(b, 4, 1, 2);   // one entry
    b[6] = 2;            // width
    b[7] = 1;            // height
    PutLE(b, 10, 1, 2);  // planes
    PutLE(b, 12, 32, 2);
    // The entry gives the image's length, 56 bytes from its bitmap header on, and then its offset,
    // 22, just past the directory and the entry.
    PutLE(b, 14, 40 + 8 + 8, 4);
    PutLE(b, 18, 22, 4);
    PutLE(b, 22, 40, 4);
    PutLE(b, 26, 2, 4);
    // An icon's bitmap header counts the mask's rows as well, so a picture one pixel high is
    // stored with height 2, yet must be captured with height 1.
    PutLE(b, 30, 2, 4);  // colour and mask rows
    PutLE(b, 34, 1, 2);
    PutLE(b, 36, 32, 2);
    // Bytes run blue, green, red, alpha. The second pixel is white under alpha 0, so a capture
    // that ignored alpha would show 255 where black is expected.
    const std::uint8_t pixels[8] = {10, 20, 250, 255, 255, 255, 255, 0};
    std::copy(pixels, pixels + 8, b.begin() + 62);
    return b;  // the AND mask stays 0: alpha decides
}

class CaptureTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's real name over the X's, so it needs a writable string, and
        // dir_ is set only once the folder exists.
        std::string pattern = (fs::temp_directory_path() / "vs-zoom-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, const Bytes& bytes) {
        const fs::path p = dir_ / name;
        // The stream is a temporary that ends with this statement, so the file is flushed and
        // closed before its path is handed to a reader.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 std::streamsize(bytes.size()));
        return p.string();
    }

    fs::path dir_;
};

TEST_F(CaptureTest, GridHoldsThePictureBottomRowFirst) {
    // Width 5: 15 bytes a file row, padded to 16, against the grid's 20.
    const zoomdemo::CaptureResult r = zoomdemo::CaptureFile(Write("p.bmp", Bmp24(5, 3)));
    ASSERT_TRUE(r.Ok()) << zoomdemo::CaptureErrorText(r.error) << " " << r.detail;
    ASSERT_EQ(r.grid.Width(), 5);
    ASSERT_EQ(r.grid.Height(), 3);
    ASSERT_EQ(r.grid.Bytes().size(), 5u * 3 * 4);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 5; ++col) {
            const auto want = Colour(col, row);
            // Grid rows have no padding: row 1, column 2 starts at (1 * 5 + 2) * 4 = 28. Keeping
            // the file's 16-byte stride would go wrong from the second row on.
            const std::uint8_t* got = r.grid.Data() + (std::size_t(row) * 5 + col) * 4;
            // Only the three colour bytes are compared; the fourth byte of a grid pixel is left
            // unchecked.
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(got[i], want[i]) << "column " << col << " row " << row << " byte " << i;
            }
        }
    }
}

TEST_F(CaptureTest, TransparentPartsComeOutBlack) {
    const zoomdemo::CaptureResult r = zoomdemo::CaptureFile(Write("t.ico", TransparentIcon()));
    ASSERT_TRUE(r.Ok()) << zoomdemo::CaptureErrorText(r.error) << " " << r.detail;
    ASSERT_EQ(r.grid.Width(), 2);
    ASSERT_EQ(r.grid.Height(), 1);
    const std::uint8_t* p = r.grid.Data();
    EXPECT_EQ(p[0], 10);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 250);
    EXPECT_EQ(p[4], 0);
    EXPECT_EQ(p[5], 0);
    EXPECT_EQ(p[6], 0);
}

TEST_F(CaptureTest, SidesAboveTheLimitAreRefusedWithTheirSize) {
    // Each side is tried alone at 1024, the last size taken, and at 1025, so a check on only one
    // side or on the area would fail here.
    const struct { int width, height; bool refused; } cases[] = {
        {1024, 1, false}, {1, 1024, false}, {1025, 1, true}, {1, 1025, true}};
    for (const auto& c : cases) {
        const zoomdemo::CaptureResult r = zoomdemo::CaptureFile(Write("big.bmp", Bmp24(c.width, c.height)));
        EXPECT_EQ(r.error, c.refused ? zoomdemo::CaptureError::TooLarge : zoomdemo::CaptureError::None)
            << c.width << "x" << c.height;
        // The size is reported for a refused picture too, although its grid stays empty.
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        EXPECT_EQ(r.grid.Empty(), c.refused);
    }
}

TEST_F(CaptureTest, UnreadableFilesAndBitmapsFail) {
    EXPECT_EQ(zoomdemo::CaptureFile((dir_ / "absent.bmp").string()).error,
              zoomdemo::CaptureError::Decode);
    EXPECT_EQ(zoomdemo::CaptureFile(Write("junk.bmp", Bytes(100, 0x42))).error,
              zoomdemo::CaptureError::Decode);
    // No bitmap was created under this handle, so the failure comes from reading the bits, not
    // from decoding.
    const zoomdemo::CaptureResult dead = zoomdemo::ReadBitmapBits(platform::HBITMAP{12345});
    EXPECT_EQ(dead.error, zoomdemo::CaptureError::Read);
    EXPECT_TRUE(dead.grid.Empty());
}

TEST(PersistentImage, OwnsItsBitmapAndFreesItOnce) {
    const Bytes bmp = Bmp24(3, 2);
    platform::DecodeResult decoded = platform::LoadPictureFromMemory(bmp.data(), bmp.size());
    ASSERT_TRUE(decoded.picture);
    std::optional<zoomdemo::PersistentImage> image = zoomdemo::PersistentImage::Draw(*decoded.picture);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Width(), 3);
    EXPECT_EQ(image->Height(), 2);
    // The handle is kept apart from its owner so that it can still be queried after both images
    // are gone.
    const platform::HBITMAP handle = image->Bitmap();
    {
        zoomdemo::PersistentImage moved = std::move(*image);
        // Destroying the source while `moved` lives shows that ownership went with the move: had
        // it freed the bitmap, the reads below would fail.
        image.reset();  // the moved-from image releases nothing
        EXPECT_EQ(moved.Bitmap(), handle);
        EXPECT_EQ(moved.Bits()[0], Colour(0, 0)[0]);
        const zoomdemo::CaptureResult r = zoomdemo::ReadBitmapBits(handle);
        ASSERT_TRUE(r.Ok());
        EXPECT_EQ(r.grid.Data()[4 * 3 + 2], Colour(0, 1)[2]);  // second row, first pixel, red
    }
    // `moved` ended with the block above and took the bitmap with it; GetObjectA returns 0 for a
    // handle that no longer names an object.
    platform::BITMAP record{};
    EXPECT_EQ(platform::GetObjectA(handle, sizeof record, &record), 0) << "bitmap still alive";
}

}  // namespace
