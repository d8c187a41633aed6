// BMP files and bare DIBs: check the layout, allocate, then read the pixels.
#include "bmp_decode.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "bmp_layout.h"
#include "platform/gdi.h"

namespace platform::bmp {
namespace {

// Indexed by BmpError's numeric value, so the entries must stay in the enum's order. A missing
// entry would still compile and leave an empty text at the end.
constexpr std::array<std::string_view, kBmpErrorCount> kBmpErrorTexts = {
    "no error",
    "the data ends before the bitmap does",
    "not a BMP file (no \"BM\" signature)",
    "unknown bitmap header size",
    "the number of colour planes is not 1",
    "unsupported number of bits per pixel",
    "unknown compression",
    "a bitmap variant that is not read (embedded JPEG or PNG, Huffman, RLE24, 2 or 64 bits)",
    "bad width or height",
    "the bitmap is larger than 65,535 pixels a side or 2^28 pixels in all",
    "bad colour masks (zero, overlapping, broken or too wide)",
    "the colour table does not fit before the pixels",
    "the pixel data offset lies inside the headers or past the end",
    "a run-length code moves outside the bitmap, or the bitmap is top-down",
    "out of memory",
};

// The AND mask of an icon: 1-bit rows, bottom-up, after the colour pixels.
// Rows that the bytes do not hold stay 0 (opaque).
void ReadAndMask(const std::uint8_t* data, std::size_t size, const BmpLayout& layout,
                 std::vector<std::uint8_t>& mask) {
    const std::size_t width = static_cast<std::size_t>(layout.width);
    // Rows are padded to 4 bytes, but only the bytes holding pixels are required: at width 33 the
    // stride is 8 and row_bytes is 5, so the last row may lack its padding.
    const std::size_t stride = (width + 31) / 32 * 4;
    const std::size_t row_bytes = (width + 7) / 8;
    for (std::int32_t row = 0; row < layout.rows; ++row) {
        const std::size_t start = layout.mask_offset + static_cast<std::size_t>(row) * stride;
        // The first test keeps size - start from wrapping around. Later rows start further on, so
        // the first one that does not fit ends the loop.
        if (start > size || size - start < row_bytes) break;
        const std::uint8_t* src = data + start;
        std::uint8_t* dst = mask.data() + static_cast<std::size_t>(layout.rows - 1 - row) * width;
        // The leftmost pixel is a byte's highest bit: x = 10 reads byte 1, shifted right by 5.
        for (std::size_t x = 0; x < width; ++x) dst[x] = (src[x / 8] >> (7 - x % 8)) & 1;
    }
}

constexpr std::size_t kFileHeaderSize = 14;

// The signature and room for the file header. The file size and the two
// reserved words are not trusted or needed.
BmpError CheckFileHeader(const std::uint8_t* data, std::size_t size) {
    // Two bytes are enough to judge the signature, so a short file of another kind gives
    // BadSignature, not Truncated. The 14-byte check below is what lets callers read the pixel
    // offset at data + 10.
    if (data == nullptr || size < 2) return BmpError::Truncated;
    if (data[0] != 'B' || data[1] != 'M') return BmpError::BadSignature;
    if (size < kFileHeaderSize) return BmpError::Truncated;
    return BmpError::None;
}

// Needs a layout that ParseLayout accepted. Only the RLE branch can still fail, and by then it may
// have written some rows.
BmpError ReadPixels(const std::uint8_t* data, const BmpLayout& layout, const PixelRows& rows) {
    if (layout.compression == BI_RLE8 || layout.compression == BI_RLE4) return ExpandRle(data, layout, rows);
    UnpackRows(data, layout, rows);
    return BmpError::None;
}

// `header` is where the info header starts: 14 in a file, 0 in a bare DIB. Without a
// file_pixel_offset the pixels follow the colour table directly. `out` is assigned only on
// success, so a failure leaves it as it was.
BmpError Decode(const std::uint8_t* data, std::size_t size, std::size_t header,
                std::optional<std::size_t> file_pixel_offset, DibLayout dib_layout,
                BmpImage& out) {
    BmpLayout layout;
    if (const BmpError e = ParseLayout(data, size, size, header, file_pixel_offset, dib_layout, layout);
        e != BmpError::None)
        return e;

    BmpImage image;
    image.width = layout.width;
    image.height = layout.rows;
    image.bit_count = layout.bit_count;
    image.compression = layout.compression;
    image.has_alpha = layout.has_alpha;
    // ParseLayout caps this at 2^28, so the size in bytes is at most 2^30 and cannot overflow.
    const std::size_t pixels = static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(layout.rows);
    try {
        image.pixels.resize(pixels * 4);
        if (dib_layout == DibLayout::WithAndMask) image.and_mask.assign(pixels, 0);
    } catch (const std::bad_alloc&) {
        return BmpError::OutOfMemory;
    }

    const PixelRows rows{image.pixels.data(), std::ptrdiff_t{layout.width} * 4, 4};
    if (const BmpError e = ReadPixels(data, layout, rows); e != BmpError::None) return e;
    // A short or absent mask is no error; the colour image still decodes.
    if (dib_layout == DibLayout::WithAndMask) ReadAndMask(data, size, layout, image.and_mask);
    out = std::move(image);
    return BmpError::None;
}

}  // namespace

std::string_view BmpErrorText(BmpError e) {
    // A negative value becomes a huge index here and so gets the fallback text.
    const auto index = static_cast<std::size_t>(e);
    return index < kBmpErrorTexts.size() ? kBmpErrorTexts[index] : "unknown error";
}

BmpError DecodeBmpFile(const std::uint8_t* data, std::size_t size, BmpImage& out) {
    if (const BmpError e = CheckFileHeader(data, size); e != BmpError::None) return e;
    return Decode(data, size, kFileHeaderSize, ReadU32(data + 10), DibLayout::Plain, out);
}

BmpError DecodeBmpFileInto(const std::uint8_t* data, std::size_t size, const PixelRowsSource& rows) {
    if (const BmpError e = CheckFileHeader(data, size); e != BmpError::None) return e;
    BmpLayout layout;
    if (const BmpError e = ParseLayout(data, size, size, kFileHeaderSize, ReadU32(data + 10), DibLayout::Plain, layout);
        e != BmpError::None)
        return e;
    // Asked only after the headers pass, so a refused layout never costs the caller an allocation.
    // A bad RLE stream can still fail afterwards.
    PixelRows out = rows(layout.width, layout.rows);
    if (out.top == nullptr) return BmpError::OutOfMemory;
    // Overrides the caller's value, whose default is 4; `step` must suit 3-byte pixels.
    out.pixel_bytes = 3;
    return ReadPixels(data, layout, out);
}

BmpError MeasureBmpFile(const std::uint8_t* head, std::size_t head_size, std::size_t file_size,
                        BmpExtent& extent) {
    if (head_size > file_size) return BmpError::Truncated;
    if (const BmpError e = CheckFileHeader(head, head_size); e != BmpError::None) return e;
    // A 5,000-byte file needs a head of 1,174 bytes, a 500-byte file all 500.
    if (head_size < std::min(file_size, kBmpHeadBytes)) return BmpError::Truncated;
    BmpLayout layout;
    // Header and table reads are bounded by head_size, while the pixel offset and pixel data are
    // checked against file_size.
    if (const BmpError e = ParseLayout(head, head_size, file_size, kFileHeaderSize, ReadU32(head + 10),
                                       DibLayout::Plain, layout);
        e != BmpError::None)
        return e;
    // The cap at file_size covers a last row without padding: 24-bit, 3 x 2 pixels at offset 54
    // gives 54 + 2 * 12 = 78, yet a 75-byte file is accepted and gives 75.
    const bool rle = layout.compression == BI_RLE8 || layout.compression == BI_RLE4;
    // An RLE stream says where it ends only by its codes.
    extent.bytes = rle ? file_size
                       : std::min(file_size, layout.pixel_offset + layout.row_bytes * static_cast<std::size_t>(layout.rows));
    extent.width = layout.width;
    extent.height = layout.rows;
    return BmpError::None;
}

BmpError DecodeDib(const std::uint8_t* data, std::size_t size, DibLayout layout, BmpImage& out) {
    // Decode does not test for null itself; a size too small for a header is refused by
    // ParseLayout.
    if (data == nullptr) return BmpError::Truncated;
    return Decode(data, size, 0, std::nullopt, layout, out);
}

}  // namespace platform::bmp
