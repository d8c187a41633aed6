// Reading and checking a DIB's headers, masks and colour table. Every field
// is settled here, against the limits and against the bytes given, so that
// the pixel readers need no checks of their own beyond the RLE codes.
#include <algorithm>
#include <bit>
#include <climits>

#include "bmp_layout.h"
#include "platform/gdi.h"

namespace platform::bmp {
namespace {

// Compression values beyond the four that are read. In an OS/2 2.x header
// 3 is Huffman 1D and 4 is RLE24 instead of BI_BITFIELDS and BI_JPEG.
constexpr std::uint32_t kCompressionJpeg = 4;
constexpr std::uint32_t kCompressionPng = 5;
constexpr std::uint32_t kCompressionAlphaBitfields = 6;  // Windows CE

bool KnownHeaderSize(std::uint32_t size) {
    switch (size) {
    case 12:   // BITMAPCOREHEADER (OS/2 1.x)
    case 16:   // OS/2 2.x, short form
    case 40:   // BITMAPINFOHEADER
    case 52:   // with RGB masks ("V2")
    case 56:   // with RGBA masks ("V3")
    case 64:   // OS/2 2.x, full form
    case 108:  // BITMAPV4HEADER
    case 124:  // BITMAPV5HEADER
        return true;
    default:
        return false;
    }
}

// A 40-byte OS/2 2.x header cannot be told from Windows' and is read as one.
bool IsOs2V2(std::uint32_t size) { return size == 16 || size == 64; }

bool Contiguous(std::uint32_t mask) {
    // Adding the lowest set bit carries through a single run of ones and
    // leaves nothing of the mask behind.
    const std::uint32_t lowest = mask & (~mask + 1);
    return ((mask + lowest) & mask) == 0;
}

Channel MakeChannel(std::uint32_t mask) {
    if (mask == 0) return {};
    return {mask, std::countr_zero(mask), std::popcount(mask)};
}

BmpError CheckMasks(const std::array<std::uint32_t, 4>& masks, int bit_count) {
    const std::uint32_t limit = bit_count == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    for (int i = 0; i < 3; ++i)
        if (masks[i] == 0) return BmpError::BadMasks;
    for (int i = 0; i < 4; ++i) {
        if (masks[i] == 0) continue;  // only alpha may be absent
        if (!Contiguous(masks[i]) || (masks[i] & ~limit) != 0) return BmpError::BadMasks;
        for (int j = i + 1; j < 4; ++j)
            if ((masks[i] & masks[j]) != 0) return BmpError::BadMasks;
    }
    return BmpError::None;
}

}  // namespace

BmpError ParseLayout(const std::uint8_t* data, std::size_t readable, std::size_t size,
                     std::size_t header, std::optional<std::size_t> file_pixel_offset,
                     DibLayout dib_layout, BmpLayout& layout) {
    if (readable > size) return BmpError::Truncated;
    if (header > readable || readable - header < 4) return BmpError::Truncated;
    const std::uint8_t* h = data + header;
    const std::uint32_t header_size = ReadU32(h);
    if (!KnownHeaderSize(header_size)) return BmpError::BadHeaderSize;
    if (readable - header < header_size) return BmpError::Truncated;

    // Fields that a short header lacks read as 0.
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint16_t planes = 0;
    std::uint16_t bit_count = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t colors_used = 0;
    std::size_t entry_size = 4;
    if (header_size == 12) {
        width = ReadU16(h + 4);
        height = ReadU16(h + 6);
        planes = ReadU16(h + 8);
        bit_count = ReadU16(h + 10);
        entry_size = 3;
    } else {
        width = static_cast<std::int32_t>(ReadU32(h + 4));
        height = static_cast<std::int32_t>(ReadU32(h + 8));
        planes = ReadU16(h + 12);
        bit_count = ReadU16(h + 14);
        if (header_size >= 40) {
            compression = ReadU32(h + 16);
            colors_used = ReadU32(h + 32);
        }
    }

    if (planes != 1) return BmpError::BadPlanes;
    switch (compression) {
    case BI_RGB:
    case BI_RLE8:
    case BI_RLE4:
        break;
    case BI_BITFIELDS:
        if (IsOs2V2(header_size)) return BmpError::Unsupported;  // Huffman 1D
        break;
    case kCompressionJpeg:  // or RLE24 in OS/2 2.x
    case kCompressionPng:
    case kCompressionAlphaBitfields:
        return BmpError::Unsupported;
    default:
        return BmpError::BadCompression;
    }
    switch (bit_count) {
    case 1: case 4: case 8: case 16: case 24: case 32:
        break;
    case 2:   // Windows CE
    case 64:  // scRGB
        return BmpError::Unsupported;
    default:
        return BmpError::BadBitCount;
    }
    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    if ((compression == BI_RLE8 && bit_count != 8) || (compression == BI_RLE4 && bit_count != 4) ||
        (compression == BI_BITFIELDS && bit_count != 16 && bit_count != 32))
        return BmpError::BadBitCount;

    if (width <= 0 || height == 0 || height == INT32_MIN) return BmpError::BadSize;
    const bool top_down = height < 0;
    std::int64_t rows = top_down ? -height : height;
    if (dib_layout == DibLayout::WithAndMask) {
        if (top_down) return BmpError::BadSize;
        if (rle) return BmpError::Unsupported;  // no way to find the mask after the stream
        rows /= 2;
        if (rows == 0) return BmpError::BadSize;
    }
    if (rle && top_down) return BmpError::BadRle;
    if (width > kMaxBmpSide || rows > kMaxBmpSide || width * rows > kMaxBmpPixels)
        return BmpError::TooLarge;

    // Masks: inside headers of 52 bytes and more, else three DWORDs after
    // the 40-byte header. Without BI_BITFIELDS the defaults hold.
    std::size_t table_start = header + header_size;
    std::array<std::uint32_t, 4> masks{};
    if (compression == BI_BITFIELDS) {
        if (header_size >= 52) {
            masks = {ReadU32(h + 40), ReadU32(h + 44), ReadU32(h + 48),
                     header_size >= 56 ? ReadU32(h + 52) : 0u};
        } else {
            if (readable - table_start < 12) return BmpError::Truncated;
            const std::uint8_t* m = data + table_start;
            masks = {ReadU32(m), ReadU32(m + 4), ReadU32(m + 8), 0u};
            table_start += 12;
        }
        if (const BmpError e = CheckMasks(masks, bit_count); e != BmpError::None) return e;
    } else if (bit_count == 16) {
        masks = {0x7C00, 0x03E0, 0x001F, 0};
    } else if (bit_count == 32) {
        masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    }

    // Colour table. Its length is biClrUsed, or 2^bits for 8 bits or fewer
    // when that is 0 or the header has no such field. A length implied that
    // way shrinks to the room before the pixels (old OS/2 writers left the
    // table short); a length stated must fit.
    const bool implied = header_size < 40 || colors_used == 0;
    std::uint64_t entries = implied ? (bit_count <= 8 ? 1u << bit_count : 0u) : colors_used;
    std::size_t pixel_offset = 0;
    if (file_pixel_offset) {
        if (*file_pixel_offset < table_start || *file_pixel_offset > size)
            return BmpError::BadOffset;
        const std::uint64_t room = (*file_pixel_offset - table_start) / entry_size;
        if (entries > room) {
            if (!implied) return BmpError::BadPalette;
            entries = room;
        }
        pixel_offset = *file_pixel_offset;
    } else {
        const std::uint64_t table_bytes = entries * entry_size;
        if (table_bytes > readable - table_start) return BmpError::Truncated;
        pixel_offset = table_start + static_cast<std::size_t>(table_bytes);
    }

    layout = BmpLayout{};
    layout.palette.fill({0, 0, 0, 255});
    if (bit_count <= 8) {
        const std::uint64_t used = std::min<std::uint64_t>(entries, 1u << bit_count);
        if (used * entry_size > readable - table_start) return BmpError::Truncated;
        for (std::uint64_t i = 0; i < used; ++i) {
            const std::uint8_t* e = data + table_start + i * entry_size;
            layout.palette[i] = {e[0], e[1], e[2], 255};
        }
    }

    // Pixel data. Uncompressed rows must all be there (the last one may
    // lack its padding). An RLE run makes at most 255 pixels from 2 bytes,
    // which bounds what a stream of this length can describe.
    const std::size_t available = size - pixel_offset;
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(rows);
    if (rle) {
        if (pixels > available / 2 * 255) return BmpError::Truncated;
    } else {
        const std::uint64_t row_bits = static_cast<std::uint64_t>(width) * bit_count;
        const std::uint64_t stride = (row_bits + 31) / 32 * 4;
        const std::uint64_t needed = stride * static_cast<std::uint64_t>(rows - 1) + (row_bits + 7) / 8;
        if (needed > available) return BmpError::Truncated;
        layout.row_bytes = static_cast<std::size_t>(stride);
        layout.mask_offset = pixel_offset + static_cast<std::size_t>(stride * static_cast<std::uint64_t>(rows));
    }

    layout.width = static_cast<std::int32_t>(width);
    layout.rows = static_cast<std::int32_t>(rows);
    layout.top_down = top_down;
    layout.bit_count = bit_count;
    layout.compression = compression;
    layout.red = MakeChannel(masks[0]);
    layout.green = MakeChannel(masks[1]);
    layout.blue = MakeChannel(masks[2]);
    layout.alpha = MakeChannel(masks[3]);
    layout.has_alpha = (bit_count == 32 && compression == BI_RGB) ||
                       (compression == BI_BITFIELDS && masks[3] != 0);
    layout.pixel_offset = pixel_offset;
    layout.pixel_bytes = available;
    return BmpError::None;
}

}  // namespace platform::bmp
