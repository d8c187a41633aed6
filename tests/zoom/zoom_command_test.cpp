// vscale zoom, run as a user runs it: the BMP it writes against the capture
// and RunZoom called directly, its timing line, and its refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "test_pictures.h"
#include "tool_test.h"
#include "zoomdemo/capture.h"
#include "zoomdemo/magnification.h"
#include "zoomdemo/run_zoom.h"

namespace {

namespace fs = std::filesystem;
using zoomtest::Bmp24;
using zoomtest::Bytes;

using tooltest::LE;
using tooltest::Outcome;
using tooltest::ReadFile;

class ZoomCommand : public tooltest::ToolTest {
protected:
    std::string Write(const std::string& name, const Bytes& bytes) {
        const fs::path p = dir_ / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the tool opens the file.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 std::streamsize(bytes.size()));
        return p.string();
    }

    // The arguments are taken by value because the subcommand's name has to be put in front of
    // them; callers pass just paths and options, in the order the tool is to see them.
    Outcome Zoom(std::vector<std::string> args) const {
        args.insert(args.begin(), "zoom");
        return Vscale(args);
    }

    // What the demo shows for `input` at a slider value, as bytes of the
    // destination grid.
    static zoomdemo::PixelGrid Expected(const std::string& input, int slider) {
        // The expected bytes come from the library calls made in this process, so the tests
        // compare the tool's reading, sizing and writing with the routine's direct result.
        const zoomdemo::CaptureResult capture = zoomdemo::CaptureFile(input);
        // An ASSERT needs a function returning void, so a failed capture is recorded here without
        // leaving the function.
        EXPECT_TRUE(capture.Ok());
        const float mag = zoomdemo::MagFromSlider(slider);
        const auto size = zoomdemo::DestSizeFor(capture.grid.Width(), capture.grid.Height(), mag);
        // The grid starts at zero because the routine leaves edge pixels and each fourth byte
        // alone; those bytes must be zero in the tool's file as well. Callers choose pictures and
        // slider values whose sides do not round to 0.
        auto dest = zoomdemo::PixelGrid::Zeroed(size.DestW, size.DestH);
        zoomdemo::ZoomParams block;
        zoomdemo::RunZoom(block, capture.grid, *dest, mag);
        return std::move(*dest);
    }
};

TEST_F(ZoomCommand, WritesTheDestinationGridAsA32BitBmp) {
    const std::string input = Write("in.bmp", Bmp24(5, 3));
    const std::string output = (dir_ / "out.bmp").string();
    const Outcome r = Zoom({input, output, "--mag", "25"});
    ASSERT_EQ(r.exit, 0) << r.err;
    // The whole of stdout has to match, so any extra line or missing newline fails the test.
    EXPECT_TRUE(std::regex_match(r.out, std::regex("zoom: [0-9]+\\.[0-9]+ ms\n"))) << r.out;
    EXPECT_EQ(r.err, "");

    const zoomdemo::PixelGrid want = Expected(input, 25);
    ASSERT_EQ(want.Width(), 12);  // 12.5 goes to the even 12
    ASSERT_EQ(want.Height(), 8);  // 7.5 goes to 8
    const Bytes b = ReadFile(output);
    // Four-byte pixels need no row padding, so the image is 12 x 8 x 4 = 384 bytes and the file
    // 438 with its 54 header bytes.
    const std::uint32_t image = 12 * 8 * 4;
    ASSERT_EQ(b.size(), 54 + image);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(LE(b, 2, 4), 54 + image);
    EXPECT_EQ(LE(b, 6, 4), 0u);
    EXPECT_EQ(LE(b, 10, 4), 54u);
    // Header size, width and height, at offsets 14, 18 and 22. The height is positive, which in a
    // BMP means that the bottom row is stored first.
    const std::uint32_t info[] = {40, 12, 8};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(LE(b, 14 + 4 * i, 4), info[i]);
    EXPECT_EQ(LE(b, 26, 2), 1u);
    EXPECT_EQ(LE(b, 28, 2), 32u);
    EXPECT_EQ(LE(b, 30, 4), 0u);  // BI_RGB
    EXPECT_EQ(LE(b, 34, 4), image);
    // These are the last four fields of the info header: the two resolutions and the two palette
    // counts.
    for (int at = 38; at < 54; ++at) EXPECT_EQ(b[at], 0) << "header byte " << at;
    // The grid's bytes follow the header unchanged, with no reordering of rows. The size was
    // asserted above, so the comparison stays inside the file's bytes.
    EXPECT_TRUE(std::equal(want.Bytes().begin(), want.Bytes().end(), b.begin() + 54));
    // The edge bands stay black: column 1 and row 1 at 2.5.
    EXPECT_EQ(LE(b, 54, 4), 0u);
}

