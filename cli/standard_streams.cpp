// The tool's standard streams: the saved file never depends on them.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"

namespace cli {

void PrepareStandardStreams() {
    // A closed pipe on stdout turns into EPIPE on the write, reported by
    // FinishPrinting, instead of ending the tool by SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    // A write past the file-size limit fails with EFBIG, which the save
    // reports, on whichever thread writes. Each save also holds the signal
    // back on its own thread, but an emulated process (qemu's user mode)
    // may hand it to another thread, where it would end the tool.
    ::signal(SIGXFSZ, SIG_IGN);
    // A stream closed at start would hand its number to the first file
    // opened, and a line printed later would land in that file. Each closed
    // one is held by /dev/null opened for reading only, so that a write to
    // it still fails and is reported.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

int FinishPrinting(const char* command, const std::string& saved) {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return kExitOk;
    const int err = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "vscale %s: %s is saved, but its timing could not be printed: %s\n",
                 command, saved.c_str(), std::strerror(err));
    return kExitNotPrinted;
}

}  // namespace cli
