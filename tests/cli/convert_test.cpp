// vscale convert, run as a user runs it: exit codes, messages, and the BMP
// files it writes for the picture suite and for our JPEG, GIF and PNG files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/bitmap_file.h"
#include "platform/gdi.h"
#include "platform/picture.h"
#include "../codecs/picture_test_support.h"
#include "scale/surface.h"
#include "tool_test.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using BGR = std::array<std::uint8_t, 3>;

const fs::path kFixtures = fs::path(VS_FIXTURES) / "surface";
// The suite may be absent, and the tests that use it skip themselves then. The fixtures above have
// no such check and must be present.
const fs::path kSuite = fs::path(VS_SHARED_TESTDATA) / "bmpsuite";

using tooltest::LE;
using tooltest::Outcome;
using tooltest::ReadFile;

// A 24-bit picture as rows from the top, blue, green, red.
struct Picture24 {
    // A width of 0 stands for "no picture", and callers test for it.
    int width = 0, height = 0;
    std::vector<BGR> pixels;
    // Rows follow one another without padding, so in a picture 7 wide, At(2, 1) is element 9.
    // There is no bounds check; compare the sizes before calling it.
    BGR At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Adds a convert-and-read-back step to the tool fixture. The helpers record failures without
// ending the test and still return a picture, which is empty when the file's length does not fit
// its headers, so tests check the size before they look at pixels.
class ConvertTest : public tooltest::ToolTest {
protected:
    // Converts `input` into a new file of the folder and reads it back.
    Picture24 Convert(const fs::path& input) {
        const fs::path output = dir_ / "out.bmp";
        // Convert is called repeatedly with the same output name; without this, a run that wrote
        // nothing would be judged by the previous picture.
        fs::remove(output);
        const Outcome r = Vscale({"convert", input.string(), output.string()});
        EXPECT_EQ(r.exit, 0) << input << ": " << r.err;
        EXPECT_EQ(r.err, "");
        return ReadOurBmp(output);
    }

