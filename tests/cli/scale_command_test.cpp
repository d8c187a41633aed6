// vscale scale, run as a user runs it: the target size from --slider, --zoom
// and --size, the method names, the timing line, and the exit codes and
// messages of refusals, bad files and bad arguments.
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/statfs.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "scale/resample.h"
#include "scale/surface.h"
#include "tool_test.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using tooltest::Outcome;
using tooltest::ReadFile;

// The signed result matters for the height field: a BMP stored top row first has a negative
// height, which would otherwise read as a huge number.
std::int32_t LE32(const Bytes& b, std::size_t at) { return std::int32_t(tooltest::LE(b, at, 4)); }

// A written 24-bit BMP: its size and the pixel bytes (bottom row first,
// rows padded to 4 bytes).
struct BmpFile {
    // The zeros are what ReadBmp gives for a file too short to be a BMP, so a check of the
    // expected size then fails on its own.
    std::int32_t width = 0, height = 0;
    Bytes pixels;
};

// 54 bytes are the 14-byte file header and the 40-byte info header: the pixel offset is at byte
// 10, the width at 18, the height at 22. The pixels run from that offset to the file's end, so
// their count also shows missing or extra bytes.
BmpFile ReadBmp(const fs::path& p) {
    const Bytes b = ReadFile(p);
    if (b.size() < 54) return {};
    const std::int32_t offset = LE32(b, 10);
    return {LE32(b, 18), LE32(b, 22), Bytes(b.begin() + offset, b.end())};
}

class ScaleCommandTest : public tooltest::ToolTest {
protected:
    // Takes the arguments by value because it puts the subcommand's name in front of them; the
    // tests pass only what follows "scale".
    Outcome Scale(std::vector<std::string> args) {
        args.insert(args.begin(), "scale");
        return Vscale(args);
    }

    // A w x h picture whose pixel (x, y) in memory order holds x, y, x + y.
    std::string Picture(std::int32_t w, std::int32_t h) {
        scale::ClsDIB dib;
        EXPECT_TRUE(dib.Create(w, h, 24, true));
        for (std::int32_t y = 0; y < h; ++y) {
            for (std::int32_t x = 0; x < w; ++x) {
                // Rows are WidthBytes() apart, not 3 * w, because each is padded: 101 pixels take
                // 303 bytes and fill 304.
                std::uint8_t* p = dib.DataPtr() + y * dib.WidthBytes() + 3 * x;
                // Values wrap at 256: in a picture 301 wide, column 300 holds 44 in its first
                // byte.
                p[0] = std::uint8_t(x), p[1] = std::uint8_t(y), p[2] = std::uint8_t(x + y);
            }
        }
        // The size in the name keeps pictures of different sizes apart within one folder.
        const std::string path = (dir_ / ("in" + std::to_string(w) + "x" + std::to_string(h) + ".bmp")).string();
        EXPECT_TRUE(dib.SaveBMP(path));
        return path;
    }

    std::string Out(const char* name = "out.bmp") const { return (dir_ / name).string(); }
};

// Used with regex_match, which must match the whole output, so a second line or another number of
// decimals fails.
const std::regex kTimeLine(R"(resample: [0-9]+\.[0-9]{3} ms\n)");

// The slider's factor is 2^(V / 10). The sides 101 and 11 are odd so that halves occur in both
// directions: rounding halves up would give 51 for 50.5 and 17 for 16.5, and cutting off would
// give 11 for 11.79.
TEST_F(ScaleCommandTest, TargetSizeFollowsTheWindowsRule) {
    const std::string in = Picture(101, 11);
    const struct {
        std::vector<std::string> option;
        std::int32_t width, height;
    } cases[] = {
        {{}, 202, 22},                        // slider 10, 200 %
        {{"--slider", "0"}, 101, 11},         // byte copy
        {{"--slider", "1"}, 108, 12},         // 2^0.1: 108.25, 11.79
        {{"--slider", "-10"}, 50, 6},         // 50.5 and 5.5 round to even
        {{"--zoom", "150"}, 152, 16},         // 151.5 -> 152, 16.5 -> 16
        {{"--size", "7x5"}, 7, 5},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {in, Out()};
        args.insert(args.end(), c.option.begin(), c.option.end());
        const Outcome o = Scale(args);
        // Stops the test here, since the cases share one output path and a failed run could leave
        // the previous case's picture to be read below.
        ASSERT_EQ(o.exit, 0) << o.err;
        EXPECT_TRUE(std::regex_match(o.out, kTimeLine)) << o.out;
        const BmpFile bmp = ReadBmp(Out());
        EXPECT_EQ(bmp.width, c.width);
        EXPECT_EQ(bmp.height, c.height);
    }
}

