// BI_RLE8 and BI_RLE4 streams into 32- or 24-bit pixels.
//
// The stream is a list of two-byte codes, rows bottom-up from the left end
// of the bottom row: (n > 0, v) is a run of n pixels (RLE8: n times index v;
// RLE4: the two nibbles of v alternately, high first); (0, 0) ends the row,
// (0, 1) ends the picture, (0, 2, dx, dy) moves the cursor right and up, and
// (0, n >= 3) is followed by n literal indices, padded to an even byte count.
//
// The cursor stays inside the picture: a delta that would take it past the
// right edge, or further up than the row just above the top, is refused;
// reaching that row ends the picture. Pixels of a run or literal past the
// right edge are dropped, never wrapped into the next row (common writers
// encode odd-width rows with their padding pixels). Pixels the stream skips keep colour-table
// entry 0, which is what a zeroed bitmap of the file's own depth shows.
// A stream may leave out the end-of-picture code once it has filled the
// top row; data that ends before either is a file cut short.
#include <algorithm>
#include <cstring>

#include "bmp_layout.h"
#include "platform/gdi.h"

namespace platform::bmp {

BmpError ExpandRle(const std::uint8_t* data, const BmpLayout& layout, const PixelRows& out) {
    const std::int64_t width = layout.width;
    const std::int64_t rows = layout.rows;
    const bool four_bit = layout.compression == BI_RLE4;
    const auto& palette = layout.palette;
    const std::size_t pixel_bytes = static_cast<std::size_t>(out.pixel_bytes);

    for (std::int32_t row = 0; row < layout.rows; ++row) {
        std::uint8_t* px = out.Row(row);
        for (std::int64_t i = 0; i < width; ++i, px += pixel_bytes) std::memcpy(px, palette[0].data(), pixel_bytes);
    }

    std::int64_t x = 0;
    std::int64_t y = 0;  // rows counted from the bottom, as the stream goes
    auto put = [&](std::int64_t column, unsigned index) {
        std::uint8_t* px = out.Row(static_cast<std::int32_t>(rows - 1 - y)) + column * out.pixel_bytes;
        std::memcpy(px, palette[index].data(), pixel_bytes);
    };

    const std::uint8_t* p = data + layout.pixel_offset;
    const std::uint8_t* const end = p + layout.pixel_bytes;
    bool ended = false;  // by the end-of-picture code
    while (end - p >= 2 && y < rows) {
        const unsigned count = p[0];
        const unsigned value = p[1];
        p += 2;
        if (count > 0) {
            const std::int64_t inside = std::min<std::int64_t>(count, width - x);
            for (std::int64_t i = 0; i < inside; ++i)
                put(x + i, !four_bit ? value : (i % 2 == 0 ? value >> 4 : value & 15));
            x += inside;
        } else if (value == 0) {  // end of row
            x = 0;
            ++y;
        } else if (value == 1) {  // end of picture
            ended = true;
            break;
        } else if (value == 2) {  // delta
            if (end - p < 2) return BmpError::Truncated;
            const std::int64_t nx = x + p[0];
            const std::int64_t ny = y + p[1];
            p += 2;
            if (nx > width || ny > rows) return BmpError::BadRle;
            x = nx;
            y = ny;
        } else {  // literal indices
            const unsigned n = value;
            const std::size_t bytes = four_bit ? (n + 1) / 2 : n;
            if (static_cast<std::size_t>(end - p) < bytes) return BmpError::Truncated;
            const std::int64_t inside = std::min<std::int64_t>(n, width - x);
            for (std::int64_t i = 0; i < inside; ++i)
                put(x + i, !four_bit ? p[i] : (i % 2 == 0 ? p[i / 2] >> 4 : p[i / 2] & 15));
            x += inside;
            p += std::min<std::size_t>(bytes + (bytes & 1), static_cast<std::size_t>(end - p));
        }
    }
    // Without an end-of-picture code the stream must still reach the end of
    // the top row; data that stops before is a file cut short, refused as
    // every other truncated picture file is.
    const bool top_row_done = y >= rows || (y == rows - 1 && x == width);
    if (!ended && !top_row_done) return BmpError::Truncated;
    return BmpError::None;
}

}  // namespace platform::bmp
