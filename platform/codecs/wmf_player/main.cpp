// vs_wmf_player WIDTH HEIGHT: plays the metafile on descriptor 3 onto the
// WIDTH x HEIGHT x 4-byte canvas on descriptor 4 (zero bytes are black).
// Exit 0 when drawn; non-zero on any failure. The program that starts it
// has checked the file; the check is repeated here, and the size must agree.
//
// Its limits are set before anything is read: the player library is not
// trusted with the file.

#include <QGuiApplication>
#include <QImage>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "metafile_rewrite.h"
#include "wmf_device.h"
#include "wmf_scan.h"

#if defined(__SANITIZE_ADDRESS__)
#define VS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VS_UNDER_ASAN 1
#endif
#endif

#ifdef VS_UNDER_ASAN
// AddressSanitizer reserves far more address space than it uses, so the
// sanitizer's own resident-memory limit stands in for RLIMIT_AS.
extern "C" const char* __asan_default_options() {
    return "hard_rss_limit_mb=1536:detect_leaks=0:allocator_may_return_null=1";
}
#endif

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitRefused = 3;
constexpr int kExitNoMemory = 4;
constexpr int kMetafileFd = 3;
constexpr int kCanvasFd = 4;
constexpr rlim_t kCpuSeconds = 10;
constexpr rlim_t kSpareAddressSpace = rlim_t{1} << 30;

bool SetLimit(int resource, rlim_t value) {
    const rlimit limit{value, value};
    return ::setrlimit(resource, &limit) == 0;
}

std::int64_t ParseSide(const char* s) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s, &end, 10);
    if (errno != 0 || end == s || *end != '\0' || v <= 0 || v > 65535) return -1;
    return v;
}

std::size_t FdSize(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size < 0) return 0;
    return static_cast<std::size_t>(info.st_size);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return kExitUsage;
    const std::int64_t width = ParseSide(argv[1]), height = ParseSide(argv[2]);
    if (width < 0 || height < 0) return kExitUsage;
    const std::size_t canvas_bytes = static_cast<std::size_t>(width * height * 4);
    const std::size_t file_bytes = FdSize(kMetafileFd);

    ::close_range(kCanvasFd + 1, ~0U, 0);
    bool limited = SetLimit(RLIMIT_CPU, kCpuSeconds) && SetLimit(RLIMIT_FSIZE, 0) && SetLimit(RLIMIT_CORE, 0) &&
                   SetLimit(RLIMIT_NOFILE, 64);
#ifndef VS_UNDER_ASAN
    limited = limited && SetLimit(RLIMIT_AS, canvas_bytes + file_bytes + kSpareAddressSpace);
#endif
    if (!limited) return kExitRefused;

    if (file_bytes == 0 || FdSize(kCanvasFd) != canvas_bytes) return kExitUsage;
    void* file = ::mmap(nullptr, file_bytes, PROT_READ, MAP_PRIVATE, kMetafileFd, 0);
    void* pixels = ::mmap(nullptr, canvas_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, kCanvasFd, 0);
    if (file == MAP_FAILED || pixels == MAP_FAILED) return kExitNoMemory;

    const auto* data = static_cast<const std::uint8_t*>(file);
    platform::wmf::Layout layout;
    if (platform::wmf::Scan(data, file_bytes, layout).error != platform::wmf::ScanError::None ||
        layout.width != width || layout.height != height)
        return kExitRefused;

    try {
        std::vector<std::uint8_t> playable = wmf_player::RewriteForPlayer(data, layout);
        int qt_argc = 1;
        QGuiApplication app(qt_argc, argv);
        QImage canvas(static_cast<uchar*>(pixels), static_cast<int>(width), static_cast<int>(height),
                      static_cast<qsizetype>(width) * 4, QImage::Format_RGB32);
        if (!wmf_player::PlayMetafile(playable, canvas)) return kExitRefused;
    } catch (const std::bad_alloc&) {
        return kExitNoMemory;
    }
    return 0;
}