TEST_F(ZoomCommand, RepeatReportsMedianAndMinimumWithTheSameResult) {
    const std::string input = Write("in.bmp", Bmp24(7, 6));
    const fs::path once = dir_ / "once.bmp", many = dir_ / "many.bmp";
    ASSERT_EQ(Zoom({input, once.string(), "--mag", "33"}).exit, 0);
    // The option stands before the paths here and after them in the other calls, so both orders
    // have to parse.
    const Outcome r = Zoom({"--repeat", "4", input, many.string(), "--mag", "33"});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(std::regex_match(
        r.out, std::regex("zoom: median [0-9]+\\.[0-9]+ ms, min [0-9]+\\.[0-9]+ ms over 4 runs\n")))
        << r.out;
    // Whole files are compared: repeated runs into the destination must leave the same bytes as a
    // single run.
    EXPECT_EQ(ReadFile(once), ReadFile(many));
}

TEST_F(ZoomCommand, DefaultMagnificationIsTheSlidersStartValue) {
    const std::string input = Write("in.bmp", Bmp24(6, 4));
    const fs::path output = dir_ / "out.bmp";
    ASSERT_EQ(Zoom({input, output.string()}).exit, 0);
    // Slider value 10 is magnification 1.0, so the expected picture keeps the input's 6 x 4 size.
    const zoomdemo::PixelGrid want = Expected(input, 10);
    const Bytes b = ReadFile(output);
    ASSERT_EQ(b.size(), 54 + want.Bytes().size());
    EXPECT_TRUE(std::equal(want.Bytes().begin(), want.Bytes().end(), b.begin() + 54));
}

// Any thread count, and the reference routine forced from the environment,
// write the same file as the demo's own call.
TEST_F(ZoomCommand, ThreadCountsAndThePlainPathWriteTheSameFile) {
    const std::string input = Write("in.bmp", Bmp24(97, 61));
    // The reference is computed once, before the environment variable is set, so all five runs are
    // held to the same bytes.
    const zoomdemo::PixelGrid want = Expected(input, 30);
    const auto run = [&](const std::string& name, std::vector<std::string> options) {
        const fs::path output = dir_ / name;
        std::vector<std::string> args{input, output.string(), "--mag", "30"};
        args.insert(args.end(), options.begin(), options.end());
        const Outcome r = Zoom(args);
        EXPECT_EQ(r.exit, 0) << name << ": " << r.err;
        const Bytes b = ReadFile(output);
        EXPECT_EQ(b.size(), 54 + want.Bytes().size()) << name;
        // The sizes are tested again inside the condition because the EXPECT above does not stop
        // the lambda; the && keeps std::equal from reading past the end of a shorter file.
        EXPECT_TRUE(b.size() == 54 + want.Bytes().size() &&
                    std::equal(want.Bytes().begin(), want.Bytes().end(), b.begin() + 54))
            << name;
    };
    run("default.bmp", {});
    run("one.bmp", {"--threads", "1"});
    run("three.bmp", {"--threads", "3"});
    run("many.bmp", {"--threads", "64"});
    ::setenv("VS_ZOOM_PATH", "plain", 1);
    run("plain.bmp", {});
    ::unsetenv("VS_ZOOM_PATH");
}

