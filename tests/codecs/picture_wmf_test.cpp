// Windows metafiles through the picture decoder: checked in the program,
// played by the helper process.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "picture_test_support.h"
#include "wmf_helper_process.h"

namespace {

using namespace picture_test;
using namespace platform;
namespace fs = std::filesystem;

void Record(Bytes& b, unsigned function, const std::vector<int>& params) {
    PutU32(b, std::uint32_t(3 + params.size()));
    PutU16(b, function);
    for (int p : params) PutU16(b, unsigned(p) & 0xFFFF);
}

// Records that draw a red rectangle from (10, 5) to (30, 25) with no
// outline, in a window given by `window` records.
Bytes RedRectangleRecords(const std::vector<std::pair<unsigned, std::vector<int>>>& window) {
    Bytes records;
    for (const auto& [function, params] : window) Record(records, function, params);
    Record(records, 0x02FC, {0, 0x00FF, 0x0000, 0});  // CreateBrushIndirect: solid, red
    Record(records, 0x012D, {0});                     // SelectObject
    Record(records, 0x02FA, {5, 0, 0, 0, 0});         // CreatePenIndirect: PS_NULL
    Record(records, 0x012D, {1});
    Record(records, 0x041B, {25, 30, 5, 10});         // Rectangle (bottom, right, top, left)
    Record(records, 0x0000, {});                      // EOF
    return records;
}

Bytes StandardHeader(const Bytes& records, unsigned max_record = 8) {
    Bytes f;
    PutU16(f, 1);
    PutU16(f, 9);
    PutU16(f, 0x0300);
    PutU32(f, std::uint32_t((18 + records.size()) / 2));
    PutU16(f, 2);
    PutU32(f, max_record);
    PutU16(f, 0);
    f.insert(f.end(), records.begin(), records.end());
    return f;
}

// A placeable header for a frame of `w` x `h` units at `inch` units an inch.
Bytes Placeable(const Bytes& plain, int left, int top, int right, int bottom, unsigned inch) {
    Bytes f;
    PutU32(f, 0x9AC6CDD7);
    for (int v : {0, left, top, right, bottom, int(inch)}) PutU16(f, unsigned(v) & 0xFFFF);
    PutU32(f, 0);
    unsigned checksum = 0;
    for (int i = 0; i < 10; ++i) checksum ^= unsigned(f[2 * i] | f[2 * i + 1] << 8);
    PutU16(f, checksum);
    f.insert(f.end(), plain.begin(), plain.end());
    return f;
}

// 40 x 30 units at 96 an inch, window (0, 0) 40 x 30.
Bytes RedRectangle() {
    return Placeable(StandardHeader(RedRectangleRecords({{0x020B, {0, 0}}, {0x020C, {30, 40}}})), 0, 0, 40, 30, 96);
}

// The picture as Render draws it.
Pixels Drawn(const Picture& picture) {
    Pixels out;
    HDC dc = CreateCompatibleDC(kNullDC);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = picture.Width();
    info.bmiHeader.biHeight = -picture.Height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, target);
    if (picture.Render(dc, 0, 0)) {
        out.width = picture.Width();
        out.height = picture.Height();
        const auto* p = static_cast<const std::uint8_t*>(bits);
        out.bgra.assign(p, p + std::size_t(out.width) * out.height * 4);
    }
    DeleteDC(dc);
    DeleteObject(target);
    return out;
}

