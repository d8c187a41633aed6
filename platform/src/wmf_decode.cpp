// Windows metafiles are recognised, so that the person is told plainly why
// such a file is not shown, rather than that it is no picture at all.
//
// They are not played. The one player at hand, libwmf through its GD
// device, fills shapes pixel by pixel over their whole extent before
// clipping them to the page: a metafile of a few hundred bytes holding one
// rectangle of the largest coordinates takes it about twenty seconds at
// 96 units an inch and days at 1 unit an inch, with no way to stop it from
// outside the call. A picture decoder that any file can hang is not one
// to run inside the windows.

#include "picture_wmf.h"

namespace platform::picture {

namespace {

unsigned LittleU16(const std::uint8_t* p) { return p[0] | p[1] << 8; }

}  // namespace

// The placeable header's key, or a standard header: type 1 (memory) or 2
// (disk), 9 words long, version 0x0100 or 0x0300.
bool IsWmf(const std::uint8_t* data, std::size_t size) {
    if (size >= 4 && data[0] == 0xD7 && data[1] == 0xCD && data[2] == 0xC6 && data[3] == 0x9A) return true;
    if (size < 18) return false;
    const unsigned type = LittleU16(data), words = LittleU16(data + 2), version = LittleU16(data + 4);
    return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

ReadStatus ReadWmf(const std::uint8_t*, std::size_t, const DecodeLimits&, std::unique_ptr<Picture>&) {
    return {DecodeError::Unsupported,
            "Windows metafiles (WMF) are not shown: the metafile player available here can hang on a damaged file."};
}

}  // namespace platform::picture
