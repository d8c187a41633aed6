// The tool on inputs made to hurt it: special files, and small files that
// claim pictures at the size limit or ask for far more work than their
// bytes suggest. Each is answered, with the message it has always had.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crafted_files.h"
#include "tool_test.h"

namespace {

namespace fs = std::filesystem;
using crafted::Bytes;
using tooltest::Outcome;
using tooltest::Setting;

// Long enough for any of these runs on a loaded machine; a run that is still
// going then has hung.
constexpr unsigned kHangSeconds = 60;

class HostileInput : public tooltest::ToolTest {
protected:
    fs::path Write(const std::string& name, const Bytes& bytes) const {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
        return p;
    }
};

// A FIFO that nobody writes to would block an open that waits for a writer.
TEST_F(HostileInput, AFifoIsRefusedAtOnceByEveryCommand) {
    const fs::path fifo = dir_ / "in.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path out = dir_ / "out.bmp";
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"convert", fifo.string(), out.string()}, "错误的图像文件: "},
        {{"scale", fifo.string(), out.string()}, "错误的图像文件: "},
        {{"zoom", fifo.string(), out.string()}, "vscale zoom: "},
    };
    for (const Case& c : cases) {
        const Outcome r = Vscale(c.args, Setting{.alarmSeconds = kHangSeconds});
        EXPECT_EQ(r.signal, 0) << c.args[0] << " hung on a FIFO";
        EXPECT_EQ(r.exit, 1) << c.args[0] << ": " << r.err;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

// Pictures at the size limit from a few bytes: Sorvel's path refuses them
// from their headers with its own message and the size.
TEST_F(HostileInput, ZoomRefusesPicturesOverItsLimitWithTheirSize) {
    struct Case {
        const char* name;
        Bytes file;
        const char* size;
    };
    const Case cases[] = {
        {"screen.gif", crafted::GifWithOnePixelFrame(16384, 16384), "16384 x 16384"},
        {"scans.jpg", crafted::EmptyProgressiveJpeg(16384, 16384, 1, 100), "16384 x 16384"},
        {"cmyk.jpg", crafted::EmptyProgressiveJpeg(16384, 16384, 4, 100), "16384 x 16384"},
        {"wide.bmp", crafted::BlackBmp(16384, 2), "16384 x 2"},
        {"icon.ico", crafted::IconOfOneImage(crafted::BlackPng(4096, 4096, true), 1000), "4096 x 4096"},
    };
    for (const Case& c : cases) {
        const fs::path in = Write(c.name, c.file), out = dir_ / "out.bmp";
        const Outcome r = Vscale({"zoom", in.string(), out.string()}, Setting{.alarmSeconds = kHangSeconds});
        EXPECT_EQ(r.exit, 1) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, "图像太大无法处理，请另选图像！\nvscale zoom: " + in.string() + " is " + c.size +
                             " pixels; at most 1024 a side\n");
        EXPECT_FALSE(fs::exists(out));
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// A 41-byte GIF makes a picture at the size limit: a 1 GiB canvas, then a
// 768 MiB surface. Under an address-space limit that leaves too little
// room, every command says so and exits 1; with enough it succeeds. It is
// never killed, not even when the room left is too small for a thread.
TEST_F(HostileInput, UnderAnAddressSpaceLimitBigPicturesFailWithAMessage) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers need the address space themselves";
    const fs::path in = Write("screen.gif", crafted::GifWithOnePixelFrame(16384, 16384));
    const fs::path out = dir_ / "out.bmp";
    struct Run {
        std::uint64_t mib;
        std::vector<std::string> args;
    };
    const Run runs[] = {
        {400, {"convert", in.string(), out.string()}},
        {1300, {"convert", in.string(), out.string()}},
        {400, {"scale", in.string(), out.string(), "--zoom", "50"}},
        // Room for the canvas and the surface, none to spare for threads.
        {1900, {"scale", in.string(), out.string(), "--zoom", "50"}},
    };
    for (const Run& run : runs) {
        const Outcome r = Vscale(run.args, Setting{.alarmSeconds = kHangSeconds, .addressSpaceLimit = run.mib << 20});
        EXPECT_EQ(r.signal, 0) << run.args[0] << " at " << run.mib << " MiB: " << r.err;
        EXPECT_TRUE(r.exit == 0 || r.exit == 1) << run.args[0] << " at " << run.mib << " MiB: " << r.exit;
        if (r.exit == 1) {
            EXPECT_EQ(r.err.rfind("错误的图像文件: ", 0), 0u) << r.err;
        }
        fs::remove(out);
    }
}

// The scaler takes no icons: an icon of many entries is refused with the
// scaler's words before any of its images is decoded.
TEST_F(HostileInput, ConvertRefusesAnIconWithoutDecodingIt) {
    const fs::path in = Write("many.ico", crafted::IconOfOneImage(crafted::BlackPng(4096, 4096, true), 1000));
    const Outcome r = Vscale({"convert", in.string(), (dir_ / "out.bmp").string()},
                             Setting{.alarmSeconds = kHangSeconds});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "错误的图像文件: " + in.string() + ": the file holds an icon, cursor or metafile, not a bitmap picture\n");
}

}  // namespace
