// The BMP decoder's private parts: the checked layout of one DIB, and the
// two pixel readers that walk it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "bmp_decode.h"

namespace platform::bmp {

inline std::uint16_t ReadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// One pixel as it is stored in a BmpImage.
using Bgra = std::array<std::uint8_t, 4>;

// One colour channel of a 16- or 32-bit pixel: value = (pixel & mask) >> shift,
// an integer of `bits` bits, widened to 8 bits as round(value * 255 / (2^bits - 1)).
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
};

// Everything the pixel readers need, every field already checked against
// the limits and against the bytes that hold the DIB.
struct BmpLayout {
    std::int32_t width = 0;
    std::int32_t rows = 0;  // picture rows, without an AND mask
    bool top_down = false;
    std::uint16_t bit_count = 0;
    std::uint32_t compression = 0;
    Channel red, green, blue, alpha;  // 16 and 32 bits; alpha.bits == 0 when absent
    bool has_alpha = false;

    // Colour table for 8 bits or fewer: the file's entries, then opaque
    // black for every index past them.
    std::array<Bgra, 256> palette{};

    std::size_t pixel_offset = 0;  // first byte of the pixel data
    std::size_t pixel_bytes = 0;   // bytes of pixel data the decoder may read
    std::size_t row_bytes = 0;     // stride of uncompressed rows (a multiple of 4)
    std::size_t mask_offset = 0;   // WithAndMask: first byte of the AND mask
};

// Checks the info header at byte `header` (and the masks and colour table
// after it) and fills `layout`; allocates nothing. The DIB is `size` bytes
// long, of which `data` holds the first `readable`: the headers, masks and
// table must lie in those, while the pixels are checked against `size`.
// `file_pixel_offset` is the file header's bfOffBits; without it (a bare
// DIB) the pixels follow the colour table.
BmpError ParseLayout(const std::uint8_t* data, std::size_t readable, std::size_t size,
                     std::size_t header, std::optional<std::size_t> file_pixel_offset,
                     DibLayout dib_layout, BmpLayout& layout);

// Pixel readers. Both write every pixel of the picture into `out`: 4 bytes
// (blue, green, red, alpha) or 3 (blue, green, red, the alpha dropped).
void UnpackRows(const std::uint8_t* data, const BmpLayout& layout, const PixelRows& out);
// RLE streams: pixels that the stream skips keep colour-table entry 0;
// pixels past the right edge are dropped. BadRle when a delta would move
// outside the picture; Truncated when the data ends before the
// end-of-picture code and before the top row is filled.
BmpError ExpandRle(const std::uint8_t* data, const BmpLayout& layout, const PixelRows& out);

}  // namespace platform::bmp