    // Reads a file as the tool writes it: 54 bytes of headers, 24 bits,
    // bottom-up rows padded to 4 bytes, nothing after them.
    static Picture24 ReadOurBmp(const fs::path& p) {
        const Bytes b = ReadFile(p);
        Picture24 pic;
        // Guards the fixed header offsets read below.
        if (b.size() < 54) {
            ADD_FAILURE() << p << " holds " << b.size() << " bytes";
            return pic;
        }
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        // The fields checked here are the file length at offset 2, the start of the pixels at 10,
        // the info header's size at 14, the depth at 28 and the compression at 30, where 0 means
        // uncompressed.
        EXPECT_EQ(LE(b, 2, 4), b.size());
        EXPECT_EQ(LE(b, 10, 4), 54u);
        EXPECT_EQ(LE(b, 14, 4), 40u);
        EXPECT_EQ(LE(b, 28, 2), 24u);
        EXPECT_EQ(LE(b, 30, 4), 0u);
        pic.width = static_cast<int>(LE(b, 18, 4));
        pic.height = static_cast<int>(LE(b, 22, 4));
        // Rounds the row up to a multiple of four: 7 pixels take 21 bytes and give 24, 5 pixels
        // take 15 and give 16.
        const std::size_t stride = (static_cast<std::size_t>(pic.width) * 3 + 3) & ~std::size_t{3};
        // The sign tests come first, so the product is formed from positive sizes. An exact match
        // of the length keeps the row pointers below inside the buffer and also rules out trailing
        // bytes.
        if (pic.width <= 0 || pic.height <= 0 || b.size() != 54 + stride * pic.height) {
            ADD_FAILURE() << p << ": " << pic.width << " x " << pic.height << " in " << b.size();
            return {};
        }
        EXPECT_EQ(LE(b, 34, 4), stride * pic.height);
        for (int y = 0; y < pic.height; ++y) {
            // Row 0 of the result is the last one stored. With 5 rows of 24 bytes it starts at 54
            // + 24 * 4 = 150.
            const std::uint8_t* row = &b[54 + stride * (pic.height - 1 - y)];
            for (int x = 0; x < pic.width; ++x) {
                pic.pixels.push_back({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
            }
        }
        return pic;
    }
};

// The bitmap that the readers make of a file, in 24 bits, read out through
// GetDIBits: what the tool's output must hold. Empty when neither reader
// gives a bitmap.
Picture24 ReadersGive(const fs::path& file) {
    Picture24 pic;
    // The bitmap reader gets the first try; the general picture loader is asked only when it
    // returns no bitmap.
    platform::HBITMAP bitmap = platform::LoadImageA(
        nullptr, file.string(), platform::IMAGE_BITMAP, 0, 0,
        platform::LR_LOADFROMFILE | platform::LR_CREATEDIBSECTION | platform::LR_DEFAULTSIZE);
    // Declared outside the branch because the loaded picture owns the handle taken from it, and
    // must live until GetDIBits has read the pixels.
    platform::DecodeResult decoded;
    // Remembers who has to free the handle: a bitmap from LoadImageA is deleted below, one from
    // LoadPicture belongs to its picture.
    const bool own = bitmap != platform::kNullBitmap;
    if (!own) {
        decoded = platform::LoadPicture(file.string());
        const bool bitmapPicture = decoded.picture != nullptr &&
                                   decoded.picture->Type() == platform::PictureType::Bitmap;
        // A failed load and a picture of another type, such as an icon, both come back as width 0.
        if (!bitmapPicture) return pic;
        bitmap = decoded.picture->Handle();
    }
    platform::BITMAP record{};
    platform::GetObjectA(bitmap, sizeof record, &record);
    pic.width = record.bmWidth;
    pic.height = record.bmHeight;
    const std::size_t stride = (static_cast<std::size_t>(pic.width) * 3 + 3) & ~std::size_t{3};
    Bytes rows(stride * pic.height);
    platform::BITMAPINFO info{};
    // The negative height asks for rows from the top, so the loop below reads them in order,
    // without the flip that ReadOurBmp needs.
    info.bmiHeader = {40, pic.width, -pic.height, 1, 24, platform::BI_RGB, 0, 0, 0, 0, 0};
    const platform::HDC dc = platform::CreateCompatibleDC(platform::kNullDC);
    const int lines = platform::GetDIBits(dc, bitmap, 0, static_cast<platform::UINT>(pic.height),
                                          rows.data(), &info, platform::DIB_RGB_COLORS);
    platform::DeleteDC(dc);
    // Deleting the picture's own handle here would free it a second time when decoded goes out of
    // scope.
    if (own) platform::DeleteObject(bitmap);
    EXPECT_EQ(lines, pic.height) << file;
    for (int y = 0; y < pic.height; ++y) {
        for (int x = 0; x < pic.width; ++x) {
            const std::uint8_t* p = &rows[stride * y + 3 * x];
            pic.pixels.push_back({p[0], p[1], p[2]});
        }
    }
    return pic;
}

void ExpectSamePicture(const Picture24& got, const Picture24& want, const std::string& name) {
    // The size checks must come first because At does not check bounds. A failed ASSERT leaves
    // this helper only; the calling test goes on.
    ASSERT_EQ(got.width, want.width) << name;
    ASSERT_EQ(got.height, want.height) << name;
    int wrong = 0;
    for (int y = 0; y < want.height; ++y) {
        for (int x = 0; x < want.width; ++x) {
            // The counter moves only when pixels differ. The first three differences are printed
            // in full and the rest are just counted, so a wholly wrong picture does not flood the
            // log.
            if (got.At(x, y) != want.At(x, y) && ++wrong <= 3) {
                ADD_FAILURE() << name << " at " << x << "," << y << ": got "
                              << int(got.At(x, y)[2]) << "," << int(got.At(x, y)[1]) << ","
                              << int(got.At(x, y)[0]) << " (RGB), want " << int(want.At(x, y)[2])
                              << "," << int(want.At(x, y)[1]) << "," << int(want.At(x, y)[0]);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << name << ": pixels that differ";
}

std::vector<fs::path> SuiteFiles(const char* folder) {
    std::vector<fs::path> files;
    // Throws if the folder is missing, so callers check for the suite first.
    for (const auto& e : fs::directory_iterator(kSuite / folder)) {
        if (e.path().extension() == ".bmp") files.push_back(e.path());
    }
    // Directory order is unspecified; sorting keeps runs and their logs comparable.
    std::sort(files.begin(), files.end());
    return files;
}

// Files of the suite's q/ and b/ folders that give no picture: the tool
// refuses them with exit 1 and writes nothing. Every other file of the two
// folders is converted.
const std::set<std::string> kRefused = {
    // Variants that are not read: 2 bits, Huffman, RLE24, 64 bits, embedded
    // JPEG or PNG, an alpha-bitfields header.
    "q/pal1huffmsb.bmp", "q/pal2.bmp", "q/pal2color.bmp", "q/rgb24jpeg.bmp", "q/rgb24png.bmp",
    "q/rgb24rle24.bmp", "q/rgba32abf.bmp", "q/rgba64.bmp",
    // Damaged headers, run-length codes that leave the picture, a short file,
    // a picture too large to hold.
    "b/badbitcount.bmp", "b/badheadersize.bmp", "b/badpalettesize.bmp", "b/badplanes.bmp",
    "b/badrle.bmp", "b/badrle4.bmp", "b/badrle4bis.bmp", "b/badrle4ter.bmp", "b/badrlebis.bmp",
    "b/badrleter.bmp", "b/badwidth.bmp", "b/reallybig.bmp", "b/rgb16-880.bmp",
    "b/rletopdown.bmp", "b/shortfile.bmp",
};

TEST_F(ConvertTest, EveryGoodSuiteFileBecomesTheBitmapTheReadersGive) {
    if (!fs::exists(kSuite)) GTEST_SKIP() << "no picture suite at " << kSuite;
    for (const fs::path& file : SuiteFiles("g")) {
        const Picture24 want = ReadersGive(file);
        // Stops on an empty reference, which could prove nothing about the tool's output.
        ASSERT_GT(want.width, 0) << file << " gives no bitmap";
        ExpectSamePicture(Convert(file), want, file.filename());
    }
}

TEST_F(ConvertTest, QuestionableAndBadSuiteFilesGetTheirOutcome) {
    if (!fs::exists(kSuite)) GTEST_SKIP() << "no picture suite at " << kSuite;
    std::set<std::string> seen;
    for (const char* folder : {"q", "b"}) {
        for (const fs::path& file : SuiteFiles(folder)) {
            // Builds the same folder/name form that kRefused uses.
            const std::string name = std::string(folder) + "/" + file.filename().string();
            seen.insert(name);
            const fs::path output = dir_ / "out.bmp";
            // Makes the existence check below speak about this run and not an earlier file's
            // output.
            fs::remove(output);
            const Outcome r = Vscale({"convert", file.string(), output.string()});
            // The readers are asked about refused files too, so the tool and the readers must
            // agree on what counts as a picture as well as on its pixels.
            const Picture24 want = ReadersGive(file);
            if (kRefused.count(name) != 0) {
                EXPECT_EQ(r.exit, 1) << name;
                // rfind with position 0 can match only at the start of the string, so a result of
                // 0 means "begins with". The other message checks use the same form.
                EXPECT_EQ(r.err.rfind("错误的图像文件: ", 0), 0u) << name << ": " << r.err;
                EXPECT_FALSE(fs::exists(output)) << name;
                EXPECT_EQ(want.width, 0) << name << " is refused by the tool, read by the readers";
            } else {
                ASSERT_EQ(r.exit, 0) << name << ": " << r.err;
                ExpectSamePicture(ReadOurBmp(output), want, name);
            }
        }
    }
    // Catches stale entries: a misspelt or removed name would otherwise sit in the list without
    // ever being tested.
    for (const std::string& name : kRefused) {
        EXPECT_EQ(seen.count(name), 1u) << name << " is not in the suite";
    }
}

TEST_F(ConvertTest, OurPicturesBecomeBitmapsWithTheirOwnPixels) {
    for (const char* name : {"grid.gif", "grid.png", "quads.jpg", "quads-progressive.jpg",
                             "quads-grey.jpg", "quads-cmyk.jpg", "rotated.jpg"}) {
        // This shows only that the tool agrees with the readers. The tests below check fixed
        // colours, so an error shared by both would show there.
        ExpectSamePicture(Convert(kFixtures / name), ReadersGive(kFixtures / name), name);
    }
}

TEST_F(ConvertTest, GifAndPngArePixelExact) {
    for (const char* name : {"grid.gif", "grid.png"}) {
        const Picture24 pic = Convert(kFixtures / name);
        ASSERT_EQ(pic.width, 7);
        ASSERT_EQ(pic.height, 5);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                // Listed as blue, green, red. Pixel (2, 1) is 21, 60, 72. Green depends on the row
                // alone and red on the column alone, so no two pixels are equal and any flip,
                // shift or channel swap is noticed.
                const BGR want{static_cast<std::uint8_t>((x * 5 + y * 11) % 256),
                               static_cast<std::uint8_t>(y * 60),
                               static_cast<std::uint8_t>(x * 36)};
                EXPECT_EQ(pic.At(x, y), want) << name << " at " << x << "," << y;
            }
        }
    }
}

// Within `tolerance` of a colour given as red, green, blue.
void ExpectNear(const BGR& got, std::array<int, 3> rgb, int tolerance, const std::string& where) {
    // The pixel is stored blue first while the expected colour is given red first, hence the
    // crossed indexes.
    EXPECT_NEAR(got[2], rgb[0], tolerance) << where << " red";
    EXPECT_NEAR(got[1], rgb[1], tolerance) << where << " green";
    EXPECT_NEAR(got[0], rgb[2], tolerance) << where << " blue";
}

TEST_F(ConvertTest, JpegVariantsKeepTheirQuadrants) {
    struct Variant {
        const char* name;
        std::array<std::array<int, 3>, 4> rgb;  // top-left, top-right, bottom-left, bottom-right
    };
    // The grey values follow from full channels: 0.2126 * 255 = 54.2, 0.7152 * 255 = 182.4 and
    // 0.0722 * 255 = 18.4, each rounded to a whole number.
    const Variant variants[] = {
        {"quads.jpg", {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}}},
        {"quads-progressive.jpg", {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}}},
        {"quads-cmyk.jpg", {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}}},
        // Grey as the encoder weighs the channels: 0.2126 R + 0.7152 G + 0.0722 B.
        {"quads-grey.jpg", {{{54, 54, 54}, {182, 182, 182}, {18, 18, 18}, {255, 255, 255}}}},
    };
    for (const Variant& v : variants) {
        const Picture24 pic = Convert(kFixtures / v.name);
        ASSERT_EQ(pic.width, 16) << v.name;
        ASSERT_EQ(pic.height, 16) << v.name;
        // Positions 3 and 12 lie well inside the 8-pixel quadrants. JPEG is lossy and may bleed
        // colour across the borders, so pixels next to them would need a wider tolerance than 4.
        ExpectNear(pic.At(3, 3), v.rgb[0], 4, std::string(v.name) + " top-left");
        ExpectNear(pic.At(12, 3), v.rgb[1], 4, std::string(v.name) + " top-right");
        ExpectNear(pic.At(3, 12), v.rgb[2], 4, std::string(v.name) + " bottom-left");
        ExpectNear(pic.At(12, 12), v.rgb[3], 4, std::string(v.name) + " bottom-right");
    }
}

TEST_F(ConvertTest, ExifOrientationIsApplied) {
    // Stored 16 x 8, red left and blue right, with orientation 6: shown
    // turned clockwise, 8 x 16 with red on top.
    const Picture24 pic = Convert(kFixtures / "rotated.jpg");
    // The swapped sides show that the picture was turned; the two colours below show that it was
    // turned the right way, since the opposite turn would put blue on top.
    ASSERT_EQ(pic.width, 8);
    ASSERT_EQ(pic.height, 16);
    ExpectNear(pic.At(4, 3), {255, 0, 0}, 4, "top");
    ExpectNear(pic.At(4, 12), {0, 0, 255}, 4, "bottom");
}

TEST_F(ConvertTest, AFileWithoutAPictureIsRefusedAndNothingIsWritten) {
    const fs::path output = dir_ / "out.bmp";
    for (const fs::path& input : {kFixtures / "notes.txt", kFixtures / "icon.ico",
                                  dir_ / "missing.jpg"}) {
        const Outcome r = Vscale({"convert", input.string(), output.string()});
        EXPECT_EQ(r.exit, 1) << input;
        // The message must name the input and then give a reason, all on a single line, which the
        // newline count confirms.
        EXPECT_EQ(r.err.rfind("错误的图像文件: " + input.string() + ": ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(output));
    }
}

TEST_F(ConvertTest, AFailedSaveSaysSoAndLeavesNothing) {
    // The input is a good picture, so the failure can come only from saving.
    const Outcome r = Vscale({"convert", (kFixtures / "grid.png").string(),
                          (dir_ / "no-such-folder" / "out.bmp").string()});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err.rfind("保存失败: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // The tool must not create the missing parent folder on its own.
    EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
}

TEST_F(ConvertTest, AnExistingOutputIsReplacedAndMayBeTheInput) {
    const fs::path file = dir_ / "picture.bmp";
    // Longer than the new bitmap, so leftover bytes would show in the file size. The temporary
    // stream closes at the end of the statement, before the tool runs.
    std::ofstream(file, std::ios::binary) << std::string(100000, 'x');
    const Outcome first = Vscale({"convert", (kFixtures / "grid.gif").string(), file.string()});
    ASSERT_EQ(first.exit, 0) << first.err;
    // Seven pixels take 21 bytes, padded to 24, for five rows: 54 + 120 = 174 bytes.
    EXPECT_EQ(fs::file_size(file), 54u + 24 * 5);
    const Bytes before = ReadFile(file);
    // With one path for both, the input has to be read before it is replaced. A file already in
    // the output format must come back byte for byte.
    const Outcome again = Vscale({"convert", file.string(), file.string()});
    ASSERT_EQ(again.exit, 0) << again.err;
    EXPECT_EQ(ReadFile(file), before);
}

// Pictures of several bands of rows, which the tool writes into the file as
// the decoder finishes them (from the top, or from the bottom for a picture
// turned half round), and a JPEG cut short whose last rows are made up.
std::vector<std::pair<std::string, Bytes>> PicturesOfSeveralBands() {
    using namespace picture_test;
    const int w = 1500, h = 1100;  // 4.95 MB of rows: two bands and a rest
    const Bytes rgb = Noise(std::size_t(w) * h * 3, 7);
    const Bytes baseline = EncodeJpeg(w, h, 3, rgb);
    JpegOptions turned;
    // Orientation 3 is a half turn, so the first decoded row belongs at the bottom of the picture.
    turned.app1 = ExifWithOrientation(3, false);
    PngSpec png;
    png.width = w;
    png.height = h;
    png.color_type = PNG_COLOR_TYPE_RGB;
    png.bit_depth = 8;
    // Cuts the pixels into one vector per row of 1500 * 3 = 4500 bytes; row 1 is bytes 4500 up to
    // 9000.
    for (int y = 0; y < h; ++y) png.rows.emplace_back(rgb.begin() + std::ptrdiff_t(y) * w * 3, rgb.begin() + std::ptrdiff_t(y + 1) * w * 3);
    // Keep the PNG last: the test of a failing decode takes it with back().
    return {{"jpeg.jpg", baseline},
            {"cut.jpg", Bytes(baseline.begin(), baseline.begin() + std::ptrdiff_t(baseline.size() / 2))},
            {"turned.jpg", EncodeJpeg(w, h, 3, rgb, turned)},
            {"rows.png", EncodePng(png)}};
}

TEST_F(ConvertTest, APictureWrittenWhileDecodedHoldsThePlainSavesBytes) {
    std::vector<fs::path> folders = {dir_};
    // On Linux this is a memory-backed file system, so the output is also written somewhere other
    // than the test's own folder.
    if (fs::is_directory("/dev/shm")) folders.push_back("/dev/shm");
    for (const auto& [name, file] : PicturesOfSeveralBands()) {
        const fs::path input = dir_ / name;
        std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        // The reference comes from loading the whole picture first and saving it afterwards. The
        // cut JPEG must load as well.
        scale::ClsDIB plain;
        ASSERT_TRUE(scale::LoadDIB(plain, input.string())) << name;
        ASSERT_TRUE(plain.SaveBMP((dir_ / "plain.bmp").string())) << name;
        const Bytes want = ReadFile(dir_ / "plain.bmp");
        for (const fs::path& folder : folders) {
            // The process number keeps test runs side by side from sharing a file in /dev/shm,
            // which is common to all processes.
            const fs::path output = folder / ("vs-convert-test-" + std::to_string(getpid()) + ".bmp");
            std::ofstream(output) << "old";
            const Outcome r = Vscale({"convert", input.string(), output.string()});
            // EXPECT rather than ASSERT, so a failure still reaches the remove below and leaves no
            // file behind in the shared folder.
            EXPECT_EQ(r.exit, 0) << name << ": " << r.err;
            EXPECT_TRUE(ReadFile(output) == want) << name << " in " << folder;
            fs::remove(output);
        }
    }
}

TEST_F(ConvertTest, APictureThatFailsAfterBandsWereWrittenLeavesTheOldFile) {
    const auto pictures = PicturesOfSeveralBands();
    const Bytes& png = pictures.back().second;
    // Cut after two thirds of its rows: a band is in the file by then.
    const fs::path input = dir_ / "cut.png";
    std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size() * 2 / 3));
    const fs::path output = dir_ / "out.bmp";
    std::ofstream(output) << "old";
    const Outcome r = Vscale({"convert", input.string(), output.string()});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err.rfind("错误的图像文件: " + input.string() + ": ", 0), 0u) << r.err;
    // The old content must survive, so the new picture may take the output's name only once it is
    // complete.
    EXPECT_EQ(ReadFile(output), (Bytes{'o', 'l', 'd'}));
    // Looks for leftovers of the unfinished save. Here npos is the good result: no name begins
    // with that prefix.
    for (const auto& e : fs::directory_iterator(dir_)) {
        EXPECT_EQ(e.path().filename().string().rfind(".vs-save-", 0), std::string::npos) << e.path();
    }
}

TEST_F(ConvertTest, WrongUsageShowsTheUsageLine) {
    // No operand, one, three, and an unknown option. The last has the right number of file names,
    // so the option alone must cause the refusal.
    const std::vector<std::vector<std::string>> wrong = {
        {"convert"},
        {"convert", "a.bmp"},
        {"convert", "a.bmp", "b.bmp", "c.bmp"},
        {"convert", "--quality", "a.bmp", "b.bmp"},
    };
    for (const auto& args : wrong) {
        const Outcome r = Vscale(args);
        // Exit 2 sets wrong usage apart from exit 1, a picture that could not be read or saved.
        // The usage text goes to the error stream here, while --help prints it on standard output.
        EXPECT_EQ(r.exit, 2) << args.size() << " arguments";
        EXPECT_NE(r.err.find("usage: vscale convert INPUT OUTPUT.bmp"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(ConvertTest, DoubleDashLetsANameBeginWithADash) {
    fs::copy_file(kFixtures / "grid.png", dir_ / "-grid.png");
    const fs::path cwd = fs::current_path();
    // A name can begin with a dash only as a relative path, so the tool has to run inside the
    // test's folder.
    fs::current_path(dir_);
    const Outcome r = Vscale({"convert", "--", "-grid.png", "-out.bmp"});
    // Restored at once, because the working directory belongs to the whole process and later tests
    // would inherit it.
    fs::current_path(cwd);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "-out.bmp"));
}

TEST_F(ConvertTest, HelpListsTheCommandsAndTheConvertUsage) {
    const Outcome all = Vscale({"--help"});
    EXPECT_EQ(all.exit, 0);
    EXPECT_NE(all.out.find("vscale convert INPUT OUTPUT.bmp"), std::string::npos) << all.out;
    const Outcome one = Vscale({"convert", "--help"});
    EXPECT_EQ(one.exit, 0);
    // The command's own help must begin with its usage line; the general help above need only
    // contain it somewhere.
    EXPECT_EQ(one.out.rfind("usage: vscale convert INPUT OUTPUT.bmp\n", 0), 0u) << one.out;
    EXPECT_EQ(one.err, "");
}

}  // namespace
