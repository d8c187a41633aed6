// Running the vscale binary from a test as a user runs it: a scratch folder
// per test, the exit code and what the tool printed.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tooltest {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline const fs::path kVscale = fs::path(VS_BIN_DIR) / "vscale";

inline Bytes ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A little-endian field of `size` bytes at `at`.
inline std::uint32_t LE(const Bytes& b, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = v << 8 | b[at + i];
    return v;
}

struct Outcome {
    int exit = -1;  // -1 when the tool did not exit normally
    int signal = 0;  // the signal that ended it, if one did
    std::string out, err;
};

// How the tool is started, beyond its arguments. It always starts with the
// default SIGPIPE and SIGXFSZ dispositions, as a shell starts it, whatever
// the test runner ignores.
struct Setting {
    enum class Stdout { File, ClosedPipe, Full, Closed };
    Stdout out = Stdout::File;
    rlim_t fileSizeLimit = RLIM_INFINITY;
    bool asNobody = false;  // as root, run as the user nobody
    unsigned alarmSeconds = 0;  // ends a run that hangs (SIGALRM); 0: none
    rlim_t addressSpaceLimit = RLIM_INFINITY;
};

// A test with a scratch folder of its own, removed afterwards; skipped when
// vscale has not been built.
class ToolTest : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kVscale)) GTEST_SKIP() << kVscale << " is not built";
        std::string pattern = (fs::temp_directory_path() / "vs-tool-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // Runs vscale with `args`, its output and errors caught in files.
    Outcome Vscale(const std::vector<std::string>& args, const Setting& setting = {}) const {
        const fs::path out = dir_ / ".stdout", err = dir_ / ".stderr";
        const pid_t child = fork();
        if (child == 0) {
            int pipeEnds[2] = {-1, -1};
            switch (setting.out) {
            case Setting::Stdout::File:
                dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
                break;
            case Setting::Stdout::ClosedPipe:
                if (pipe(pipeEnds) != 0) _exit(126);
                close(pipeEnds[0]);
                dup2(pipeEnds[1], 1);
                break;
            case Setting::Stdout::Full:
                dup2(open("/dev/full", O_WRONLY), 1);
                break;
            case Setting::Stdout::Closed:
                break;
            }
            dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), 2);
            if (setting.out == Setting::Stdout::Closed) close(1);
            signal(SIGPIPE, SIG_DFL);
            signal(SIGXFSZ, SIG_DFL);
            if (setting.fileSizeLimit != RLIM_INFINITY) {
                const rlimit limit{setting.fileSizeLimit, setting.fileSizeLimit};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
            }
            if (setting.addressSpaceLimit != RLIM_INFINITY) {
                const rlimit limit{setting.addressSpaceLimit, setting.addressSpaceLimit};
                if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
            }
            if (setting.alarmSeconds != 0) alarm(setting.alarmSeconds);
            if (setting.asNobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
                _exit(126);
            }
            std::vector<char*> argv;
#ifdef VS_TOOL_EMULATOR
            // A cross-built tool runs under the emulator that runs the tests.
            argv.push_back(const_cast<char*>(VS_TOOL_EMULATOR));
#endif
            argv.push_back(const_cast<char*>(kVscale.c_str()));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        Outcome r;
        int status = 0;
        if (child > 0 && waitpid(child, &status, 0) == child) {
            if (WIFEXITED(status)) r.exit = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
        }
        const Bytes o = ReadFile(out), e = ReadFile(err);
        r.out.assign(o.begin(), o.end());
        r.err.assign(e.begin(), e.end());
        fs::remove(out);
        fs::remove(err);
        return r;
    }

    fs::path dir_;
};

}  // namespace tooltest
