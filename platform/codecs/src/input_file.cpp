/*
 * Reads byte ranges of one regular file through a descriptor that the object owns. Open must
 * succeed before Append can read; a repeated Open closes the earlier descriptor first, and the
 * destructor closes the last one.
 */
#include "input_file.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

InputFile::Opened InputFile::Open(const std::string& path) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) return errno == ENOENT || errno == ENOTDIR ? Opened::NotRegular : Opened::Unreadable;
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        ::close(fd_);
        fd_ = -1;
        return Opened::NotRegular;
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
    return Opened::Ok;
}

InputFile::Read InputFile::Append(std::uint64_t offset, std::size_t count,
                                  std::vector<std::uint8_t>& bytes) const {
    if (fd_ < 0) return Read::Failed;
    const std::size_t start = bytes.size();
    try {
        bytes.resize(start + count);
    } catch (const std::bad_alloc&) {
        bytes.resize(start);
        return Read::NoMemory;
    }
    std::size_t got = 0;
    while (got < count) {
        // pread takes its own offset and leaves the descriptor's position alone, so calls need no
        // order. A short read goes round again for the rest.
        const ssize_t n = ::pread(fd_, bytes.data() + start + got, count - got,
                                  static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            bytes.resize(start);
            return Read::Failed;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    // Drops the unfilled tail: with 10 bytes held, 100 asked for and 30 read, 40 remain.
    bytes.resize(start + got);
    return Read::Ok;
}

}  // namespace platform
