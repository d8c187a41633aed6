// The helper is started with posix_spawn (the program has threads, so no
// fork), in a process group of its own so that whatever it leaves behind
// can be killed with it, with an environment of one variable. The metafile
// goes to it in a sealed memory file on descriptor 3, the canvas in a
// memory file on descriptor 4. The parent waits on a pidfd with a deadline,
// kills the group past it, and always reaps the child.

#include "wmf_helper_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace platform::wmf {

namespace {

using picture::ReadStatus;

// Exit codes of the helper.
constexpr int kExitRefused = 3;
constexpr int kExitNoMemory = 4;

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::string ExecutableDir() {
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return {};
    std::string path(buffer.data(), static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash);
}

std::string FindHelper() {
    if (!Testing().helper_path.empty()) return Testing().helper_path;
    const std::string dir = ExecutableDir();
    if (dir.empty()) return {};
    for (const std::string& candidate :
         {dir + "/" + kHelperName, dir + "/../libexec/varnok_sorvel/" + kHelperName})
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    return {};
}

// A descriptor above the ones the child gets (0 to 4), so that placing one
// cannot overwrite the other.
int MoveHigh(int fd) {
    if (fd < 0) return fd;
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return high;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Waits for the child's exit until the deadline; true when it exited.
bool WaitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        Fd owner(pidfd);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) return false;
            pollfd p{pidfd, POLLIN, 0};
            const int r = ::poll(&p, 1, static_cast<int>(left));
            if (r > 0) return true;
            if (r < 0 && errno != EINTR) return false;
        }
    }
    // Kernels without pidfds: look every few milliseconds.
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ::usleep(5000);
    }
}

}  // namespace

HelperTesting& Testing() {
    static HelperTesting hooks;
    return hooks;
}

ReadStatus PlayInHelper(const std::uint8_t* data, std::size_t size, std::int32_t width, std::int32_t height,
                        picture::Canvas& canvas) {
    const std::string helper = FindHelper();
    if (helper.empty() || ::access(helper.c_str(), X_OK) != 0)
        return {DecodeError::Unsupported,
                std::string("Windows metafiles cannot be shown here: the metafile player (") + kHelperName +
                    ") is not installed beside the program."};

    const std::size_t canvas_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    Fd metafile(MoveHigh(::memfd_create("wmf", MFD_CLOEXEC | MFD_ALLOW_SEALING)));
    Fd pixels(MoveHigh(::memfd_create("wmf-canvas", MFD_CLOEXEC)));
    if (metafile.get() < 0 || pixels.get() < 0 || !WriteAll(metafile.get(), data, size) ||
        ::fcntl(metafile.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0 ||
        ::ftruncate(pixels.get(), static_cast<off_t>(canvas_bytes)) != 0)
        return {DecodeError::OutOfMemory, "There is not enough memory to draw the metafile."};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, metafile.get(), 3);
    posix_spawn_file_actions_adddup2(&actions, pixels.get(), 4);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string w = std::to_string(width), h = std::to_string(height);
    char* argv[] = {const_cast<char*>(helper.c_str()), const_cast<char*>(w.c_str()), const_cast<char*>(h.c_str()),
                    nullptr};
    char qpa[] = "QT_QPA_PLATFORM=offscreen";
    char* envp[] = {qpa, nullptr};

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, helper.c_str(), &actions, &attr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (spawned != 0)
        return {DecodeError::Unsupported, std::string("The metafile player could not be started: ") +
                                              std::strerror(spawned) + "."};
    Testing().spawns.fetch_add(1);
    Testing().last_pid.store(pid);

    const int deadline_ms = Testing().deadline_ms > 0 ? Testing().deadline_ms : kHelperDeadlineMs;
    const bool exited =
        WaitUntil(pid, std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms));
    // The group goes whether the helper finished or not: nothing it started
    // may outlive it. The leader, not yet reaped, keeps the group's number.
    ::kill(-pid, SIGKILL);
    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    // Without the exit status (a program that ignores SIGCHLD has its
    // children reaped for it) the canvas cannot be trusted.
    if (reaped != pid) return {DecodeError::Corrupt, "How the metafile player ended could not be learnt."};

    if (!exited) {
        const int seconds = (deadline_ms + 999) / 1000;
        return {DecodeError::Corrupt, "The metafile took longer than " + std::to_string(seconds) +
                                          (seconds == 1 ? " second" : " seconds") +
                                          " to draw and was stopped."};
    }
    if (WIFSIGNALED(status))
        return {DecodeError::Corrupt, std::string("The metafile player crashed on this file (") +
                                          ::strsignal(WTERMSIG(status)) + ")."};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (code == kExitRefused) return {DecodeError::Corrupt, "The metafile player could not read this file."};
        if (code == kExitNoMemory)
            return {DecodeError::OutOfMemory, "The metafile needs more memory than the player may use."};
        return {DecodeError::Corrupt, "The metafile player failed on this file."};
    }

    void* mapped = ::mmap(nullptr, canvas_bytes, PROT_READ, MAP_SHARED, pixels.get(), 0);
    if (mapped == MAP_FAILED) return {DecodeError::OutOfMemory, "There is not enough memory for the picture."};
    const DecodeError made = canvas.Allocate(width, height);
    if (made == DecodeError::None) {
        const auto* rows = static_cast<const std::uint8_t*>(mapped);
        const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
        for (std::int32_t y = 0; y < height; ++y)
            std::memcpy(canvas.Row(y), rows + static_cast<std::size_t>(y) * row_bytes, row_bytes);
        canvas.MakeOpaque();
    }
    ::munmap(mapped, canvas_bytes);
    if (made != DecodeError::None) return {made, "There is not enough memory for the picture."};
    return {};
}

}  // namespace platform::wmf
