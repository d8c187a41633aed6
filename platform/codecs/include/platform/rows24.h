// Rows of a caller's 24-bit bitmap, for readers that decode straight into
// them instead of into a bitmap of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

// 3 bytes a pixel (blue, green, red), `stride` bytes from one row to the
// next in memory, the picture's bottom row first, every byte 0 when handed
// over. A reader writes every pixel of the picture, or none where it leaves
// the background (transparent GIF pixels, for instance), and no byte past
// the pixels of a row.
struct Rows24 {
    Rows24() = default;
    Rows24(std::uint8_t* rowBits, std::ptrdiff_t rowStride) : bits(rowBits), stride(rowStride) {}

    std::uint8_t* bits = nullptr;
    std::ptrdiff_t stride = 0;
    // When set, told as rows [first, end) of the picture (0 at the top)
    // receive their last bytes, while other rows are still decoded, so that
    // the caller may use them at once: one call at a time, but from any of
    // the reader's threads and in any order of rows. A reader that
    // cannot know early tells nothing; a read that succeeds leaves every row
    // final, told or not. After a failed read the rows mean nothing.
    std::function<void(std::int32_t first, std::int32_t end)> final_rows;
};

// Asked once a picture's size has passed every check, before any pixel is
// decoded; `bits` null when the caller cannot give the rows.
using Rows24Source = std::function<Rows24(std::int32_t width, std::int32_t height)>;

}  // namespace platform