bool SameRgb(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
constexpr Rgb kRed{255, 0, 0}, kBlack{0, 0, 0};

void ExpectRedRectangle(const DecodeResult& result, int width, int height, int scale = 1) {
    ASSERT_EQ(result.error, DecodeError::None) << result.detail;
    ASSERT_NE(result.picture, nullptr);
    EXPECT_EQ(result.picture->Type(), PictureType::Metafile);
    EXPECT_EQ(result.picture->Handle(), kNullBitmap);
    EXPECT_EQ(result.picture->Width(), width);
    EXPECT_EQ(result.picture->Height(), height);
    const Pixels px = Drawn(*result.picture);
    ASSERT_EQ(px.width, width);
    EXPECT_TRUE(SameRgb(px.RgbAt(20 * scale / 1, 15 * scale / 1), kRed));
    EXPECT_TRUE(SameRgb(px.RgbAt(12 * scale, 7 * scale), kRed));
    EXPECT_TRUE(SameRgb(px.RgbAt(3 * scale, 3 * scale), kBlack));
    EXPECT_TRUE(SameRgb(px.RgbAt(35 * scale, 27 * scale), kBlack));
}

// The test deadline is short, so that a file the player cannot finish
// costs the suite little.
class PictureWmf : public ::testing::Test {
protected:
    void SetUp() override {
        wmf::Testing().helper_path.clear();
        wmf::Testing().deadline_ms = 0;
    }
    void TearDown() override { SetUp(); }

    static fs::path Shared() { return fs::path(VS_SHARED_TESTDATA) / "wmf"; }
    static bool NoProcessLeft() {
        const int pid = wmf::Testing().last_pid.load();
        return pid == 0 || (::kill(-pid, 0) != 0 && errno == ESRCH);
    }
};

TEST_F(PictureWmf, PlaceableRedRectangleIsDrawnAtItsFrame) {
    ExpectRedRectangle(Decode(RedRectangle()), 40, 30);
}

// The same drawing through an anisotropic window turned y-up: the window
// (0, 30) with extent (40, -30) over the same frame shows it upright. At
// 48 units an inch the frame is drawn twice as large.
TEST_F(PictureWmf, AnisotropicYUpWindowIsMappedOntoTheFrame) {
    const Bytes records = RedRectangleRecords({{0x0103, {8}}, {0x020B, {30, 0}}, {0x020C, {-30, 40}}});
    // Flipped: what was at y lies at 30 - y; the rectangle spans y 5 to 25 both ways.
    const Bytes file = Placeable(StandardHeader(records), 0, 0, 40, 30, 48);
    ExpectRedRectangle(Decode(file), 80, 60, 2);
}

// A plain file takes its size from its first window, 15 units a pixel:
// a 600 x 450 window gives 40 x 30 pixels.
TEST_F(PictureWmf, PlainFileTakesItsSizeFromItsWindow) {
    Bytes records;
    Record(records, 0x020B, {0, 0});
    Record(records, 0x020C, {450, 600});
    Record(records, 0x02FC, {0, 0x00FF, 0x0000, 0});
    Record(records, 0x012D, {0});
    Record(records, 0x02FA, {5, 0, 0, 0, 0});
    Record(records, 0x012D, {1});
    Record(records, 0x041B, {375, 450, 75, 150});
    Record(records, 0x0000, {});
    ExpectRedRectangle(Decode(StandardHeader(records)), 40, 30);
    // With no window, a unit is a pixel and the drawing's reach is the size.
    const Bytes bare = StandardHeader(RedRectangleRecords({}));
    auto result = Decode(bare);
    ASSERT_EQ(result.error, DecodeError::None) << result.detail;
    EXPECT_EQ(result.picture->Width(), 30);
    EXPECT_EQ(result.picture->Height(), 25);
}

// PATBLT with the raster operations metafiles use, over the black canvas.
TEST_F(PictureWmf, PatBltRasterOperations) {
    auto patblt = [](Bytes& r, std::uint32_t rop, int x) {
        Record(r, 0x061D, {int(rop & 0xFFFF), int(rop >> 16), 30, 10, 0, x});  // rop, height, width, y, x
    };
    Bytes records;
    Record(records, 0x020B, {0, 0});
    Record(records, 0x020C, {30, 40});
    Record(records, 0x02FC, {0, 0x00FF, 0x0000, 0});  // a red brush
    Record(records, 0x012D, {0});
    patblt(records, 0x00F00021, 0);   // PATCOPY: red
    patblt(records, 0x00550009, 10);  // DSTINVERT: black turns white
    patblt(records, 0x00FF0062, 20);  // WHITENESS, then PATINVERT: white ^ red = cyan
    patblt(records, 0x005A0049, 20);
    patblt(records, 0x00F00021, 30);  // PATCOPY, then BLACKNESS
    patblt(records, 0x00000042, 30);
    Record(records, 0x0000, {});
    auto result = Decode(Placeable(StandardHeader(records, 9), 0, 0, 40, 30, 96));
    ASSERT_EQ(result.error, DecodeError::None) << result.detail;
    const Pixels px = Drawn(*result.picture);
    ASSERT_EQ(px.width, 40);
    EXPECT_TRUE(SameRgb(px.RgbAt(5, 15), kRed));
    EXPECT_TRUE(SameRgb(px.RgbAt(15, 15), (Rgb{255, 255, 255})));
    EXPECT_TRUE(SameRgb(px.RgbAt(25, 15), (Rgb{0, 255, 255})));
    EXPECT_TRUE(SameRgb(px.RgbAt(35, 15), kBlack));
}

// Text sits on its reference point as the alignment says, whatever font
// stands in for the face: the ink's left, centre or right edge at x, its
// top, baseline or bottom at y.
TEST_F(PictureWmf, TextIsAlignedOnItsReferencePoint) {
    enum { kTop = 0, kRight = 2, kCenter = 6, kBottom = 8, kBaseline = 24 };
    const struct {
        int align;
        const char* what;
    } cases[] = {{kTop, "left, top"}, {kCenter | kBaseline, "centre, baseline"}, {kRight | kBottom, "right, bottom"}};
    for (const auto& c : cases) {
        Bytes records;
        Record(records, 0x020B, {0, 0});
        Record(records, 0x020C, {60, 200});
        Record(records, 0x0102, {1});                 // SetBkMode: transparent
        Record(records, 0x0209, {0xFFFF, 0x00FF});    // SetTextColor: white
        Record(records, 0x012E, {c.align});           // SetTextAlign
        // CreateFontIndirect: 20 units high, weight 400, face "Arial".
        Record(records, 0x02FB, {-20, 0, 0, 0, 400, 0, 0, 0, 0, 'A' | 'r' << 8, 'i' | 'a' << 8, 'l', 0});
        Record(records, 0x012D, {0});
        Record(records, 0x0521, {4, 'H' | 'H' << 8, 'H' | 'H' << 8, 30, 100});  // TextOut "HHHH" at (100, 30)
        Record(records, 0x0000, {});
        auto result = Decode(Placeable(StandardHeader(records, 16), 0, 0, 200, 60, 96));
        ASSERT_EQ(result.error, DecodeError::None) << c.what << ": " << result.detail;
        const Pixels px = Drawn(*result.picture);
        int left = 200, right = -1, top = 60, bottom = -1;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x)
                if (px.RgbAt(x, y).r > 128) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0) << c.what << ": no text drawn";
        EXPECT_GT(right - left, 20) << c.what;
        if (c.align == kTop) {
            EXPECT_NEAR(left, 100, 4) << c.what;
            EXPECT_GE(top, 29) << c.what;
            EXPECT_LE(top, 36) << c.what;
        } else if (c.align == (kCenter | kBaseline)) {
            EXPECT_NEAR((left + right) / 2, 100, 3) << c.what;
            EXPECT_NEAR(bottom, 29, 2) << c.what;
        } else {
            EXPECT_NEAR(right, 99, 4) << c.what;
            EXPECT_LE(bottom, 29) << c.what;
            EXPECT_GE(bottom, 22) << c.what;
        }
    }
}