// In the table, exit code 2 goes with arguments that are malformed or out of range, and 1 with a
// picture that is missing, too large or would shrink to nothing.
struct Refusal {
    const char* name;
    int width, height;  // of the input picture; 0 for a missing file
    std::vector<std::string> options;
    int exit;
    const char* message;  // a piece of what is printed on stderr
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

// The fixture already has a test base class, so the parameter comes from WithParamInterface;
// TestWithParam would add a second one.
class ZoomRefusal : public ZoomCommand, public testing::WithParamInterface<Refusal> {};

// Nothing is written for a refusal, and an old output stays as it was.
TEST_P(ZoomRefusal, ExitsWithoutTouchingTheOutput) {
    const Refusal& c = GetParam();
    const std::string input = c.width > 0 ? Write("in.bmp", Bmp24(c.width, c.height))
                                          : (dir_ / "absent.bmp").string();
    const std::string output = Write("out.bmp", Bytes{'o', 'l', 'd'});
    std::vector<std::string> args{input, output};
    // The options go last, so "--mag" alone really has no value after it, and "third.bmp" becomes
    // a third path.
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto files = [&] {
        return std::distance(fs::directory_iterator(dir_), fs::directory_iterator{});
    };
    // Counted after the input and the old output exist and before the tool runs, so a leftover
    // temporary file would show as a difference.
    const auto files_before = files();
    const Outcome r = Zoom(args);
    EXPECT_EQ(r.exit, c.exit) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(output), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(files(), files_before) << "a file was left behind";
}

// The too_high case at 0.1 would also round its width to 0, yet it expects the too-large message,
// so that limit has to be checked first. For size_zero, 4 x 0.1 rounds to 0 on both sides; in
// width_zero, 0.9 rounds to 1 for the height.
const Refusal kRefusals[] = {
    {"too_wide", 1025, 1, {}, 1, "图像太大无法处理，请另选图像！"},
    {"too_high", 1, 1025, {"--mag", "1"}, 1, "图像太大无法处理，请另选图像！"},
    {"above_slider_max", 300, 10, {"--mag", "71"}, 2, "above 70"},
    {"above_slider_max_1024", 1024, 2, {"--mag", "21"}, 2, "above 20"},
    {"size_zero", 4, 4, {"--mag", "1"}, 1, "0 x 0"},
    {"width_zero", 4, 9, {"--mag", "1"}, 1, "0 x 1"},
    {"mag_zero", 5, 5, {"--mag", "0"}, 2, "--mag"},
    {"mag_not_a_number", 5, 5, {"--mag", "2.5"}, 2, "--mag"},
    {"mag_missing_value", 5, 5, {"--mag"}, 2, "--mag"},
    {"repeat_zero", 5, 5, {"--repeat", "0"}, 2, "--repeat"},
    {"threads_zero", 5, 5, {"--threads", "0"}, 2, "--threads"},
    {"threads_missing_value", 5, 5, {"--threads"}, 2, "--threads"},
    {"unknown_option", 5, 5, {"--fast"}, 2, "--fast"},
    {"extra_path", 5, 5, {"third.bmp"}, 2, "usage"},
    {"missing_input", 0, 0, {}, 1, "absent.bmp"},
};

// The names become parts of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ZoomRefusal, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// The accepting side of the above_slider_max case: a larger side of 300 allows up to 70, where 71
// is refused. The width field at offset 18 must read 300 x 7 = 2100.
TEST_F(ZoomCommand, HighestMagnificationForTheSizeIsAccepted) {
    const std::string input = Write("in.bmp", Bmp24(300, 10));
    const fs::path output = dir_ / "out.bmp";
    const Outcome r = Zoom({input, output.string(), "--mag", "70"});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(LE(ReadFile(output), 18, 4), 2100u);
}

}  // namespace
