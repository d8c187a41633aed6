// Replacing a file through a temporary file beside it. Until the rename
// nothing at the path changes, so a failure midway leaves an old file byte
// for byte as it was, and the temporary file is removed on every way out.
#include "platform/replace_file.h"

#include <fcntl.h>
#include <libgen.h>
#include <linux/magic.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "core/page_size.h"

// From Linux 5.14; older kernels refuse it with EINVAL.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace platform {

namespace {

// The kernel is asked to start writing each block of this size to the disk
// as soon as it is in the page cache, so that the closing fsync finds little
// left to do: a durable save then costs about what the disk needs, not the
// copy and then the disk one after the other.
constexpr std::size_t kWritebackBlock = 8u << 20;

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

// The check on a path that is no longer a link.
bool CanReplaceTarget(const std::string& target, std::string* why) {
    if (target.empty() || target.back() == '/') {
        SetWhy(why, "no file name given");
        return false;
    }
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            SetWhy(why, target + " is not a regular file");
            return false;
        }
        // Opened without O_TRUNC, and without blocking should a FIFO have
        // taken the file's place: the test changes nothing.
        const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            SetWhy(why, ErrnoText("cannot write " + target, errno));
            return false;
        }
        ::close(fd);
    } else if (errno != ENOENT) {
        SetWhy(why, ErrnoText("cannot write " + target, errno));
        return false;
    }
    // The folder takes the temporary file and the rename.
    const std::string folder = FolderOf(target);
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        SetWhy(why, ErrnoText("cannot write in the folder " + folder, errno));
        return false;
    }
    return true;
}