// Headers that lie, truncations and frames too large are refused in the
// program, before any helper is started.
TEST_F(PictureWmf, LyingHeadersAreRefusedWithoutStartingTheHelper) {
    const Bytes good = RedRectangle();
    auto with = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
        Bytes f = good;
        std::copy(bytes.begin(), bytes.end(), f.begin() + at);
        return f;
    };
    const Bytes plain_records = RedRectangleRecords({});
    const struct {
        const char* what;
        Bytes file;
        DecodeError error;
    } cases[] = {
        {"0 units an inch", with(14, {0, 0}), DecodeError::Corrupt},
        {"empty frame", with(10, {0, 0}), DecodeError::Corrupt},
        {"inverted frame", with(6, {50, 0}), DecodeError::Corrupt},
        {"65535-unit frame at 1 an inch", Placeable(StandardHeader(plain_records), -32768, -32768, 32767, 32767, 1),
         DecodeError::TooLarge},
        {"65535-unit frame at 96 an inch", Placeable(StandardHeader(plain_records), -32768, -32768, 32767, 32767, 96),
         DecodeError::TooLarge},
        {"header type 3", with(22, {3, 0}), DecodeError::Corrupt},
        {"header of 10 words", with(24, {10, 0}), DecodeError::Corrupt},
        {"version 0x0200", with(26, {0, 2}), DecodeError::Corrupt},
        {"largest record past the file", with(34, {0xFF, 0xFF, 0, 0}), DecodeError::Corrupt},
        {"record of 2 words", with(40, {2, 0, 0, 0}), DecodeError::Corrupt},
        {"record longer than the largest", with(40, {9, 0, 0, 0}), DecodeError::Corrupt},
        {"cut inside a record", Bytes(good.begin(), good.end() - 9), DecodeError::Truncated},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 30), DecodeError::Truncated},
        {"plain, no window, draws nothing", StandardHeader(Bytes{3, 0, 0, 0, 0, 0}), DecodeError::Corrupt},
    };
    const int before = wmf::Testing().spawns.load();
    for (const auto& c : cases) {
        auto result = Decode(c.file);
        EXPECT_EQ(result.error, c.error) << c.what << ": " << result.detail;
        EXPECT_EQ(result.picture, nullptr) << c.what;
        EXPECT_FALSE(result.detail.empty()) << c.what;
    }
    EXPECT_EQ(wmf::Testing().spawns.load(), before);
}

TEST_F(PictureWmf, MissingHelperIsToldInWords) {
    wmf::Testing().helper_path = "/nonexistent/vs_wmf_player";
    auto result = Decode(RedRectangle());
    EXPECT_EQ(result.error, DecodeError::Unsupported);
    EXPECT_NE(result.detail.find("not installed"), std::string::npos) << result.detail;
}

