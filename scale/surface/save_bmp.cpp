// Writing a surface as an uncompressed BMP file.
//
// The headers and the pixel memory are handed to the shared file writer,
// which writes them in full to a temporary file beside the target, flushes it
// to disk and renames it over the target: a failure midway (a full disk, a
// size limit) leaves an old file byte for byte as it was and nothing behind.
// A file opened in place beforehand takes the same bytes through its mapping.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "platform/replace_file.h"
#include "scale/surface.h"

namespace scale {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

void PutLE32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t TableEntries(std::int32_t bits) { return bits <= 8 ? (1u << bits) : 0; }

// Copies in slices on all cores: one core alone gets only its share of the
// memory bandwidth, and each first store to a page of the file faults.
void CopyOnAllCores(std::uint8_t* to, const std::uint8_t* from, std::size_t size) {
    constexpr std::size_t kSlice = std::size_t{1} << 20;
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, (size + kSlice - 1) / kSlice),
                      [=](const tbb::blocked_range<std::size_t>& r) {
                          const std::size_t begin = r.begin() * kSlice;
                          const std::size_t end = std::min(size, r.end() * kSlice);
                          std::memcpy(to + begin, from + begin, end - begin);
                      });
}

}  // namespace

bool ClsDIB::CanWrite(const std::string& FileName, std::string* why) {
    return platform::CanReplaceFile(FileName, why);
}

std::uint32_t ClsDIB::BMPPixelOffset(std::int32_t CBit) {
    return static_cast<std::uint32_t>(kFileHeaderSize + kInfoHeaderSize) + 4 * TableEntries(CBit);
}

std::size_t ClsDIB::BMPFileSize() const {
    return BMPPixelOffset(ColorBit()) + static_cast<std::size_t>(DataSize());
}

// Headers and colour table as one block, written before the pixels.
std::vector<std::uint8_t> ClsDIB::BMPHeaders() const {
    const std::int32_t bits = ColorBit();
    const std::uint32_t tableEntries = TableEntries(bits);
    const std::uint32_t pixelOffset = BMPPixelOffset(bits);
    std::vector<std::uint8_t> head(pixelOffset, 0);
    head[0] = 'B';
    head[1] = 'M';
    PutLE32(&head[2], static_cast<std::uint32_t>(BMPFileSize()));
    PutLE32(&head[10], pixelOffset);
    std::memcpy(&head[kFileHeaderSize], &BmpInfo_.bmiHeader, kInfoHeaderSize);
    if (tableEntries > 0) {
        // Entries the section does not return stay zero.
        std::array<platform::RGBQUAD, 256> table{};
        platform::GetDIBColorTable(hDC_, 0, tableEntries, table.data());
        std::memcpy(&head[kFileHeaderSize + kInfoHeaderSize], table.data(), 4 * tableEntries);
    }
    return head;
}

bool ClsDIB::SaveBMP(const std::string& FileName, std::string* why) const {
    if (DataPtr_ == nullptr) {
        if (why != nullptr) *why = "there is no picture to save";
        return false;
    }
    if (!CanWrite(FileName, why)) return false;

    const std::vector<std::uint8_t> head = BMPHeaders();
    const platform::FilePiece pieces[] = {
        head, {DataPtr_, static_cast<std::size_t>(DataSize())}};
    return platform::ReplaceFile(FileName, pieces, why);
}

bool ClsDIB::SaveBMP(platform::FileReplacement& file, std::string* why) const {
    if (DataPtr_ == nullptr) {
        if (why != nullptr) *why = "there is no picture to save";
        return false;
    }
    if (file.Size() != BMPFileSize()) {
        if (why != nullptr) *why = "the file made ready does not fit the picture";
        return false;
    }
    const std::vector<std::uint8_t> head = BMPHeaders();
    if (file.Bytes() == nullptr) {
        // Opened for writes: what is not there yet goes in, from the headers
        // or the pixels that each part falls in.
        const std::size_t pixelsAt = head.size();
        for (auto [at, size] : file.Unwritten()) {
            if (at < pixelsAt) {
                const std::size_t n = std::min(size, pixelsAt - at);
                if (!file.Write(at, {head.data() + at, n}, why)) return false;
                at += n;
                size -= n;
            }
            if (size > 0 && !file.Write(at, {DataPtr_ + (at - pixelsAt), size}, why)) return false;
        }
        return file.Commit(why);
    }
    // A file opened in parts has pages only where they were reserved.
    std::uint8_t* pixels = file.Bytes() + head.size();
    const bool copied = pixels != DataPtr_;
    if (!file.Reserve(0, copied ? file.Size() : head.size(), why)) return false;
    std::memcpy(file.Bytes(), head.data(), head.size());
    if (copied) CopyOnAllCores(pixels, DataPtr_, static_cast<std::size_t>(DataSize()));
    return file.Commit(why);
}

}  // namespace scale
