// vscale scale resamples while its picture decodes and writes the result's
// bands meanwhile (on a RAM disk: makes them in the mapped file): the file
// holds the bytes of scaling the loaded picture and saving it, for every
// method, shrinks and enlargements, odd widths, readers that report rows
// (JPEG, PNG) and one that does not (BMP); a picture that fails midway
// leaves the old file and no temporary file, and so does a RAM disk without
// room for the result.
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "../codecs/picture_test_support.h"
#include "scale/resample.h"
#include "scale/surface.h"
#include "tool_test.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using tooltest::Outcome;
using tooltest::ReadFile;

// A noise picture of several bands of rows, in the three kinds of file.
constexpr int kWidth = 601, kHeight = 453;

struct Sources {
    fs::path jpeg, png, bmp;
};

class ScaleAsDecodedTest : public tooltest::ToolTest {
protected:
    void TearDown() override {
        if (!ram_.empty()) fs::remove_all(ram_);
        ToolTest::TearDown();
    }

    // The folders the result goes to: the scratch folder's disk and, where
    // there is one, a RAM disk, on which the result is made in its file.
    std::vector<fs::path> OutputFolders() {
        std::vector<fs::path> folders = {dir_};
        struct statfs where {};
        if (statfs("/dev/shm", &where) == 0 && where.f_type == TMPFS_MAGIC) {
            std::string pattern = "/dev/shm/vs-as-decoded-XXXXXX";
            if (mkdtemp(pattern.data()) != nullptr) folders.push_back(ram_ = pattern);
        }
        if (folders.size() == 1) std::cout << "[ NOTE ] no RAM disk at /dev/shm: the disk only\n";
        return folders;
    }

    // The names in `folder` that are temporary files of a save.
    static std::vector<std::string> TemporaryFilesIn(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) {
            if (e.path().filename().string().rfind(".vs-save-", 0) == 0) names.push_back(e.path().filename());
        }
        return names;
    }

    fs::path Write(const std::string& name, const Bytes& bytes) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p;
    }

    Sources MakeSources() {
        using namespace picture_test;
        const Bytes rgb = Noise(std::size_t(kWidth) * kHeight * 3, 13);
        PngSpec png;
        png.width = kWidth;
        png.height = kHeight;
        png.color_type = PNG_COLOR_TYPE_RGB;
        png.bit_depth = 8;
        for (int y = 0; y < kHeight; ++y) {
            png.rows.emplace_back(rgb.begin() + std::ptrdiff_t(y) * kWidth * 3,
                                  rgb.begin() + std::ptrdiff_t(y + 1) * kWidth * 3);
        }
        Sources s{Write("in.jpg", EncodeJpeg(kWidth, kHeight, 3, rgb)), Write("in.png", EncodePng(png)),
                  dir_ / "in.bmp"};
        scale::ClsDIB decoded;
        EXPECT_TRUE(scale::LoadDIB(decoded, s.png.string()));
        EXPECT_TRUE(decoded.SaveBMP(s.bmp.string()));
        return s;
    }

    // The BMP of loading `input`, scaling it by ScaleDIB and saving it.
    Bytes PlainResult(const fs::path& input, std::int32_t method, std::int32_t w, std::int32_t h) {
        scale::ClsDIB picture, result;
        EXPECT_TRUE(scale::LoadDIB(picture, input.string()));
        scale::InitPtrs();
        EXPECT_TRUE(scale::ScaleDIB(method, result, &picture, w, h));
        const fs::path out = dir_ / "plain.bmp";
        EXPECT_TRUE(result.SaveBMP(out.string()));
        return ReadFile(out);
    }

    fs::path ram_;  // the RAM disk's scratch folder, once made
};

