// Writing a surface as an uncompressed BMP file.
//
// The file is written in full to a temporary file in the target's folder,
// flushed to disk and renamed over the target. Until the rename nothing at
// the path changes, so a failure midway (a full disk, a size limit) leaves an
// old file byte for byte as it was, and no temporary file is left behind.
#include <fcntl.h>
#include <libgen.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "scale/surface.h"

namespace scale {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

void SetWhy(std::string* why, const std::string& text) {
    if (why != nullptr) *why = text;
}

std::string ErrnoText(const std::string& what, int err) {
    return what + ": " + std::strerror(err);
}

std::string FolderOf(const std::string& path) {
    std::vector<char> copy(path.begin(), path.end());
    copy.push_back('\0');
    return dirname(copy.data());
}

void PutLE32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Writes all `size` bytes, resuming after short writes and interruptions.
bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Creates a new file beside `target` with a name no other file has. The
// mode 0666 goes through the umask, as an ordinary new file's would.
int CreateTemporaryBeside(const std::string& folder, std::string& tempPath) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 pick(seed());
    std::uniform_int_distribution<int> letter(0, sizeof(kLetters) - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".vs-save-";
        for (int i = 0; i < 8; ++i) name += kLetters[letter(pick)];
        name += ".tmp";
        tempPath = folder + "/" + name;
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The path whose file is replaced: a symbolic link is followed, so that the
// file it points at gets the new content and the link stays a link.
bool ResolveTarget(const std::string& FileName, std::string& target, std::string* why) {
    struct stat st {};
    if (::lstat(FileName.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        target = FileName;
        return true;
    }
    char resolved[PATH_MAX];
    if (::realpath(FileName.c_str(), resolved) == nullptr) {
        SetWhy(why, ErrnoText("cannot follow the link " + FileName, errno));
        return false;
    }
    target = resolved;
    return true;
}

}  // namespace

bool ClsDIB::CanWrite(const std::string& FileName, std::string* why) {
    if (FileName.empty() || FileName.back() == '/') {
        SetWhy(why, "no file name given");
        return false;
    }
    struct stat st {};
    if (::stat(FileName.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            SetWhy(why, FileName + " is not a regular file");
            return false;
        }
        // Opened without O_TRUNC: the test changes nothing in the file.
        const int fd = ::open(FileName.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            SetWhy(why, ErrnoText("cannot write " + FileName, errno));
            return false;
        }
        ::close(fd);
    } else if (errno != ENOENT) {
        SetWhy(why, ErrnoText("cannot write " + FileName, errno));
        return false;
    }
    // The folder takes the temporary file and the rename.
    const std::string folder = FolderOf(FileName);
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        SetWhy(why, ErrnoText("cannot write in the folder " + folder, errno));
        return false;
    }
    return true;
}

bool ClsDIB::SaveBMP(const std::string& FileName, std::string* why) const {
    if (DataPtr_ == nullptr) {
        SetWhy(why, "there is no picture to save");
        return false;
    }
    std::string target;
    if (!ResolveTarget(FileName, target, why)) return false;
    if (!CanWrite(target, why)) return false;

    const std::int32_t bits = ColorBit();
    const std::uint32_t tableEntries = bits <= 8 ? (1u << bits) : 0;
    const std::uint32_t pixelOffset = kFileHeaderSize + kInfoHeaderSize + 4 * tableEntries;
    const std::uint32_t fileSize = static_cast<std::uint32_t>(DataSize()) + pixelOffset;

    // Headers and colour table as one block, written before the pixels.
    std::vector<std::uint8_t> head(pixelOffset, 0);
    head[0] = 'B';
    head[1] = 'M';
    PutLE32(&head[2], fileSize);
    PutLE32(&head[10], pixelOffset);
    std::memcpy(&head[kFileHeaderSize], &BmpInfo_.bmiHeader, kInfoHeaderSize);
    if (tableEntries > 0) {
        // Entries the section does not return stay zero.
        std::array<platform::RGBQUAD, 256> table{};
        platform::GetDIBColorTable(hDC_, 0, tableEntries, table.data());
        std::memcpy(&head[kFileHeaderSize + kInfoHeaderSize], table.data(), 4 * tableEntries);
    }

    const std::string folder = FolderOf(target);
    std::string tempPath;
    const int fd = CreateTemporaryBeside(folder, tempPath);
    if (fd < 0) {
        SetWhy(why, ErrnoText("cannot create a file in " + folder, errno));
        return false;
    }
    auto fail = [&](const std::string& what) {
        const int err = errno;
        ::close(fd);
        ::unlink(tempPath.c_str());
        SetWhy(why, ErrnoText(what, err));
        return false;
    };

    // A replaced file keeps its permission bits; a new one has the umask's.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) {
        return fail("cannot give the new file the old one's permissions");
    }
    if (!WriteAll(fd, head.data(), head.size()) ||
        !WriteAll(fd, DataPtr_, static_cast<std::size_t>(DataSize()))) {
        return fail("cannot write " + target);
    }
    if (::fsync(fd) != 0) return fail("cannot write " + target);
    const int closed = ::close(fd);
    if (closed != 0) {
        const int err = errno;
        ::unlink(tempPath.c_str());
        SetWhy(why, ErrnoText("cannot write " + target, err));
        return false;
    }
    if (::rename(tempPath.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(tempPath.c_str());
        SetWhy(why, ErrnoText("cannot replace " + target, err));
        return false;
    }
    // The rename itself reaches the disk with the folder's entry.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace scale