// Creates a new file in `folder` with a name no other file has, always 21
// bytes long, so that any name the folder takes can be saved. The mode 0666
// goes through the umask, as an ordinary new file's would.
int CreateTemporaryIn(const std::string& folder, std::string& tempPath) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 pick(seed());
    std::uniform_int_distribution<int> letter(0, sizeof(kLetters) - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".vs-save-";
        for (int i = 0; i < 8; ++i) name += kLetters[letter(pick)];
        name += ".tmp";
        tempPath = folder + "/" + name;
        // Read as well as write: a file made in place is mapped.
        const int fd = ::open(tempPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Holds SIGXFSZ back from this thread while the file is written. A write
// past the file-size limit then fails with EFBIG instead of ending the
// process; the signal it leaves pending is taken before the mask goes back.
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld() {
        sigemptyset(&signal_);
        sigaddset(&signal_, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &signal_, &before_);
    }
    ~FileSizeSignalHeld() {
        if (!sigismember(&before_, SIGXFSZ)) {
            sigset_t pending;
            const timespec now{};
            if (sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ)) {
                sigtimedwait(&signal_, nullptr, &now);
            }
        }
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

private:
    sigset_t signal_{};
    sigset_t before_{};
};

// Writes all `size` bytes by `write_some(p, n, done)` (a write or a pwrite
// of up to n bytes, `done` already written), resuming after short writes
// and interruptions.
template <class WriteSome>
bool WriteEvery(const std::uint8_t* p, std::size_t size, WriteSome write_some) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write_some(p + done, size - done, done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const std::uint8_t* p, std::size_t size) {
    return WriteEvery(p, size, [fd](const std::uint8_t* from, std::size_t n, std::size_t) {
        return ::write(fd, from, n);
    });
}

// All `size` bytes at `offset`.
bool WriteAllAt(int fd, off_t offset, const std::uint8_t* p, std::size_t size) {
    return WriteEvery(p, size, [fd, offset](const std::uint8_t* from, std::size_t n,
                                            std::size_t done) {
        return ::pwrite(fd, from, n, offset + off_t(done));
    });
}

// Writes the pieces back to back in blocks, starting the writeback of each
// block once it is written. The writeback request is only a head start: its
// failure is not the save's, since the fsync after it decides.
bool WritePieces(int fd, std::span<const FilePiece> pieces) {
    off_t written = 0;
    off_t flushedTo = 0;
    for (const FilePiece& piece : pieces) {
        std::size_t at = 0;
        while (at < piece.size()) {
            const std::size_t room = kWritebackBlock - static_cast<std::size_t>(written - flushedTo);
            const std::size_t n = std::min(piece.size() - at, room);
            if (!WriteAll(fd, piece.data() + at, n)) return false;
            at += n;
            written += static_cast<off_t>(n);
            if (written - flushedTo == static_cast<off_t>(kWritebackBlock)) {
                ::sync_file_range(fd, flushedTo, written - flushedTo, SYNC_FILE_RANGE_WRITE);
                flushedTo = written;
            }
        }
    }
    return true;
}

// Whether every page of the `length` bytes at the page start `at` of a
// mapping is in memory.
bool InMemory(std::uint8_t* at, std::size_t length) {
    std::vector<unsigned char> pages((length + core::PageSize() - 1) / core::PageSize());
    if (::mincore(at, length, pages.data()) != 0) return false;
    return std::all_of(pages.begin(), pages.end(), [](unsigned char p) { return (p & 1) != 0; });
}

// File systems on which a file is made in place: there fallocate gives the
// pages themselves, so that storing into them needs no more room, and they
// fault in cheaply on all cores. On a disk's file system each first store
// into a page pays the file system's bookkeeping and the closing fsync has
// everything left to do; writing the bytes with early writeback is faster
// there (288 MB on ext4: 0.5 s against 0.8 s for the whole scale command).
bool MakesFilesInPlace(decltype(statfs::f_type) type) { return type == TMPFS_MAGIC; }

// The temporary file of one save, beside its target, from its creation to
// the rename; removed on every other way out.
class TemporaryBeside {
public:
    TemporaryBeside() = default;
    TemporaryBeside(const TemporaryBeside&) = delete;
    TemporaryBeside& operator=(const TemporaryBeside&) = delete;
    ~TemporaryBeside() { Discard(); }

    // Follows a link, checks the target and creates the file. A replaced
    // file keeps its permission bits; a new one has the umask's. The read
    // and write bits are set before the content goes in, so that no one
    // reads it who could not read the old file.
    bool Create(const std::string& FileName, std::string* why) {
        if (!ResolveTarget(FileName, target_, why) || !CanReplaceTarget(target_, why)) return false;
        folder_ = FolderOf(target_);
        fd_ = CreateTemporaryIn(folder_, path_);
        if (fd_ < 0) {
            SetWhy(why, ErrnoText("cannot create a file in " + folder_, errno));
            return false;
        }
        replacing_ = ::stat(target_.c_str(), &old_) == 0;
        if (replacing_ && ::fchmod(fd_, old_.st_mode & 0777) != 0) return Fail(kModeFailed, why);
        return true;
    }

    int fd() const { return fd_; }
    const std::string& target() const { return target_; }

    // Gives up the save for errno's cause: the file goes, `why` says `what`.
    bool Fail(const std::string& what, std::string* why) {
        const int err = errno;
        Discard();
        SetWhy(why, ErrnoText(what, err));
        return false;
    }

    // Once the content is in: the set-user-ID, set-group-ID and sticky bits
    // (which writes would clear), the fsync, the rename and the folder's
    // entry on the disk.
    bool Finish(std::string* why) {
        if (replacing_ && (old_.st_mode & 07000) != 0 && ::fchmod(fd_, old_.st_mode & 07777) != 0) {
            return Fail(kModeFailed, why);
        }
        if (::fsync(fd_) != 0) return Fail("cannot write " + target_, why);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) return Fail("cannot write " + target_, why);
        if (::rename(path_.c_str(), target_.c_str()) != 0) {
            return Fail("cannot replace " + target_, why);
        }
        path_.clear();
        const int dirFd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
        return true;
    }

private:
    static constexpr const char* kModeFailed = "cannot give the new file the old one's permissions";

    void Discard() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!path_.empty()) ::unlink(path_.c_str());
        path_.clear();
    }

    std::string target_;
    std::string folder_;
    std::string path_;  // empty once renamed or removed
    int fd_ = -1;
    struct stat old_ {};
    bool replacing_ = false;
};

}  // namespace

class FileReplacement::Temporary : public TemporaryBeside {};

bool CanReplaceFile(const std::string& FileName, std::string* why) {
    std::string target;
    return ResolveTarget(FileName, target, why) && CanReplaceTarget(target, why);
}

