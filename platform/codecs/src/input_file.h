// Picture files opened for reading. Only regular files are read: the file
// is opened without waiting (a FIFO or a device would otherwise block the
// open until someone writes to it) and its type is checked on the open
// descriptor, so the path cannot change between the check and the reads.
// Readers then take the bytes they need, not the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class InputFile {
public:
    enum class Opened {
        Ok,
        NotRegular,  // missing, or not a regular file
        Unreadable,  // there, but the open failed
    };

    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    Opened Open(const std::string& path);

    std::uint64_t Size() const { return size_; }

    enum class Read { Ok, Failed, NoMemory };
    // Appends the bytes from `offset`, up to `count` of them, to `bytes`;
    // fewer when the file ends first (it may have shrunk since it was
    // opened). On a failure `bytes` is as it was.
    Read Append(std::uint64_t offset, std::size_t count, std::vector<std::uint8_t>& bytes) const;

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace platform