TEST_F(ScaleAsDecodedTest, TheFileHoldsThePlainScaleAndSavesBytes) {
    const Sources sources = MakeSources();
    const struct {
        std::int32_t width, height;
    } sizes[] = {
        {2 * kWidth, 2 * kHeight},  // a few bands, each waiting for its rows
        {1999, 1601},               // padding of 3 bytes a row
        {443, 301},                 // a shrink
        {kWidth, kHeight},          // the source's own size: a copy
        {kWidth + 3, 3 * kHeight},  // taller only
    };
    int run = 0;
    for (const fs::path& folder : OutputFolders()) {
        const fs::path output = folder / "out.bmp";
        for (const fs::path& input : {sources.jpeg, sources.png, sources.bmp}) {
            // The other readers at the first two sizes only.
            const std::size_t count = input == sources.jpeg ? std::size(sizes) : 2;
            for (const auto& size : std::span(sizes, count)) {
                for (std::int32_t method : {0, 1, 2, 3}) {
                    const std::string wxh = std::to_string(size.width) + "x" + std::to_string(size.height);
                    SCOPED_TRACE(output.string() + " from " + input.filename().string() + " method " +
                                 std::to_string(method) + " " + wxh);
                    std::ofstream(output) << "old";
                    std::vector<std::string> args = {"scale", input.string(), output.string(), "--method",
                                                     std::to_string(method), "--size", wxh};
                    // Every other run on one thread: then no band runs before the decoding ends.
                    if (++run % 2 == 0) args.insert(args.end(), {"--threads", "1"});
                    const Outcome o = Vscale(args);
                    ASSERT_EQ(o.exit, 0) << o.err;
                    EXPECT_TRUE(ReadFile(output) == PlainResult(input, method, size.width, size.height));
                }
            }
        }
        EXPECT_EQ(TemporaryFilesIn(folder), std::vector<std::string>{});
    }
}

TEST_F(ScaleAsDecodedTest, APictureThatFailsMidwayLeavesTheOldFileAndNoTemporaryFile) {
    // A PNG cut after two thirds of its rows: bands of the result are in
    // the file by the time it fails.
    const Sources sources = MakeSources();
    const Bytes png = ReadFile(sources.png);
    const fs::path cut = Write("cut.png", Bytes(png.begin(), png.begin() + std::ptrdiff_t(png.size() * 2 / 3)));
    const fs::path output = dir_ / "out.bmp";
    for (const char* method : {"nearest", "bilinear", "cubic"}) {
        std::ofstream(output) << "old";
        const Outcome o = Vscale({"scale", cut.string(), output.string(), "--method", method, "--zoom", "300"});
        EXPECT_EQ(o.exit, 1) << method;
        EXPECT_EQ(o.err.rfind("错误的图像文件: " + cut.string() + ": ", 0), 0u) << o.err;
        EXPECT_EQ(ReadFile(output), (Bytes{'o', 'l', 'd'})) << method;
        EXPECT_EQ(TemporaryFilesIn(dir_), std::vector<std::string>{}) << method;
    }
}

TEST_F(ScaleAsDecodedTest, ARamDiskWithoutRoomForTheResultKeepsTheOldFile) {
    // A RAM disk of 2 MiB, mounted in a mount namespace of a child's own,
    // takes a 1.6 MB result but not a 3.3 MB one: the pages that a band
    // finds no room for must end in the save's refusal, not in SIGBUS on a
    // store, and leave the old file and no temporary file.
    const Sources sources = MakeSources();
    const fs::path small = dir_ / "small";
    fs::create_directory(small);
    const fs::path output = small / "out.bmp";
    const Bytes fitting = PlainResult(sources.jpeg, scale::kModeBilinear, 841, 634);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool alone = unshare(CLONE_NEWNS) == 0 ||
                           (unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0);
        // Kept from the rest of the system either way.
        if (!alone || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", small.c_str(), "tmpfs", 0, "size=2m") != 0) {
            _exit(77);
        }
        std::ofstream(output) << "old";
        for (const char* method : {"nearest", "bilinear", "cubic"}) {
            const Outcome o = Vscale({"scale", sources.jpeg.string(), output.string(), "--method", method,
                                      "--zoom", "200"});
            if (o.signal != 0) _exit(1);
            if (o.exit != 1 || o.err.find("保存失败: ") != 0 ||
                o.err.find("No space left on device") == std::string::npos) {
                _exit(2);
            }
            if (ReadFile(output) != Bytes{'o', 'l', 'd'} || !TemporaryFilesIn(small).empty()) _exit(3);
        }
        const Outcome fits = Vscale({"scale", sources.jpeg.string(), output.string(), "--zoom", "140"});
        _exit(fits.exit == 0 && ReadFile(output) == fitting ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no small RAM disk can be mounted here";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: the tool was ended by a signal; 2: not refused with the disk's cause; "
           "3: the old file changed or a temporary file is left; 4: a result that fits is wrong";
}

}  // namespace
