// JPEG through the picture decoder. JPEG is lossy, so colours are compared
// on flat 8 x 8 blocks (every component at full resolution, quality 100)
// within a small tolerance; sizes, orientation and errors are exact.

#include <gtest/gtest.h>

#include <cstdlib>

#include "crafted_files.h"
#include "picture_test_support.h"

namespace {

using namespace picture_test;
using platform::DecodeError;
using platform::PictureType;

constexpr int kTolerance = 3;

::testing::AssertionResult Near(Rgb got, Rgb want) {
    if (std::abs(got.r - want.r) <= kTolerance && std::abs(got.g - want.g) <= kTolerance &&
        std::abs(got.b - want.b) <= kTolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << "," << got.g << "," << got.b << ") want ("
                                         << want.r << "," << want.g << "," << want.b << ")";
}

// Six colours on a 3 x 2 grid of blocks, 24 x 16 pixels: no turn or mirror
// of it looks like another.
const Rgb kGrid[2][3] = {
    {{255, 0, 0}, {255, 255, 0}, {0, 0, 255}},
    {{0, 255, 0}, {255, 255, 255}, {0, 0, 0}},
};

Bytes GridJpeg(const JpegOptions& o = {}) {
    Bytes rgb = Blocks(24, 16, 3, [](int bx, int by) {
        Rgb c = kGrid[by][bx];
        return std::vector<int>{c.r, c.g, c.b};
    });
    return EncodeJpeg(24, 16, 3, rgb, o);
}

TEST(PictureJpeg, BaselineAndProgressiveGiveTheBlockColours) {
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        JpegOptions o;
        o.progressive = progressive;
        auto result = Decode(GridJpeg(o));
        ASSERT_EQ(result.error, DecodeError::None) << result.detail;
        EXPECT_EQ(result.picture->Type(), PictureType::Bitmap);
        ASSERT_EQ(result.picture->Width(), 24);
        ASSERT_EQ(result.picture->Height(), 16);
        Pixels px = ReadBack(*result.picture);
        for (int by = 0; by < 2; ++by)
            for (int bx = 0; bx < 3; ++bx) EXPECT_TRUE(Near(px.RgbAt(bx * 8 + 4, by * 8 + 4), kGrid[by][bx]));
        EXPECT_EQ(px.At(0, 0)[3], 255);  // a plain bitmap is opaque
    }
}

TEST(PictureJpeg, GreyscaleIsWidenedToThreeEqualChannels) {
    Bytes grey = Blocks(16, 8, 1, [](int bx, int) { return std::vector<int>{bx == 0 ? 40 : 210}; });
    JpegOptions o;
    o.in_space = JCS_GRAYSCALE;
    o.file_space = JCS_GRAYSCALE;
    auto result = Decode(EncodeJpeg(16, 8, 1, grey, o));
    ASSERT_EQ(result.error, DecodeError::None) << result.detail;
    Pixels px = ReadBack(*result.picture);
    EXPECT_TRUE(Near(px.RgbAt(4, 4), {40, 40, 40}));
    EXPECT_TRUE(Near(px.RgbAt(12, 4), {210, 210, 210}));
    EXPECT_EQ(px.At(4, 4)[0], px.At(4, 4)[2]);
}

// Four-component files hold C, M, Y, K. Under an Adobe marker the values are
// stored inverted (255 = no ink) and R = C * K / 255, G = M * K / 255,
// B = Y * K / 255, rounded; without one, R = (255 - C)(255 - K) / 255.
TEST(PictureJpeg, CmykAndYcckFollowTheInkFormula) {
    struct Case {
        const char* name;
        J_COLOR_SPACE file_space;
        bool adobe;
    };
    const Case cases[] = {{"Adobe CMYK", JCS_CMYK, true}, {"Adobe YCCK", JCS_YCCK, true}, {"plain CMYK", JCS_CMYK, false}};
    const std::vector<int> stored[2] = {{255, 128, 0, 200}, {30, 220, 160, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes cmyk = Blocks(16, 8, 4, [&](int bx, int) { return stored[bx]; });
        JpegOptions o;
        o.in_space = JCS_CMYK;
        o.file_space = c.file_space;
        o.adobe_marker = c.adobe;
        auto result = Decode(EncodeJpeg(16, 8, 4, cmyk, o));
        ASSERT_EQ(result.error, DecodeError::None) << result.detail;
        Pixels px = ReadBack(*result.picture);
        for (int bx = 0; bx < 2; ++bx) {
            const std::vector<int>& v = stored[bx];
            auto ink = [&](int i) {
                return c.adobe ? (v[i] * v[3] + 127) / 255 : ((255 - v[i]) * (255 - v[3]) + 127) / 255;
            };
            EXPECT_TRUE(Near(px.RgbAt(bx * 8 + 4, 4), {ink(0), ink(1), ink(2)})) << "block " << bx;
        }
    }
}

// The files above are written by the same library that reads them; this
// one comes from another encoder (ImageMagick, which stores CMYK the Adobe
// way), with the colours ImageMagick itself shows for it.
TEST(PictureJpeg, CmykFromAnotherEncoderShowsItsColours) {
    auto result = platform::LoadPicture(VS_FIXTURES "/pictures/cmyk-yellow-to-cyan.jpg");
    ASSERT_EQ(result.error, DecodeError::None) << result.detail;
    ASSERT_EQ(result.picture->Width(), 12);
    ASSERT_EQ(result.picture->Height(), 10);
    Pixels px = ReadBack(*result.picture);
    EXPECT_TRUE(Near(px.RgbAt(0, 0), {255, 255, 1}));
    EXPECT_TRUE(Near(px.RgbAt(6, 5), {113, 255, 142}));
    EXPECT_TRUE(Near(px.RgbAt(11, 9), {1, 255, 255}));
}

// Where the stored top-left (red), top-right (blue) and bottom-left (green)
// blocks' colours must appear once the EXIF orientation is applied, as
// upright top-left, top-right and bottom-left corners.
struct OrientationCase {
    int orientation;
    int width, height;
    Rgb top_left, top_right, bottom_left;
};
const Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0}, kBlack{0, 0, 0};
const OrientationCase kOrientations[] = {
    {1, 24, 16, kRed, kBlue, kGreen},   {2, 24, 16, kBlue, kRed, kBlack},   {3, 24, 16, kBlack, kGreen, kBlue},
    {4, 24, 16, kGreen, kBlack, kRed},  {5, 16, 24, kRed, kGreen, kBlue},   {6, 16, 24, kGreen, kRed, kBlack},
    {7, 16, 24, kBlack, kBlue, kGreen}, {8, 16, 24, kBlue, kBlack, kRed},
};

TEST(PictureJpeg, ExifOrientationTurnsThePictureUpright) {
    for (bool big_endian : {false, true}) {
        for (const OrientationCase& c : kOrientations) {
            SCOPED_TRACE(::testing::Message() << "orientation " << c.orientation << (big_endian ? " MM" : " II"));
            JpegOptions o;
            o.app1 = ExifWithOrientation(c.orientation, big_endian);
            auto result = Decode(GridJpeg(o));
            ASSERT_EQ(result.error, DecodeError::None) << result.detail;
            ASSERT_EQ(result.picture->Width(), c.width);
            ASSERT_EQ(result.picture->Height(), c.height);
            Pixels px = ReadBack(*result.picture);
            EXPECT_TRUE(Near(px.RgbAt(2, 2), c.top_left));
            EXPECT_TRUE(Near(px.RgbAt(c.width - 3, 2), c.top_right));
            EXPECT_TRUE(Near(px.RgbAt(2, c.height - 3), c.bottom_left));
        }
    }
}

TEST(PictureJpeg, DamagedOrForeignExifLeavesThePictureAsStored) {
    Bytes cut = ExifWithOrientation(6, false);
    cut.resize(cut.size() - 10);  // the entry's value lies past the end
    Bytes bad_offset = ExifWithOrientation(6, true);
    bad_offset[6 + 7] = 0xF0;  // first IFD far outside the payload
    Bytes out_of_range = ExifWithOrientation(9, false);
    Bytes not_exif = {'X', 'M', 'P', 0, 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
    for (const Bytes& app1 : {cut, bad_offset, out_of_range, not_exif}) {
        JpegOptions o;
        o.app1 = app1;
        auto result = Decode(GridJpeg(o));
        ASSERT_EQ(result.error, DecodeError::None) << result.detail;
        EXPECT_EQ(result.picture->Width(), 24);
        EXPECT_TRUE(Near(ReadBack(*result.picture).RgbAt(2, 2), kRed));
    }
}

// A file cut inside the compressed pixels is read as far as it goes: what is
// missing comes out as libjpeg's mid grey, and the detail says so. Cut
// before the pixels begin, it is refused.
TEST(PictureJpeg, TruncatedInsidePixelsIsGreyBelowAndNoted) {
    Bytes rgb(64 * 64 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = std::uint8_t((i * 7919) >> 3);  // busy, so it compresses poorly
    Bytes whole = EncodeJpeg(64, 64, 3, rgb);
    Bytes cut(whole.begin(), whole.begin() + long(whole.size() / 2));
    auto result = Decode(cut);
    ASSERT_EQ(result.error, DecodeError::None) << result.detail;
    EXPECT_FALSE(result.detail.empty());
    EXPECT_EQ(result.picture->Height(), 64);
    EXPECT_TRUE(Near(ReadBack(*result.picture).RgbAt(32, 63), {128, 128, 128}));

    for (std::size_t keep : {std::size_t{3}, std::size_t{20}, std::size_t{200}}) {
        Bytes head(whole.begin(), whole.begin() + long(keep));
        EXPECT_EQ(Decode(head).error, DecodeError::Truncated) << keep << " bytes";
    }
}

// A progressive scan script of n scans for one grey component: DC first and
// refined, each AC coefficient's first scan, then refinements.
std::vector<jpeg_scan_info> Scans(int n) {
    std::vector<jpeg_scan_info> s;
    auto add = [&](int ss, int se, int ah, int al) { s.push_back({1, {0, 0, 0, 0}, ss, se, ah, al}); };
    add(0, 0, 0, 1);
    add(0, 0, 1, 0);
    for (int k = 1; k <= 63; ++k) add(k, k, 0, 1);
    for (int k = 1; int(s.size()) < n; ++k) add(k, k, 1, 0);
    return s;
}

TEST(PictureJpeg, MoreThanAHundredScansAreRefused) {
    Bytes grey(16 * 16, 90);
    for (int n : {100, 101}) {
        JpegOptions o;
        o.in_space = o.file_space = JCS_GRAYSCALE;
        o.progressive = true;
        o.scans = Scans(n);
        auto result = Decode(EncodeJpeg(16, 16, 1, grey, o));
        EXPECT_EQ(result.error, n <= 100 ? DecodeError::None : DecodeError::Unsupported) << n << " scans";
    }
}

// A progressive file cut anywhere after its first scan's data has begun,
// a table or scan header between scans included, shows the scans it holds,
// the rest grey, and says so.
TEST(PictureJpeg, ProgressiveCutBetweenScansShowsTheWholeScans) {
    JpegOptions o;
    o.progressive = true;
    const Bytes whole = GridJpeg(o);
    std::size_t first_data = 0;  // just past the first scan header
    for (std::size_t i = 2; i + 3 < whole.size(); ++i) {
        if (whole[i] == 0xFF && whole[i + 1] == 0xDA) {
            first_data = i + 2 + (std::size_t{whole[i + 2]} << 8 | whole[i + 3]);
            break;
        }
    }
    ASSERT_GT(first_data, 0u);
    for (std::size_t keep = first_data + 1; keep < whole.size() - 2; ++keep) {
        const auto result = Decode(Bytes(whole.begin(), whole.begin() + long(keep)));
        ASSERT_EQ(result.error, DecodeError::None) << keep << " bytes: " << result.detail;
        EXPECT_EQ(result.detail, "The JPEG file ends early; the missing part is grey.") << keep << " bytes";
    }
    EXPECT_EQ(Decode(Bytes(whole.begin(), whole.begin() + long(first_data) - 1)).error, DecodeError::Truncated);
}

// Every scan is a pass over the blocks of its components, however few
// bytes it takes: scans over too many blocks in all are refused before any
// memory is taken, as are coefficients larger than a picture at the limit.
TEST(PictureJpeg, ScansAndCoefficientsAreBoundedBeforeDecoding) {
    auto scans = Decode(crafted::EmptyProgressiveJpeg(16384, 16384, 1, 100));
    EXPECT_EQ(scans.error, DecodeError::Unsupported);
    EXPECT_EQ(scans.detail, "The JPEG file's scans ask for more decoding work than allowed.");
    // 65 passes over 1024 x 1024 blocks are more than 2^26.
    EXPECT_EQ(Decode(crafted::EmptyProgressiveJpeg(8192, 8192, 1, 65)).error, DecodeError::Unsupported);
    EXPECT_EQ(Decode(crafted::EmptyProgressiveJpeg(64, 64, 1, 100)).error, DecodeError::None);

    // Four full-size components at 2^28 pixels need 2 GiB of coefficients.
    auto cmyk = Decode(crafted::EmptyProgressiveJpeg(16384, 16384, 4, 4));
    EXPECT_EQ(cmyk.error, DecodeError::OutOfMemory) << cmyk.detail;
}

// The frame header's height and width (big-endian, after the marker, its
// length and the precision byte) rewritten to claim another size.
Bytes WithClaimedSize(Bytes file, unsigned width, unsigned height) {
    for (std::size_t i = 2; i + 9 < file.size(); ++i) {
        if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) {
            file[i + 5] = std::uint8_t(height >> 8);
            file[i + 6] = std::uint8_t(height);
            file[i + 7] = std::uint8_t(width >> 8);
            file[i + 8] = std::uint8_t(width);
            return file;
        }
    }
    ADD_FAILURE() << "no frame header";
    return file;
}

// A 12-bit frame header (the precision byte after the marker and length)
// or a lossless one (SOF3) is a JPEG of a kind libjpeg-turbo's 8-bit
// decoder does not read.
TEST(PictureJpeg, TwelveBitAndLosslessAreUnsupported) {
    Bytes twelve = GridJpeg(), lossless = GridJpeg();
    for (std::size_t i = 2; i + 4 < twelve.size(); ++i) {
        if (twelve[i] == 0xFF && twelve[i + 1] == 0xC0) {
            twelve[i + 4] = 12;
            lossless[i + 1] = 0xC3;
            break;
        }
    }
    EXPECT_EQ(Decode(twelve).error, DecodeError::Unsupported) << Decode(twelve).detail;
    EXPECT_EQ(Decode(lossless).error, DecodeError::Unsupported) << Decode(lossless).detail;
}

TEST(PictureJpeg, ClaimedSizesAreCheckedBeforeDecoding) {
    const Bytes small = GridJpeg();
    struct Case {
        unsigned width, height;
        DecodeError error;
    };
    const Case cases[] = {
        {20000, 20000, DecodeError::TooLarge},  // 4 * 10^8 pixels
        {65500, 4099, DecodeError::TooLarge},   // just over 2^28
        {65535, 16, DecodeError::TooLarge},     // within the limits, past libjpeg's 65500
        {0, 16, DecodeError::Corrupt},
        {24, 0, DecodeError::Corrupt},
    };
    for (const Case& c : cases) {
        auto result = Decode(WithClaimedSize(small, c.width, c.height));
        EXPECT_EQ(result.error, c.error) << c.width << " x " << c.height << ": " << result.detail;
        EXPECT_EQ(result.picture, nullptr);
    }
    platform::DecodeLimits tight;
    tight.max_pixels = 24 * 16 - 1;
    EXPECT_EQ(Decode(small, tight).error, DecodeError::OverCallerLimits);
    tight.max_pixels = 24 * 16;
    EXPECT_EQ(Decode(small, tight).error, DecodeError::None);
}

}  // namespace
