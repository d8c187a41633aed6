// LoadImageA against BMP Suite 2.8: every good file matches its reference
// rendering exactly; every questionable, bad and related file has the
// outcome stated in the table below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bmp_decode.h"
#include "platform/bitmap_file.h"
#include "png_reference.h"

namespace platform {
namespace {

using bmp::BmpError;
namespace fs = std::filesystem;

const fs::path kSuite = fs::path(VS_SHARED_TESTDATA) / "bmpsuite";

#define SKIP_WITHOUT_SUITE()                                                   \
    if (!fs::is_directory(kSuite / "g"))                                       \
    GTEST_SKIP() << "BMP Suite not found at " << kSuite << "; suite tests skipped"

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A loaded bitmap's pixels as RGB, top row first.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

::testing::AssertionResult ReadSection(HBITMAP bitmap, RgbPicture& out) {
    DIBSECTION section{};
    if (GetObjectA(bitmap, sizeof section, &section) != static_cast<int>(sizeof section))
        return ::testing::AssertionFailure() << "GetObjectA gave no DIBSECTION";
    const BITMAP& bm = section.dsBm;
    if (bm.bmBitsPixel != 24 || section.dsBmih.biHeight <= 0 || bm.bmBits == nullptr)
        return ::testing::AssertionFailure() << "expected a 24-bit bottom-up section, got "
                                             << bm.bmBitsPixel << " bits, height "
                                             << section.dsBmih.biHeight;
    out.width = bm.bmWidth;
    out.height = bm.bmHeight;
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    const auto* bits = static_cast<const std::uint8_t*>(bm.bmBits);
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* row = bits + static_cast<std::size_t>(out.height - 1 - y) * bm.bmWidthBytes;
        for (int x = 0; x < out.width; ++x) {
            std::uint8_t* dst = &out.rgb[(static_cast<std::size_t>(y) * out.width + x) * 3];
            dst[0] = row[3 * x + 2];
            dst[1] = row[3 * x + 1];
            dst[2] = row[3 * x];
        }
    }
    return ::testing::AssertionSuccess();
}

// How a decoded picture is held against its rendering.
enum class Match {
    Exact,
    // Where the rendering is transparent its colour is undefined; elsewhere exact.
    Visible,
    // As Visible, within 1: the suite quantised its picture separately for the
    // file's channels wider than 8 bits and for the 8-bit rendering, so the
    // stored values cannot map onto the rendering exactly. Widening of wide
    // channels is checked exactly by the decoder tests.
    VisibleWithinOne,
};

::testing::AssertionResult SameRgb(const RgbPicture& got, const test_support::RgbaImage& want,
                                   Match match) {
    if (got.width != want.width || got.height != want.height)
        return ::testing::AssertionFailure() << "size " << got.width << "x" << got.height
                                             << ", reference " << want.width << "x" << want.height;
    int wrong = 0;
    std::ostringstream first;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
            const std::uint8_t* g = &got.rgb[(static_cast<std::size_t>(y) * got.width + x) * 3];
            const std::uint8_t* w = want.At(x, y);
            if (match != Match::Exact && w[3] == 0) continue;
            const int slack = match == Match::VisibleWithinOne ? 1 : 0;
            if (std::abs(g[0] - w[0]) <= slack && std::abs(g[1] - w[1]) <= slack &&
                std::abs(g[2] - w[2]) <= slack)
                continue;
            if (wrong++ < 5)
                first << " (" << x << "," << y << "): got " << +g[0] << "," << +g[1] << "," << +g[2]
                      << " want " << +w[0] << "," << +w[1] << "," << +w[2] << ";";
        }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels differ:" << first.str();
}

// What LoadImageA does with one suite file. A file that is read names the
// rendering it must match in RGB (nullptr: no exact rendering exists).
struct SuiteCase {
    const char* file;
    BmpError error;         // None: read
    const char* reference;  // in html/
    Match match = Match::Exact;
};

std::ostream& operator<<(std::ostream& os, const SuiteCase& c) { return os << c.file; }

