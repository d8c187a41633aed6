// The pixels a format reader fills: a 32-bit DIB section, addressed by rows
// counted from the top of the picture whatever the section's row order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi.h"
#include "platform/picture.h"

namespace platform::picture {

// The limits a reader obeys, already clamped to the platform's constants.
DecodeLimits ClampLimits(const DecodeLimits& asked);

// TooLarge when a width × height picture breaks the limits; None otherwise.
// Zero or negative sizes are for the reader to refuse before asking.
DecodeError CheckSize(std::int64_t width, std::int64_t height, const DecodeLimits& limits);

class Canvas {
public:
    Canvas() = default;
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Makes a zeroed width × height section of 4 bytes a pixel (blue, green,
    // red, alpha). The size must have passed CheckSize. OutOfMemory when the
    // section cannot be had.
    DecodeError Allocate(std::int32_t width, std::int32_t height);

    bool Empty() const { return bits_ == nullptr; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }

    // Row y of the picture, y = 0 at the top. The section is bottom-up, so
    // the picture's top row is the last row in memory.
    std::uint8_t* Row(std::int32_t y) const {
        return bits_ + static_cast<std::ptrdiff_t>(height_ - 1 - y) * stride_;
    }
    // Bytes from a pixel to the one below it in the picture.
    std::ptrdiff_t RowStep() const { return -stride_; }

    // Sets every alpha byte to 255: the picture is a plain bitmap.
    void MakeOpaque();
    // Composites every pixel over black by its alpha and makes it opaque:
    // c' = (c * a + 127) / 255.
    void CompositeOverBlack();

    // Hands the section to the caller, who must delete it.
    HBITMAP Release();

private:
    HBITMAP handle_ = kNullBitmap;
    std::uint8_t* bits_ = nullptr;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::ptrdiff_t stride_ = 0;
};

}  // namespace platform::picture
