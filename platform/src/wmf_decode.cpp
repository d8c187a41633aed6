// Windows metafiles.

#include "picture_wmf.h"

namespace platform::picture {

namespace {

unsigned U16(const std::uint8_t* p) { return p[0] | p[1] << 8; }

}  // namespace

// The placeable header's key, or a standard header: type 1 (memory) or 2
// (disk), 9 words long, version 0x0100 or 0x0300.
bool IsWmf(const std::uint8_t* data, std::size_t size) {
    if (size >= 4 && data[0] == 0xD7 && data[1] == 0xCD && data[2] == 0xC6 && data[3] == 0x9A) return true;
    if (size < 18) return false;
    const unsigned type = U16(data), words = U16(data + 2), version = U16(data + 4);
    return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

ReadStatus ReadWmf(const std::uint8_t*, std::size_t, const DecodeLimits&, std::unique_ptr<Picture>&) {
    return {DecodeError::Unsupported, "Windows metafiles (WMF) cannot be shown."};
}

}  // namespace platform::picture
