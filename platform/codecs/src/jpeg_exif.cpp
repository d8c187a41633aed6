/*
 * Finds a picture's orientation, 1 to 8, by checking the EXIF prefix and TIFF header, then walking
 * the entries of the first directory. Whatever is absent, cut short or out of range gives 1, so
 * callers need no error path.
 */
#include "jpeg_exif.h"

#include <cstring>

namespace platform::picture {

namespace {

// A TIFF structure in either byte order; every read is bounds-checked and
// yields false past the end.
struct TiffReader {
    const std::uint8_t* data;
    std::size_t size;
    bool big_endian;

    bool U16(std::size_t at, unsigned& value) const {
        // Testing at > size first keeps the unsigned subtraction from wrapping.
        if (at > size || size - at < 2) return false;
        value = big_endian ? (data[at] << 8 | data[at + 1]) : (data[at + 1] << 8 | data[at]);
        return true;
    }
    bool U32(std::size_t at, std::uint32_t& value) const {
        // The byte order also decides which half comes first: little-endian 08 00 00 00 gives lo =
        // 8, then hi = 0.
        unsigned hi = 0, lo = 0;
        if (!U16(at, big_endian ? hi : lo) || !U16(at + 2, big_endian ? lo : hi)) return false;
        value = static_cast<std::uint32_t>(hi) << 16 | lo;
        return true;
    }
};

constexpr unsigned kOrientationTag = 0x0112;
constexpr unsigned kTypeShort = 3;

}  // namespace

int ExifOrientation(const std::uint8_t* payload, std::size_t size) {
    static constexpr std::uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (size < sizeof kExif || std::memcmp(payload, kExif, sizeof kExif) != 0) return 1;
    // Offsets inside the structure count from here, not from the payload's start.
    const std::uint8_t* tiff = payload + sizeof kExif;
    const std::size_t tiff_size = size - sizeof kExif;
    if (tiff_size < 8) return 1;

    TiffReader in{tiff, tiff_size, false};
    if (tiff[0] == 'M' && tiff[1] == 'M') {
        in.big_endian = true;
    } else if (!(tiff[0] == 'I' && tiff[1] == 'I')) {
        return 1;
    }
    unsigned magic = 0;
    std::uint32_t ifd = 0;
    if (!in.U16(2, magic) || magic != 42 || !in.U32(4, ifd)) return 1;

    unsigned count = 0;
    if (!in.U16(ifd, count)) return 1;
    for (unsigned i = 0; i < count; ++i) {
        // Entries take 12 bytes each after the 2-byte count: with ifd = 8, entry 1 is at 22.
        const std::size_t entry = std::size_t{ifd} + 2 + std::size_t{i} * 12;
        unsigned tag = 0, type = 0, value = 0;
        std::uint32_t n = 0;
        // An overstated count ends here, at the first entry past the data.
        if (!in.U16(entry, tag) || !in.U16(entry + 2, type) || !in.U32(entry + 4, n)) return 1;
        if (tag != kOrientationTag) continue;
        // A single SHORT sits in the first two bytes of the value field.
        if (type != kTypeShort || n != 1 || !in.U16(entry + 8, value)) return 1;
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

}  // namespace platform::picture