// The expected columns are k * 2 / 6 rounded down, so the first and last pixels map to the
// source's first and last. Column 5 tells this from k * 3 / 7: it gives 1, not 2.
TEST_F(ScaleCommandTest, NearestPicksTheMappedPixels) {
    // Columns 0, 0, 0, 1, 1, 1, 2 and rows 0, 0, 1 of a 3 x 2 picture.
    const Outcome o = Scale({Picture(3, 2), Out(), "--method", "nearest", "--size", "7x3"});
    ASSERT_EQ(o.exit, 0) << o.err;
    const BmpFile bmp = ReadBmp(Out());
    // Seven pixels take 21 bytes, padded to 24, in each of 3 rows. This must hold before the loop
    // below indexes the bytes.
    ASSERT_EQ(bmp.pixels.size(), 3u * 24u);
    const int cols[] = {0, 0, 0, 1, 1, 1, 2}, rows[] = {0, 0, 1};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 7; ++k) {
            const std::uint8_t* p = &bmp.pixels[std::size_t(i) * 24 + 3 * k];
            // Each source pixel holds its own column and row in its first two bytes, so a result
            // pixel tells where it was taken from.
            EXPECT_EQ(p[0], cols[k]) << k << "," << i;
            EXPECT_EQ(p[1], rows[i]) << k << "," << i;
        }
    }
}

TEST_F(ScaleCommandTest, MethodNamesAreTheNumbers) {
    const std::string in = Picture(9, 7);
    // The position in this array is the method's number.
    const char* names[] = {"nearest", "halftone", "bilinear", "cubic"};
    for (int m = 0; m < 4; ++m) {
        // Slider 7 makes 15 x 11 from 9 x 7, so the methods really resample; at slider 0 the
        // result would be a plain copy.
        ASSERT_EQ(Scale({in, Out("a.bmp"), "--method", names[m], "--slider", "7"}).exit, 0);
        ASSERT_EQ(Scale({in, Out("b.bmp"), "--method", std::to_string(m), "--slider", "7"}).exit, 0);
        EXPECT_EQ(ReadFile(Out("a.bmp")), ReadFile(Out("b.bmp"))) << names[m];
    }
    // Bilinear is the default.
    ASSERT_EQ(Scale({in, Out("c.bmp"), "--slider", "7"}).exit, 0);
    // b.bmp still holds the cubic result of the loop's last round, so it is made again with method
    // 2 before the comparison.
    ASSERT_EQ(Scale({in, Out("b.bmp"), "--method", "2", "--slider", "7"}).exit, 0);
    EXPECT_EQ(ReadFile(Out("c.bmp")), ReadFile(Out("b.bmp")));
}

TEST_F(ScaleCommandTest, RepeatReportsMedianAndMinimum) {
    const Outcome o = Scale({Picture(20, 10), Out(), "--repeat", "5", "--method", "cubic"});
    ASSERT_EQ(o.exit, 0) << o.err;
    EXPECT_TRUE(std::regex_match(
        o.out, std::regex(R"(resample: median [0-9]+\.[0-9]{3} ms, min [0-9]+\.[0-9]{3} ms over 5 runs\n)")))
        << o.out;
    EXPECT_EQ(ReadBmp(Out()).width, 40);
}

// Exit code 1 stands for work that was refused or failed, 2 for arguments that could not be
// understood. A method number such as 4 is well formed and gets 1, while the unknown name "sharp"
// gets 2.
TEST_F(ScaleCommandTest, FailuresAndUsageErrors) {
    const std::string in = Picture(11, 4);
    const std::string missing = (dir_ / "missing.bmp").string();
    const std::string no_folder = (dir_ / "no" / "out.bmp").string();
    const struct {
        std::vector<std::string> args;
        int exit;
        std::string err_start;
    } cases[] = {
        {{in, Out(), "--slider", "-30"}, 1, "处理失败: target width 1"},  // 1.375 -> 1
        {{in, Out(), "--size", "5x1"}, 1, "处理失败: target height 1"},
        {{in, Out(), "--method", "4"}, 1, "处理失败: no method 4"},
        {{in, Out(), "--method", "-1"}, 1, "处理失败: no method -1"},
        {{in, Out(), "--size", "70000x70000"}, 1, "处理失败: cannot make"},
        {{missing, Out()}, 1, "错误的图像文件: " + missing},
        {{in, no_folder}, 1, "保存失败: "},
        {{in}, 2, "vscale scale: needs INPUT and OUTPUT.bmp"},
        {{in, Out(), "--method", "sharp"}, 2, "vscale scale: bad value 'sharp' for --method"},
        {{in, Out(), "--slider", "31"}, 2, "vscale scale: bad value '31' for --slider"},
        {{in, Out(), "--zoom", "0"}, 2, "vscale scale: bad value '0' for --zoom"},
        {{in, Out(), "--size", "12"}, 2, "vscale scale: bad value '12' for --size"},
        {{in, Out(), "--repeat", "0"}, 2, "vscale scale: bad value '0' for --repeat"},
        {{in, Out(), "--threads", "0"}, 2, "vscale scale: bad value '0' for --threads"},
        {{in, Out(), "--zoom", "50", "--size", "4x4"}, 2, "vscale scale: give only one"},
        {{in, Out(), "--size"}, 2, "vscale scale: --size needs a value"},
        {{in, Out(), "--sharpen"}, 2, "vscale scale: unknown option '--sharpen'"},
    };
    for (const auto& c : cases) {
        // Removed before each run, so that the check below sees only what this case wrote.
        fs::remove(Out());
        const Outcome o = Scale(c.args);
        EXPECT_EQ(o.exit, c.exit) << c.err_start;
        // Only the start is compared, because some messages go on with further detail.
        EXPECT_EQ(o.err.substr(0, c.err_start.size()), c.err_start) << o.err;
        EXPECT_FALSE(fs::exists(Out())) << c.err_start;
        EXPECT_FALSE(fs::exists(no_folder));
    }
}

