/*
 * Turns a bitmap-information block into a checked DibLayout and lays a top-down view over its
 * pixel memory. ReadDibLayout tests the header first, then fills the pixel format from masks or
 * colour table, and works out stride and size last; a failure at any step returns empty, so no
 * half-read layout gets out. MakeView relies on such a layout and turns a band of scan lines into
 * an origin and a signed step, which lets one row formula serve both row orders.
 */
#include "dib_format.h"

#include <bit>
#include <cstring>

namespace platform::gdi {

// The static colours of the default palette, as RGBQUAD (blue first).
const std::array<RGBQUAD, 20> kSystemPalette = {{
    {0, 0, 0, 0},         {0, 0, 128, 0},       {0, 128, 0, 0},
    {0, 128, 128, 0},     {128, 0, 0, 0},       {128, 0, 128, 0},
    {128, 128, 0, 0},     {192, 192, 192, 0},   {192, 220, 192, 0},
    {240, 202, 166, 0},   {240, 251, 255, 0},   {164, 160, 160, 0},
    {128, 128, 128, 0},   {0, 0, 255, 0},       {0, 255, 0, 0},
    {0, 255, 255, 0},     {255, 0, 0, 0},       {255, 0, 255, 0},
    {255, 255, 0, 0},     {255, 255, 255, 0},
}};

namespace {

constexpr std::int64_t kMaxPixelBytes = 0x7FFFFFFF;

bool IsKnownHeaderSize(DWORD size) {
    // BITMAPINFOHEADER, its V2/V3 extensions with masks, V4 and V5.
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// Accepts a single run of ones within the depth: 0x07E0 gives shift 5, bits 6 and max 63. 0x0A00
// has two ones but shifts down to 5, not 2^2 - 1 = 3, so it is refused.
std::optional<ChannelMask> ReadMask(std::uint32_t mask, int depth) {
    if (mask == 0) return std::nullopt;
    // The depth is tested first because shifting a 32-bit value by 32 is undefined.
    if (depth < 32 && (mask >> depth) != 0) return std::nullopt;
    ChannelMask channel;
    channel.mask = mask;
    channel.shift = std::countr_zero(mask);
    channel.bits = std::popcount(mask);
    // Contiguous: after shifting out the zeros below, only ones remain.
    const std::uint64_t run = std::uint64_t{mask} >> channel.shift;
    // Done in 64 bits, since a mask of 32 ones needs 1 << 32 here.
    if (run != (std::uint64_t{1} << channel.bits) - 1) return std::nullopt;
    channel.max = static_cast<std::uint32_t>(run);
    return channel;
}

bool SetMasks(PixelFormat& format, const std::uint32_t (&masks)[3]) {
    for (int c = 0; c < 3; ++c) {
        const auto channel = ReadMask(masks[c], format.bits);
        if (!channel) return false;
        format.channels[c] = *channel;
    }
    if ((masks[0] & masks[1]) || (masks[0] & masks[2]) || (masks[1] & masks[2]))
        return false;
    format.bgrx = format.bits == 32 && masks[0] == 0xFF0000 &&
                  masks[1] == 0xFF00 && masks[2] == 0xFF;
    return true;
}

}  // namespace

// Rounds the row's bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) /
// 32 = 4 words, so 16 bytes.
std::int64_t DibStride(std::int64_t width, int bits) {
    return (width * bits + 31) / 32 * 4;
}

std::optional<DibLayout> ReadDibLayout(const BITMAPINFO* info, UINT usage) {
    if (info == nullptr) return std::nullopt;
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return std::nullopt;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (!IsKnownHeaderSize(h.biSize) || h.biPlanes != 1) return std::nullopt;
    // INT32_MIN has no positive counterpart, so negating it for the height below would overflow.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
        return std::nullopt;

    DibLayout layout;
    PixelFormat& format = layout.format;
    format.bits = h.biBitCount;
    switch (format.bits) {
    case 1: case 4: case 8: case 24:
        if (h.biCompression != BI_RGB) return std::nullopt;
        break;
    case 16: case 32:
        if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)
            return std::nullopt;
        break;
    default:
        return std::nullopt;
    }