bool ReplaceFile(const std::string& FileName, std::span<const FilePiece> pieces,
                 std::string* why) {
    const FileSizeSignalHeld sizeSignal;
    TemporaryBeside temp;
    if (!temp.Create(FileName, why)) return false;
    if (!WritePieces(temp.fd(), pieces)) return temp.Fail("cannot write " + temp.target(), why);
    return temp.Finish(why);
}

FileReplacement::FileReplacement() = default;

FileReplacement::~FileReplacement() {
    if (bytes_ != nullptr) ::munmap(bytes_, size_);
}

bool FileReplacement::Open(const std::string& FileName, std::size_t size, std::string* why) {
    return MakeTemporary(FileName, size, Making::Mapped, why);
}

bool FileReplacement::OpenForWrites(const std::string& FileName, std::size_t size, std::string* why) {
    return MakeTemporary(FileName, size, Making::Written, why);
}

bool FileReplacement::OpenInParts(const std::string& FileName, std::size_t size, std::string* why) {
    return MakeTemporary(FileName, size, Making::MappedInParts, why);
}

bool FileReplacement::MakeTemporary(const std::string& FileName, std::size_t size, Making making,
                                    std::string* why) {
    const bool inPlace = making != Making::Written;
    if (temp_ != nullptr) {
        SetWhy(why, "the file is already open");
        return false;
    }
    // Asked before anything is made, so that elsewhere nothing is.
    std::string target;
    struct statfs where {};
    if (!ResolveTarget(FileName, target, why)) return false;
    if (inPlace && ::statfs(FolderOf(target).c_str(), &where) == 0 && !MakesFilesInPlace(where.f_type)) {
        SetWhy(why, "cannot write " + target + " in place on this file system");
        return false;
    }
    const FileSizeSignalHeld sizeSignal;
    auto temp = std::make_unique<Temporary>();
    if (!temp->Create(FileName, why)) return false;
    const std::string cannot = "cannot write " + temp->target();
    if (inPlace && ::fstatfs(temp->fd(), &where) != 0) return temp->Fail(cannot, why);
    if (inPlace && !MakesFilesInPlace(where.f_type)) {
        errno = EOPNOTSUPP;
        return temp->Fail(cannot + " in place", why);
    }
    if (size == 0 || size > std::size_t(std::numeric_limits<off_t>::max())) {
        errno = EFBIG;
        return temp->Fail(cannot, why);
    }
    if (!inPlace) {
        // The file has its size from the start; a size limit is met here.
        // Giving the blocks at once as well (fallocate) did not pay on ext4.
        if (::ftruncate(temp->fd(), off_t(size)) != 0) return temp->Fail(cannot, why);
        size_ = size;
        written_.clear();
        temp_ = std::move(temp);
        return true;
    }
    // A store into a mapped page that the file system has no room for ends
    // the process (SIGBUS) instead of failing a call. The pages are
    // therefore given before any store, here or by Reserve, where a full
    // disk is an error like any other. The size is set either way, so that
    // a size limit is met here.
    byParts_ = making == Making::MappedInParts;
    reserveError_ = 0;
    if (byParts_ ? ::ftruncate(temp->fd(), off_t(size)) != 0
                 : ::fallocate(temp->fd(), 0, 0, off_t(size)) != 0) {
        return temp->Fail(cannot, why);
    }
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, temp->fd(), 0);
    if (mapped == MAP_FAILED) return temp->Fail(cannot, why);
    bytes_ = static_cast<std::uint8_t*>(mapped);
    size_ = size;
    temp_ = std::move(temp);
    return true;
}

