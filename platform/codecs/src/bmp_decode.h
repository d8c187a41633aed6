// The BMP decoder: bytes in, a validated header and 32-bit pixels out.
//
// It knows nothing of handles; the system bitmap loader (LoadImageA) and the
// picture decoder's BMP, ICO and CUR readers wrap its result in a bitmap.
// Every header field is checked before any pixel memory is allocated, and
// no read goes outside the bytes given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace platform::bmp {

// Why a file could not be decoded.
enum class BmpError {
    None,
    Truncated,         // the bytes end before the headers, the table or the pixels do
    BadSignature,      // no "BM" at the start of a file
    BadHeaderSize,     // an info header of a size no version has
    BadPlanes,         // planes other than 1
    BadBitCount,       // bits per pixel not 1, 4, 8, 16, 24 or 32, or not fitting the compression
    BadCompression,    // a compression value that is not BI_RGB, BI_RLE8, BI_RLE4 or BI_BITFIELDS
    Unsupported,       // a known variant that is not read: embedded JPEG/PNG, Huffman, RLE24,
                       // alpha bit fields, 2 or 64 bits, an icon's RLE colour image
    BadSize,           // width or height zero or negative where it may not be, or INT32_MIN
    TooLarge,          // over kMaxBmpSide a side or kMaxBmpPixels in all
    BadMasks,          // bit-field masks that are zero, overlap, are not contiguous or too wide
    BadPalette,        // a colour-table length that the file cannot have
    BadOffset,         // the pixel offset points inside the headers or past the file
    BadRle,            // an RLE delta that leaves the picture, or a top-down RLE picture
    OutOfMemory,
};
inline constexpr int kBmpErrorCount = static_cast<int>(BmpError::OutOfMemory) + 1;

// Plain words for a person; never empty.
std::string_view BmpErrorText(BmpError e);

// Limits on decoded pictures (the picture decoder's limits).
inline constexpr std::int64_t kMaxBmpSide = 65535;
inline constexpr std::int64_t kMaxBmpPixels = std::int64_t{1} << 28;

// A decoded picture. Pixels are 4 bytes each (blue, green, red, alpha), rows
// of width * 4 bytes with nothing between them, the top row first, whatever
// the file's row order.
struct BmpImage {
    std::int32_t width = 0;
    std::int32_t height = 0;        // rows of the picture (an ICO's AND mask not counted)
    std::uint16_t bit_count = 0;    // bits per pixel in the file
    std::uint32_t compression = 0;  // BI_RGB, BI_RLE8, BI_RLE4 or BI_BITFIELDS
    // True when the file carries an alpha channel: 32-bit BI_RGB pixels
    // (their fourth byte) or a non-zero alpha mask. The alpha byte holds that
    // channel then, widened to 8 bits; otherwise it is 255. Whether to use it
    // is the caller's choice (the system loader ignores it).
    bool has_alpha = false;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes
    // For DibLayout::WithAndMask only: one byte a pixel, top row first, 1
    // where the mask bit is set (transparent in an icon). Rows that the
    // bytes do not hold read as 0.
    std::vector<std::uint8_t> and_mask;

    // Byte offset of pixel (x, y), y counted from the top row.
    std::size_t Offset(std::int32_t x, std::int32_t y) const {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)) * 4;
    }
};

// A whole BMP file: the 14-byte file header, an info header, the colour
// table or masks, and the pixels at the file header's offset.
BmpError DecodeBmpFile(const std::uint8_t* data, std::size_t size, BmpImage& out);

// Where decoded pixels go: rows of `pixel_bytes` bytes a pixel (4: blue,
// green, red, alpha; 3: blue, green, red), `top` the picture's top row and
// `step` the bytes from a row to the one below it (negative for rows stored
// bottom-up).
struct PixelRows {
    std::uint8_t* top = nullptr;
    std::ptrdiff_t step = 0;
    int pixel_bytes = 4;

    std::uint8_t* Row(std::int32_t y) const { return top + step * y; }
};

// The rows for a picture of this size, asked once its file has passed every
// check; `top` null when the caller cannot give them.
using PixelRowsSource = std::function<PixelRows(std::int32_t width, std::int32_t height)>;

// The same file decoded straight into rows of the caller's, 3 bytes a pixel
// (alpha is dropped, as the system loader drops it). Every pixel is
// written; OutOfMemory when `rows` gives none.
BmpError DecodeBmpFileInto(const std::uint8_t* data, std::size_t size, const PixelRowsSource& rows);
// The file's start that holds its headers, masks and colour table, however
// they are laid out: the file header, the largest info header, three masks
// and 256 entries.
inline constexpr std::size_t kBmpHeadBytes = 14 + 124 + 12 + 256 * 4;

// What a BMP file's headers say, read from its start alone.
struct BmpExtent {
    std::size_t bytes = 0;  // the headers and table, then the pixel rows; for RLE the file's rest
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// How many of a BMP file's first bytes the decoder needs, and the picture's
// size: `head` holds the first head_size of its file_size bytes, at least
// kBmpHeadBytes unless the file is shorter. A file that the decoder would
// refuse by its headers is refused here with the same error.
BmpError MeasureBmpFile(const std::uint8_t* head, std::size_t head_size, std::size_t file_size,
                        BmpExtent& extent);

// How the pixels of a bare DIB are laid out.
enum class DibLayout {
    Plain,        // the header's height is the picture's
    WithAndMask,  // as in ICO and CUR files: the header's height is doubled
                  // and a 1-bit AND mask of the picture's size follows the pixels
};

// A DIB without the file header (info header, colour table or masks, then
// the pixels straight after them), as inside ICO and CUR files and on the
// clipboard.
BmpError DecodeDib(const std::uint8_t* data, std::size_t size, DibLayout layout,
                   BmpImage& out);

}  // namespace platform::bmp
