// Pixel formats of device-independent bitmaps, read from their headers, and
// views of pixel memory in top-down coordinates.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/gdi.h"

namespace platform::gdi {

// One colour channel of a 16- or 32-bit pixel: `bits` contiguous bits from
// `shift`; `max` = 2^bits - 1.
struct ChannelMask {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    std::uint32_t max = 0;
};

struct PixelFormat {
    int bits = 0;  // 1, 4, 8, 16, 24 or 32
    // 1, 4 and 8 bits: the colour table; entries past table_size are black.
    int table_size = 0;
    std::array<RGBQUAD, 256> table{};
    // 16 and 32 bits: red, green, blue, in that order.
    std::array<ChannelMask, 3> channels{};
    // 32 bits laid out as bytes B, G, R, X (the common case, read directly).
    bool bgrx = false;

    bool Indexed() const { return bits <= 8; }
};

// The 20 colours of the system palette that DIB_PAL_COLORS indices refer to.
extern const std::array<RGBQUAD, 20> kSystemPalette;

// A header taken apart. `stride` x `height` fits in 31 bits.
struct DibLayout {
    int width = 0;
    int height = 0;  // positive
    bool top_down = false;
    std::int64_t stride = 0;
    std::int64_t size = 0;
    PixelFormat format;
};

// Bytes per row of `width` pixels at `bits`, padded to 4 bytes, in 64 bits.
std::int64_t DibStride(std::int64_t width, int bits);

// Reads a bitmap-information block: 40-byte (or V4/V5) header, masks for
// BI_BITFIELDS, colour table. Empty for anything this layer cannot hold:
// a size that is not positive, planes other than 1, an unsupported depth or
// compression, masks that are empty, overlap, have gaps or exceed the depth,
// a colour usage other than DIB_RGB_COLORS and DIB_PAL_COLORS, or a pixel
// memory larger than 2^31 - 1 bytes.
std::optional<DibLayout> ReadDibLayout(const BITMAPINFO* info, UINT usage);

// Pixel memory seen in top-down coordinates: row 0 is the top line of the
// picture, whatever the order in memory. Only rows [row_begin, row_end) are
// backed by memory (a band of scan lines may hold fewer than the picture).
struct PixelView {
    BYTE* memory = nullptr;
    std::int64_t origin = 0;  // offset of top-down row 0 (may lie outside the band)
    std::int64_t step = 0;    // bytes from one top-down row to the next
    int width = 0;
    int height = 0;
    int row_begin = 0;
    int row_end = 0;
    const PixelFormat* format = nullptr;

    BYTE* Row(int y) const { return memory + (origin + step * y); }
};

// A view of memory at `bits` that holds the scan lines [first_scan,
// first_scan + scans) of a picture of this layout, counted in memory order
// (from the bottom for bottom-up rows); the other rows are outside the band.
// `scans` must not pass the picture's height.
PixelView MakeView(BYTE* bits, const DibLayout& layout, int first_scan, int scans);

}  // namespace platform::gdi
