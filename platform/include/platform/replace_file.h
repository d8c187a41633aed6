// Saving a file so that its name only ever holds the old content or the
// whole new one: the bytes go to a temporary file beside the target, reach
// the disk and are renamed over it. Every save of both programs and the tool
// goes through here.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The new content as pieces written back to back (headers, then pixels).
using FilePiece = std::span<const std::uint8_t>;

// Whether ReplaceFile could write FileName, without creating or emptying
// anything. A symbolic link is followed (to the file it names, which must
// exist); what is there must be a regular file that opens for writing, or
// nothing; either way the folder must take a new file. On false, `why`
// (when given) receives the cause in plain words.
bool CanReplaceFile(const std::string& FileName, std::string* why = nullptr);

// Makes `pieces` the whole content of FileName, checked as CanReplaceFile
// does. A symbolic link stays a link and the file it names gets the content;
// a replaced file keeps its permission bits, a new one gets the umask's. On
// false nothing at the path has changed and no temporary file is left: a
// full disk, a file-size limit (which would otherwise end the process by
// SIGXFSZ) or a folder taken away all come back as false with `why` set,
// for example "cannot write /x/out.bmp: File too large".
bool ReplaceFile(const std::string& FileName, std::span<const FilePiece> pieces,
                 std::string* why = nullptr);

// A new content whose size is known before it is made, made in place: the
// temporary file beside the target is given all its bytes on the disk at
// once and mapped into memory, the caller writes the content there, and
// Commit makes it reach the disk and renames it over the target, as
// ReplaceFile does. The bytes are never copied on their way to the file.
// Until Commit nothing at the path changes; an uncommitted one removes its
// temporary file when it goes. Open and Commit may run on different threads.
class FileReplacement {
public:
    FileReplacement();
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Checks FileName as CanReplaceFile does and makes the temporary file of
    // `size` bytes, all 0, with the permission bits ReplaceFile gives. False,
    // with `why` set and nothing left behind, on any failure; also on a file
    // system where making the file in place does not pay or would not be
    // safe (any but a RAM disk's, tmpfs): ReplaceFile writes there instead.
    // The bytes are given at once, so that a full disk is an error here and
    // cannot end the process later on a store into the mapping.
    bool Open(const std::string& FileName, std::size_t size, std::string* why = nullptr);
    // Open for a content that is written, not mapped, on any file system:
    // Write gives it piece by piece in any order, for example rows as a
    // decoder finishes them, while the disk already takes the pieces
    // written before. Checks and failures are Open's.
    bool OpenForWrites(const std::string& FileName, std::size_t size, std::string* why = nullptr);
    // Open for a content made in parts on several threads at once: the
    // pages are not given here but by Reserve, part by part, each on the
    // thread about to make that part. They then come in on all cores
    // instead of one after the other under the file's lock. Checks and
    // failures are Open's.
    bool OpenInParts(const std::string& FileName, std::size_t size, std::string* why = nullptr);
    // Gives the pages of the `size` bytes at `offset` of a file opened in
    // parts; a part must have them before its first store. From any number
    // of threads at once. False, with `why` set, when the bytes lie outside
    // the file or the file system has no room for them; such a file is
    // never committed. True at once for a file opened by Open.
    bool Reserve(std::size_t offset, std::size_t size, std::string* why = nullptr);
    // The `size` bytes at `offset` of a file opened in parts are made: the
    // whole pages among them leave this process's memory, and stay in the
    // file (a later access maps them again). Unmapping them there, on the
    // threads that made them, spares the end of the process a long serial
    // unmapping. From any number of threads at once; nothing for a file
    // opened by Open.
    void Release(std::size_t offset, std::size_t size);
    // The mapped content after a successful Open, else null.
    std::uint8_t* Bytes() const { return bytes_; }
    std::size_t Size() const { return size_; }
    // Writes `bytes` at `offset` of a file opened for writes and starts
    // their way to the disk at once. From one thread at a time. False, with
    // `why` as ReplaceFile's would be ("cannot write /x/out.bmp: File too
    // large"), when they do not all go in; the temporary file is then gone
    // and nothing is left to commit.
    bool Write(std::size_t offset, FilePiece bytes, std::string* why = nullptr);
    // The parts that no Write has given yet, as (offset, size) in order.
    std::vector<std::pair<std::size_t, std::size_t>> Unwritten() const;
    // Makes the bytes durable and renames the file over the target. False
    // as ReplaceFile's would be, with nothing at the path changed and no
    // temporary file left; true only once. A file opened for writes is
    // committed only once every byte was written.
    bool Commit(std::string* why = nullptr);

private:
    class Temporary;
    enum class Making { Mapped, MappedInParts, Written };
    bool MakeTemporary(const std::string& FileName, std::size_t size, Making making, std::string* why);

    std::unique_ptr<Temporary> temp_;
    std::uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
    bool byParts_ = false;
    // The first failure of a Reserve, as an errno; 0 while there is none.
    std::atomic<int> reserveError_{0};
    // The parts written so far of a file opened for writes, in order, none
    // touching another.
    std::vector<std::pair<std::size_t, std::size_t>> written_;
};

}  // namespace platform
