// The pixels a format reader fills: a 32-bit DIB section of its own, or
// the 24-bit rows of a caller's bitmap, addressed by rows counted from the
// top of the picture whatever the row order in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/gdi.h"
#include "platform/picture.h"
#include "platform/rows24.h"

namespace platform::picture {

// The limits a reader obeys, already clamped to the platform's constants.
DecodeLimits ClampLimits(const DecodeLimits& asked);

// TooLarge when a width × height picture breaks the platform's limits,
// OverCallerLimits when it breaks only the tighter ones asked for, None
// otherwise. Zero or negative sizes are for the reader to refuse before asking.
DecodeError CheckSize(std::int64_t width, std::int64_t height, const DecodeLimits& limits);

class Canvas {
public:
    // A canvas of 4 bytes a pixel (blue, green, red, alpha) in a section of
    // its own.
    Canvas() = default;
    // A canvas of 3 bytes a pixel (blue, green, red) in rows asked of
    // `rows`, which outlives the canvas. A reader writes into it what
    // drawing its 32-bit picture onto a zeroed 24-bit bitmap would leave
    // there: transparent parts composited over black on the way in.
    explicit Canvas(const Rows24Source& rows) : rows_(&rows) {}
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Makes the zeroed width × height pixels: a section, or the caller's
    // rows. The size must have passed CheckSize. OutOfMemory when they
    // cannot be had.
    DecodeError Allocate(std::int32_t width, std::int32_t height);

    bool Empty() const { return bits_ == nullptr; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    // 4, or 3 for the caller's rows; known before Allocate.
    int PixelBytes() const { return rows_ == nullptr ? 4 : 3; }

    // Row y of the picture, y = 0 at the top. The section is bottom-up, so
    // the picture's top row is the last row in memory.
    std::uint8_t* Row(std::int32_t y) const {
        return bits_ + static_cast<std::ptrdiff_t>(height_ - 1 - y) * stride_;
    }
    // Bytes from a pixel to the one below it in the picture.
    std::ptrdiff_t RowStep() const { return -stride_; }
    // Tells the caller of the rows that rows [first, end) hold their last
    // bytes; for a reader that writes each row once, in an order it knows.
    void RowsFinal(std::int32_t first, std::int32_t end) const {
        if (final_rows_) final_rows_(first, end);
    }

    // Sets every alpha byte to 255: the picture is a plain bitmap. Nothing
    // to do without alpha bytes.
    void MakeOpaque();
    // Composites every pixel over black by its alpha and makes it opaque
    // (4 bytes a pixel only; see CompositeOverBlack below).
    void CompositeOverBlack();

    // Hands the section to the caller, who must delete it; null for the
    // caller's rows.
    HBITMAP Release();

private:
    const Rows24Source* rows_ = nullptr;
    HBITMAP handle_ = kNullBitmap;
    std::uint8_t* bits_ = nullptr;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::ptrdiff_t stride_ = 0;
    std::function<void(std::int32_t, std::int32_t)> final_rows_;
};

// One straight-alpha pixel over black: c' = (c * a + 127) / 255 for blue,
// green and red.
inline void CompositeOverBlack(const std::uint8_t* bgra, std::uint8_t* bgr) {
    const unsigned a = bgra[3];
    for (int c = 0; c < 3; ++c) bgr[c] = static_cast<std::uint8_t>((bgra[c] * a + 127) / 255);
}

}  // namespace platform::picture
