// Writing a surface as an uncompressed BMP file.
//
// The headers and the pixel memory are handed to the shared file writer,
// which writes them in full to a temporary file beside the target, flushes it
// to disk and renames it over the target: a failure midway (a full disk, a
// size limit) leaves an old file byte for byte as it was and nothing behind.
#include <array>
#include <cstring>
#include <vector>

#include "platform/replace_file.h"
#include "scale/surface.h"

namespace scale {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

void PutLE32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

bool ClsDIB::CanWrite(const std::string& FileName, std::string* why) {
    return platform::CanReplaceFile(FileName, why);
}

bool ClsDIB::SaveBMP(const std::string& FileName, std::string* why) const {
    if (DataPtr_ == nullptr) {
        if (why != nullptr) *why = "there is no picture to save";
        return false;
    }
    if (!CanWrite(FileName, why)) return false;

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

    const platform::FilePiece pieces[] = {
        head, {DataPtr_, static_cast<std::size_t>(DataSize())}};
    return platform::ReplaceFile(FileName, pieces, why);
}

}  // namespace scale