    // Masks sit at byte 40 of the block: right after a 40-byte header, or
    // inside the longer ones.
    const auto* block = reinterpret_cast<const BYTE*>(info);
    if (format.bits == 16 || format.bits == 32) {
        std::uint32_t masks[3];
        if (h.biCompression == BI_BITFIELDS) {
            std::memcpy(masks, block + 40, sizeof masks);
        } else if (format.bits == 16) {
            masks[0] = 0x7C00; masks[1] = 0x03E0; masks[2] = 0x001F;
        } else {
            masks[0] = 0xFF0000; masks[1] = 0xFF00; masks[2] = 0xFF;
        }
        if (!SetMasks(format, masks)) return std::nullopt;
    }

    if (format.Indexed()) {
        const int capacity = 1 << format.bits;
        // A count of 0 or above 2^bits means the full table: at 8 bits, 0 and 300 both read 256
        // entries, while 16 reads 16. The caller's block must hold that many, at 4 bytes each or 2
        // for palette indices.
        format.table_size = (h.biClrUsed == 0 || h.biClrUsed > DWORD(capacity))
                                ? capacity
                                : static_cast<int>(h.biClrUsed);
        // Indexed depths got this far only with BI_RGB, so no masks stand between the header and
        // the table.
        const BYTE* table = block + h.biSize;
        for (int i = 0; i < format.table_size; ++i) {
            if (usage == DIB_PAL_COLORS) {
                WORD index;
                std::memcpy(&index, table + 2 * i, sizeof index);
                // An index past the palette shows its first colour, black.
                format.table[i] = index < kSystemPalette.size()
                                      ? kSystemPalette[index]
                                      : kSystemPalette[0];
            } else {
                std::memcpy(&format.table[i], table + 4 * i, sizeof(RGBQUAD));
            }
        }
    }

    layout.width = h.biWidth;
    layout.top_down = h.biHeight < 0;
    layout.height = layout.top_down ? -h.biHeight : h.biHeight;
    layout.stride = DibStride(layout.width, format.bits);
    // Dividing avoids a product that could pass 64 bits: at 32 bits per pixel, a width and height
    // near 2^31 would come to about 2^64 bytes.
    if (layout.stride > kMaxPixelBytes / layout.height) return std::nullopt;
    layout.size = layout.stride * layout.height;
    return layout;
}

PixelView MakeView(BYTE* bits, const DibLayout& layout, int first_scan, int scans) {
    PixelView view;
    view.width = layout.width;
    view.height = layout.height;
    // The view points into the layout, which must therefore outlive it.
    view.format = &layout.format;
    if (layout.top_down) {
        // Top-down: the band counts scan lines from the top, and memory
        // starts at its first line.
        view.memory = bits;
        // Puts row first_scan at offset 0: with first_scan 10 and stride 16 the origin is -160,
        // and Row(10) adds 160 to it.
        view.origin = -std::int64_t{first_scan} * layout.stride;
        view.step = layout.stride;
        view.row_begin = first_scan;
        view.row_end = first_scan + scans;
    } else {
        // Bottom-up: memory row 0 is scan line first_scan, which is
        // top-down row height - 1 - first_scan.
        view.memory = bits;
        // With height 100, first_scan 10 and 20 scans, the origin is 89 strides. Row 89 then falls
        // on offset 0 and row 70 on 19 strides, and the band is rows [70, 90).
        view.origin = std::int64_t(layout.height - 1 - first_scan) * layout.stride;
        view.step = -layout.stride;
        view.row_begin = layout.height - first_scan - scans;
        view.row_end = layout.height - first_scan;
    }
    return view;
}

}  // namespace platform::gdi