bool FileReplacement::Reserve(std::size_t offset, std::size_t size, std::string* why) {
    if (temp_ == nullptr || bytes_ == nullptr || offset > size_ || size > size_ - offset) {
        SetWhy(why, "the bytes do not fit in the file");
        return false;
    }
    if (!byParts_ || size == 0) return true;
    // From the page the part starts in; the length may end inside a page.
    const std::size_t page = core::PageSize();
    const std::size_t begin = offset / page * page;
    const std::size_t length = offset + size - begin;
    int err = 0;
    do {
        err = ::madvise(bytes_ + begin, length, MADV_POPULATE_WRITE) == 0 ? 0 : errno;
    } while (err == EINTR);
    // Advice is a hint that may be taken without effect (qemu's user mode
    // does so): the pages must be seen in memory.
    if (err == 0 && !InMemory(bytes_ + begin, length)) err = EINVAL;
    if (err == EINVAL) {
        // A kernel before 5.14 cannot fill a mapping's pages in advance; the
        // file system then gives them one part after the other.
        err = ::fallocate(temp_->fd(), 0, off_t(begin), off_t(length)) == 0 ? 0 : errno;
    }
    if (err == 0) return true;
    // A page that could not be had (the store would have raised SIGBUS) is
    // the file system's lack of room.
    if (err == EFAULT) err = ENOSPC;
    int none = 0;
    reserveError_.compare_exchange_strong(none, err);
    SetWhy(why, ErrnoText("cannot write " + temp_->target(), err));
    return false;
}

void FileReplacement::Release(std::size_t offset, std::size_t size) {
    if (!byParts_ || bytes_ == nullptr || offset > size_ || size > size_ - offset) return;
    const std::size_t page = core::PageSize();
    const std::size_t begin = (offset + page - 1) / page * page;
    const std::size_t end = (offset + size) / page * page;
    // Advice only: the bytes are in the file whether or not it is taken.
    if (begin < end) ::madvise(bytes_ + begin, end - begin, MADV_DONTNEED);
}

bool FileReplacement::Write(std::size_t offset, FilePiece bytes, std::string* why) {
    if (temp_ == nullptr || bytes_ != nullptr) {
        SetWhy(why, "there is no file open for writes");
        return false;
    }
    if (offset > size_ || bytes.size() > size_ - offset) {
        SetWhy(why, "the bytes do not fit in the file");
        return false;
    }
    const FileSizeSignalHeld sizeSignal;
    const int fd = temp_->fd();
    // Block by block, each block's writeback started once it is written, as
    // ReplaceFile does; its failure is left for the fsync to decide.
    for (std::size_t at = 0; at < bytes.size(); at += kWritebackBlock) {
        const std::size_t n = std::min(kWritebackBlock, bytes.size() - at);
        const off_t where = off_t(offset + at);
        if (!WriteAllAt(fd, where, bytes.data() + at, n)) {
            temp_->Fail("cannot write " + temp_->target(), why);
            temp_.reset();
            return false;
        }
        ::sync_file_range(fd, where, off_t(n), SYNC_FILE_RANGE_WRITE);
    }
    // Kept in order and merged with the parts it touches.
    std::pair<std::size_t, std::size_t> part{offset, offset + bytes.size()};
    auto at = std::lower_bound(written_.begin(), written_.end(), part);
    if (at != written_.begin() && std::prev(at)->second >= part.first) --at;
    auto last = at;
    while (last != written_.end() && last->first <= part.second) {
        part.first = std::min(part.first, last->first);
        part.second = std::max(part.second, last->second);
        ++last;
    }
    at = written_.erase(at, last);
    written_.insert(at, part);
    return true;
}

std::vector<std::pair<std::size_t, std::size_t>> FileReplacement::Unwritten() const {
    std::vector<std::pair<std::size_t, std::size_t>> gaps;
    if (temp_ == nullptr || bytes_ != nullptr) return gaps;
    std::size_t from = 0;
    for (const auto& [begin, end] : written_) {
        if (begin > from) gaps.emplace_back(from, begin - from);
        from = end;
    }
    if (from < size_) gaps.emplace_back(from, size_ - from);
    return gaps;
}

bool FileReplacement::Commit(std::string* why) {
    if (temp_ == nullptr) {
        SetWhy(why, "there is no file to commit");
        return false;
    }
    if (bytes_ == nullptr && !Unwritten().empty()) {
        temp_.reset();
        SetWhy(why, "the file was not written in full");
        return false;
    }
    if (const int err = reserveError_.load(); err != 0) {
        SetWhy(why, ErrnoText("cannot write " + temp_->target(), err));
        temp_.reset();
        return false;
    }
    // fsync takes the pages written through the mapping as written ones.
    const bool done = temp_->Finish(why);
    temp_.reset();
    return done;
}

}  // namespace platform
