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

}  // namespace