// A helper that dies by a signal gives an error, and the next load works.
TEST_F(PictureWmf, CrashingHelperGivesAnErrorAndTheNextLoadWorks) {
    const fs::path script = fs::temp_directory_path() / ("wmf_crash_" + std::to_string(::getpid()));
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nkill -SEGV $$\n";
    }
    fs::permissions(script, fs::perms::owner_all);
    wmf::Testing().helper_path = script.string();
    auto crashed = Decode(RedRectangle());
    fs::remove(script);
    EXPECT_EQ(crashed.error, DecodeError::Corrupt);
    EXPECT_NE(crashed.detail.find("crashed"), std::string::npos) << crashed.detail;
    EXPECT_TRUE(NoProcessLeft());

    wmf::Testing().helper_path.clear();
    ExpectRedRectangle(Decode(RedRectangle()), 40, 30);
}

TEST_F(PictureWmf, RealFilesDrawAtTheirHeaderSize) {
    const fs::path real = Shared() / "real";
    if (!fs::exists(real)) GTEST_SKIP() << "no " << real << " here";
    // Sizes from the headers (placeable: the frame at 96 an inch; plain: the
    // window at 15 units a pixel, or the drawing's reach), and a pixel well
    // inside a shape.
    const struct {
        const char* name;
        int width, height;
        int x, y;
        Rgb colour;
    } files[] = {
        {"2doorvan", 318, 116, 200, 60, {0xE0, 0x1C, 0x3C}},
        {"Eg", 600, 300, -1, -1, {}},
        {"anim0002", 395, 364, -1, -1, {}},
        {"ant", 211, 137, 95, 50, {229, 0, 0}},
        {"arrow01", 169, 158, 40, 110, {0xFF, 0x80, 0x80}},
        {"cell", 1055, 817, -1, -1, {}},
        {"fjftest", 794, 1123, -1, -1, {}},
        {"formula1", 222, 41, -1, -1, {}},
        {"formula2", 175, 61, -1, -1, {}},
        {"formula3", 656, 58, -1, -1, {}},
        {"formula4", 245, 70, -1, -1, {}},
        {"fulltest", 1056, 816, -1, -1, {}},
        {"p0000001", 320, 119, -1, -1, {}},
        {"p0000016", 546, 41, -1, -1, {}},
        {"sample", 302, 271, -1, -1, {}},
        {"sample2", 300, 129, -1, -1, {}},
        {"text", 0, 0, -1, -1, {}},
    };
    for (const auto& f : files) {
        auto result = LoadPicture((real / (std::string(f.name) + ".wmf")).string());
        ASSERT_EQ(result.error, DecodeError::None) << f.name << ": " << result.detail;
        EXPECT_EQ(result.picture->Type(), PictureType::Metafile);
        if (f.width > 0) {
            EXPECT_EQ(result.picture->Width(), f.width) << f.name;
            EXPECT_EQ(result.picture->Height(), f.height) << f.name;
        }
        if (f.x >= 0) {
            const Pixels px = Drawn(*result.picture);
            const Rgb got = px.RgbAt(f.x, f.y);
            EXPECT_NEAR(got.r, f.colour.r, 24) << f.name << " " << got.r << "," << got.g << "," << got.b;
            EXPECT_NEAR(got.g, f.colour.g, 24) << f.name;
            EXPECT_NEAR(got.b, f.colour.b, 24) << f.name;
        }
    }
}

// Every hostile file is refused or drawn within the deadline, and leaves
// no process behind; the 100 000 SAVEDC file is stopped at the deadline.
TEST_F(PictureWmf, HostileFilesGetAResultWithinTheDeadline) {
    const fs::path hostile = Shared() / "hostile";
    if (!fs::exists(hostile)) GTEST_SKIP() << "no " << hostile << " here";
    constexpr int kDeadlineMs = 1500;
    wmf::Testing().deadline_ms = kDeadlineMs;
    for (const auto& entry : fs::directory_iterator(hostile)) {
        const auto start = std::chrono::steady_clock::now();
        auto result = LoadPicture(entry.path().string());
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(ms, kDeadlineMs + 1000) << entry.path().filename();
        EXPECT_EQ(result.picture == nullptr, result.error != DecodeError::None) << entry.path().filename();
        if (result.picture) {
            EXPECT_GT(result.picture->Width(), 0);
        }
        EXPECT_TRUE(NoProcessLeft()) << entry.path().filename();
        if (entry.path().filename() == "h-savedc-100000.wmf") {
            EXPECT_EQ(result.error, DecodeError::Corrupt);
            EXPECT_NE(result.detail.find("longer than"), std::string::npos) << result.detail;
        }
    }
}

}  // namespace