// Asks the engine directly for its reason, then expects the tool to print that same reason. Cases
// with two faults, such as method 9 with width 1, also pin down which one is reported.
TEST_F(ScaleCommandTest, RefusalsGiveTheEnginesOwnReason) {
    const std::string in = Picture(11, 4);
    scale::ClsDIB picture;
    ASSERT_TRUE(scale::LoadDIB(picture, in, true, 24));
    const struct {
        std::int32_t mode, width, height;
    } cases[] = {
        {2, 1, 5},  {2, 5, 1},  {2, 0, 0},        {4, 5, 5},        {-1, 5, 5},
        {9, 1, 5},  {9, 5, 1},  {2, 70000, 70000}, {7, 70000, 70000},
    };
    for (const auto& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        scale::ClsDIB dest;
        scale::ScaleRefusal why = scale::ScaleRefusal::None;
        ASSERT_FALSE(scale::ScaleDIBWithReason(c.mode, dest, &picture, c.width, c.height, why))
            << size;
        // Size 0x0 and method -1 must pass the argument parser and reach the engine, hence exit 1
        // and not 2.
        const Outcome o = Scale({in, Out(), "--method", std::to_string(c.mode), "--size", size});
        EXPECT_EQ(o.exit, 1) << size;
        EXPECT_EQ(o.err,
                  "处理失败: " + scale::ScaleRefusalText(why, c.mode, c.width, c.height) + "\n");
        EXPECT_FALSE(fs::exists(Out())) << size;
    }
}

TEST_F(ScaleCommandTest, ThreadCountDoesNotChangeTheResult) {
    // Large enough that the rows are cut into many bands.
    const std::string in = Picture(301, 203);
    for (const char* method : {"nearest", "halftone", "bilinear", "cubic"}) {
        // One enlargement, to 489 x 330, and one shrink, to 228 x 154.
        for (const char* slider : {"7", "-4"}) {
            ASSERT_EQ(Scale({in, Out("one.bmp"), "--method", method, "--slider", slider,
                             "--threads", "1"}).exit, 0);
            ASSERT_EQ(Scale({in, Out("many.bmp"), "--method", method, "--slider", slider,
                             "--threads", "7"}).exit, 0);
            EXPECT_EQ(ReadFile(Out("one.bmp")), ReadFile(Out("many.bmp"))) << method << " " << slider;
        }
    }
}

TEST_F(ScaleCommandTest, AResultMadeInItsFileOnARamDiskHasTheSameBytes) {
    // On a RAM disk the result is made straight in the mapped file, its
    // rows starting 54 bytes into a page; elsewhere it is written from memory.
    struct statfs where {};
    if (statfs("/dev/shm", &where) != 0 || where.f_type != TMPFS_MAGIC) {
        GTEST_SKIP() << "/dev/shm is not a RAM disk";
    }
    // mkdtemp replaces the X's in place, so the string must be writable and is copied to `ram`
    // only afterwards.
    std::string pattern = "/dev/shm/vs-scale-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path ram = pattern;
    const std::string in = Picture(301, 203);
    for (const char* method : {"nearest", "halftone", "bilinear", "cubic"}) {
        // An enlargement, a copy and a shrink, whose widths 452, 301 and 111 need 0, 1 and 3 bytes
        // of padding a row.
        for (const char* zoom : {"150", "100", "37"}) {
            ASSERT_EQ(Scale({in, Out(), "--method", method, "--zoom", zoom}).exit, 0);
            const Outcome o = Scale({in, (ram / "out.bmp").string(), "--method", method, "--zoom", zoom});
            ASSERT_EQ(o.exit, 0) << o.err;
            EXPECT_EQ(ReadFile(ram / "out.bmp"), ReadFile(Out())) << method << " " << zoom;
        }
    }
    // Every run wrote to the same name, so a single entry means that no temporary file was left
    // beside the result.
    EXPECT_EQ(std::distance(fs::directory_iterator(ram), fs::directory_iterator()), 1);
    // This folder lies outside dir_, so the test removes it itself.
    fs::remove_all(ram);
}

// Help needs neither INPUT nor OUTPUT.bmp and goes to standard output, unlike the usage errors,
// which exit with 2.
TEST_F(ScaleCommandTest, HelpExitsZero) {
    const Outcome o = Scale({"--help"});
    EXPECT_EQ(o.exit, 0);
    EXPECT_NE(o.out.find("--slider V"), std::string::npos);
}

}  // namespace