const SuiteCase kGood[] = {
    {"g/pal1.bmp", BmpError::None, "pal1.png"},
    {"g/pal1wb.bmp", BmpError::None, "pal1.png"},
    {"g/pal1bg.bmp", BmpError::None, "pal1bg.png"},
    {"g/pal4.bmp", BmpError::None, "pal4.png"},
    {"g/pal4gs.bmp", BmpError::None, "pal4gs.png"},
    {"g/pal4rle.bmp", BmpError::None, "pal4.png"},
    {"g/pal8.bmp", BmpError::None, "pal8.png"},
    {"g/pal8-0.bmp", BmpError::None, "pal8.png"},
    {"g/pal8gs.bmp", BmpError::None, "pal8gs.png"},
    {"g/pal8rle.bmp", BmpError::None, "pal8.png"},
    {"g/pal8w126.bmp", BmpError::None, "pal8w126.png"},
    {"g/pal8w125.bmp", BmpError::None, "pal8w125.png"},
    {"g/pal8w124.bmp", BmpError::None, "pal8w124.png"},
    {"g/pal8topdown.bmp", BmpError::None, "pal8.png"},
    // Pixels as stored; the loader does not correct the aspect ratio.
    {"g/pal8nonsquare.bmp", BmpError::None, "pal8nonsquare-e.png"},
    {"g/pal8os2.bmp", BmpError::None, "pal8.png"},
    {"g/pal8v4.bmp", BmpError::None, "pal8.png"},
    {"g/pal8v5.bmp", BmpError::None, "pal8.png"},
    {"g/rgb16.bmp", BmpError::None, "rgb16.png"},
    {"g/rgb16bfdef.bmp", BmpError::None, "rgb16.png"},
    {"g/rgb16-565.bmp", BmpError::None, "rgb16-565.png"},
    {"g/rgb16-565pal.bmp", BmpError::None, "rgb16-565.png"},
    {"g/rgb24.bmp", BmpError::None, "rgb24.png"},
    {"g/rgb24pal.bmp", BmpError::None, "rgb24.png"},
    {"g/rgb32.bmp", BmpError::None, "rgb24.png"},
    {"g/rgb32bfdef.bmp", BmpError::None, "rgb24.png"},
    {"g/rgb32bf.bmp", BmpError::None, "rgb24.png"},
};

const SuiteCase kOther[] = {
    // Questionable files that are read.
    {"q/pal1p1.bmp", BmpError::None, "pal1p1.png"},  // index 1 is past the table: black
    {"q/pal4rletrns.bmp", BmpError::None, "pal4rletrns-0.png"},  // skipped pixels: colour 0
    {"q/pal4rlecut.bmp", BmpError::None, "pal4rlecut-0.png"},
    {"q/pal8rletrns.bmp", BmpError::None, "pal8rletrns-0.png"},
    {"q/pal8rlecut.bmp", BmpError::None, "pal8rlecut-0.png"},
    {"q/pal8offs.bmp", BmpError::None, "pal8.png"},
    {"q/pal8oversizepal.bmp", BmpError::None, "pal8.png"},
    {"q/pal8os2-sz.bmp", BmpError::None, "pal8.png"},
    {"q/pal8os2-hs.bmp", BmpError::None, "pal8.png"},
    {"q/pal8os2sp.bmp", BmpError::None, "pal8.png"},
    {"q/pal8os2v2.bmp", BmpError::None, "pal8.png"},
    {"q/pal8os2v2-16.bmp", BmpError::None, "pal8.png"},
    {"q/pal8os2v2-sz.bmp", BmpError::None, "pal8.png"},
    {"q/pal8os2v2-40sz.bmp", BmpError::None, "pal8.png"},
    {"q/rgb16faketrns.bmp", BmpError::None, "rgb16.png"},  // the unused bit is ignored
    {"q/rgb16-231.bmp", BmpError::None, "rgb16-231.png"},
    {"q/rgb16-3103.bmp", BmpError::None, "rgb16-3103.png"},
    {"q/rgba16-4444.bmp", BmpError::None, "rgba16-4444.png", Match::Visible},  // alpha not shown
    {"q/rgba16-5551.bmp", BmpError::None, "rgba16-5551.png", Match::Visible},
    {"q/rgba16-1924.bmp", BmpError::None, "rgba16-1924.png", Match::Visible},
    {"q/rgb24largepal.bmp", BmpError::None, "rgb24.png"},
    {"q/rgb24prof.bmp", BmpError::None, "rgb24.png"},  // colour profiles ignored
    {"q/rgb24prof2.bmp", BmpError::None, nullptr},     // shown unswapped, as stored
    {"q/rgb24lprof.bmp", BmpError::None, "rgb24.png"},
    {"q/rgb32h52.bmp", BmpError::None, "rgb24.png"},
    {"q/rgb32-xbgr.bmp", BmpError::None, "rgb24.png"},
    {"q/rgb32fakealpha.bmp", BmpError::None, "rgb24.png"},  // the fourth byte is not shown
    {"q/rgb32-111110.bmp", BmpError::None, "rgb24.png", Match::VisibleWithinOne},
    {"q/rgb32-7187.bmp", BmpError::None, "rgb32-7187.png", Match::VisibleWithinOne},
    {"q/rgba32-1.bmp", BmpError::None, "rgba32.png", Match::Visible},
    {"q/rgba32-2.bmp", BmpError::None, "rgba32.png", Match::Visible},
    {"q/rgba32-1010102.bmp", BmpError::None, "rgba32-1010102.png", Match::Visible},
    {"q/rgba32-81284.bmp", BmpError::None, "rgba32-81284.png", Match::VisibleWithinOne},
    {"q/rgba32-61754.bmp", BmpError::None, "rgba32-61754.png", Match::VisibleWithinOne},
    {"q/rgba32h56.bmp", BmpError::None, "rgba32.png", Match::Visible},
    // Questionable files that are refused.
    {"q/pal2.bmp", BmpError::Unsupported, nullptr},
    {"q/pal2color.bmp", BmpError::Unsupported, nullptr},
    {"q/pal1huffmsb.bmp", BmpError::Unsupported, nullptr},
    {"q/rgb24rle24.bmp", BmpError::Unsupported, nullptr},
    {"q/rgb24jpeg.bmp", BmpError::Unsupported, nullptr},
    {"q/rgb24png.bmp", BmpError::Unsupported, nullptr},
    {"q/rgba32abf.bmp", BmpError::Unsupported, nullptr},
    {"q/rgba64.bmp", BmpError::Unsupported, nullptr},
    // Bad files: fields that nothing needs are not trusted, so some read.
    {"b/badbitssize.bmp", BmpError::None, "pal1.png"},  // biSizeImage is not used
    {"b/badfilesize.bmp", BmpError::None, "pal1.png"},  // bfSize is not used
    {"b/baddens1.bmp", BmpError::None, "pal1.png"},     // density is not used
    {"b/baddens2.bmp", BmpError::None, "pal1.png"},
    {"b/pal8badindex.bmp", BmpError::None, nullptr},    // indices past the table: black
    {"b/badbitcount.bmp", BmpError::BadBitCount, nullptr},
    {"b/badheadersize.bmp", BmpError::BadHeaderSize, nullptr},
    {"b/badpalettesize.bmp", BmpError::BadPalette, nullptr},
    {"b/badplanes.bmp", BmpError::BadPlanes, nullptr},
    {"b/badrle.bmp", BmpError::BadRle, nullptr},
    {"b/badrlebis.bmp", BmpError::BadRle, nullptr},
    {"b/badrleter.bmp", BmpError::BadRle, nullptr},
    {"b/badrle4.bmp", BmpError::BadRle, nullptr},
    {"b/badrle4bis.bmp", BmpError::BadRle, nullptr},
    {"b/badrle4ter.bmp", BmpError::BadRle, nullptr},
    {"b/badwidth.bmp", BmpError::BadSize, nullptr},
    {"b/reallybig.bmp", BmpError::TooLarge, nullptr},
    {"b/rgb16-880.bmp", BmpError::BadMasks, nullptr},  // a zero blue mask
    {"b/rletopdown.bmp", BmpError::BadRle, nullptr},
    {"b/shortfile.bmp", BmpError::Truncated, nullptr},
    // An OS/2 bitmap array is not a BMP file.
    {"x/ba-bm.bmp", BmpError::BadSignature, nullptr},
};

void CheckCase(const SuiteCase& c) {
    const fs::path path = kSuite / c.file;
    ASSERT_TRUE(fs::is_regular_file(path)) << path;
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    bmp::BmpImage image;
    const BmpError error = bmp::DecodeBmpFile(bytes.data(), bytes.size(), image);
    EXPECT_EQ(error, c.error) << bmp::BmpErrorText(error);

    const HBITMAP bitmap = LoadImageA(nullptr, path.string(), IMAGE_BITMAP, 0, 0,
                                      LR_LOADFROMFILE | LR_CREATEDIBSECTION | LR_DEFAULTSIZE);
    if (c.error != BmpError::None) {
        EXPECT_EQ(bitmap, kNullBitmap);
        if (bitmap != kNullBitmap) DeleteObject(bitmap);
        return;
    }
    ASSERT_NE(bitmap, kNullBitmap);
    RgbPicture got;
    EXPECT_TRUE(ReadSection(bitmap, got));
    EXPECT_TRUE(DeleteObject(bitmap));
    if (c.reference == nullptr) return;
    test_support::RgbaImage want;
    ASSERT_TRUE(test_support::ReadPng((kSuite / "html" / c.reference).string(), want)) << c.reference;
    EXPECT_TRUE(SameRgb(got, want, c.match)) << "against " << c.reference;
}

class GoodSuiteFile : public ::testing::TestWithParam<SuiteCase> {};
TEST_P(GoodSuiteFile, MatchesItsRendering) {
    SKIP_WITHOUT_SUITE();
    CheckCase(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Bmpsuite, GoodSuiteFile, ::testing::ValuesIn(kGood));

class OtherSuiteFile : public ::testing::TestWithParam<SuiteCase> {};
TEST_P(OtherSuiteFile, HasItsStatedOutcome) {
    SKIP_WITHOUT_SUITE();
    CheckCase(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Bmpsuite, OtherSuiteFile, ::testing::ValuesIn(kOther));

// A file added to the suite, or one the tables miss, fails here.
TEST(BmpSuite, TablesNameEveryFile) {
    SKIP_WITHOUT_SUITE();
    std::set<std::string> listed;
    for (const SuiteCase& c : kGood) listed.insert(c.file);
    for (const SuiteCase& c : kOther) listed.insert(c.file);
    std::set<std::string> present;
    for (const char* folder : {"g", "q", "b", "x"})
        for (const auto& entry : fs::directory_iterator(kSuite / folder))
            if (entry.path().extension() == ".bmp")
                present.insert(std::string(folder) + "/" + entry.path().filename().string());
    EXPECT_EQ(listed, present);
}

}  // namespace
}  // namespace platform
