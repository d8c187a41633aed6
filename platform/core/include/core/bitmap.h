// The pixel core's bitmap: width, height, stride, format and bits, owned,
// and views of it that the engines read and write. Rows are in memory
// order; which way up they show is the owner's business (a top-down view of
// bottom-up rows is the view with a negative stride, from the last row).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/pixel_memory.h"

namespace core {

// The pixel layouts the engines work on: blue, green, red, and for 32 bits
// a fourth byte that the engines carry or leave as the owner says.
enum class PixelFormat : std::uint8_t { Bgr24, Bgrx32 };

constexpr int BytesPerPixel(PixelFormat format) {
    return format == PixelFormat::Bgr24 ? 3 : 4;
}

// Bytes from one row to the next with rows padded to a multiple of four
// bytes, as bitmaps are kept on the platform; none when the width is not
// positive or a row would pass 2^31 bytes.
std::optional<std::int64_t> PaddedStride(std::int64_t width, PixelFormat format);

// A rectangle of pixels in memory: rows of `width` pixels, row y at
// bits + y * stride. Byte is std::uint8_t for a view that writes and const
// std::uint8_t for one that only reads.
template <class Byte>
struct BasicView {
    Byte* bits = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int64_t stride = 0;  // bytes from row y to row y + 1, negative for a flipped view
    PixelFormat format = PixelFormat::Bgr24;

    Byte* Row(std::int32_t y) const { return bits + stride * y; }
    // The bytes of one row that hold pixels (the padding after them excluded).
    std::int64_t PixelBytes() const { return std::int64_t{width} * BytesPerPixel(format); }
    bool Empty() const { return width <= 0 || height <= 0; }

    // Rows [y0, y1) as a view of their own.
    BasicView Rows(std::int32_t y0, std::int32_t y1) const {
        return {Row(y0), width, y1 - y0, stride, format};
    }
    // The same rows from the last to the first.
    BasicView Flipped() const { return {Row(height - 1), width, height, -stride, format}; }

    operator BasicView<const std::uint8_t>() const { return {bits, width, height, stride, format}; }
};

using View = BasicView<std::uint8_t>;
using ConstView = BasicView<const std::uint8_t>;

// An owned bitmap. Moves, never copies. Its bytes are pixel memory (see
// pixel_memory.h): a large bitmap made just after one of about its size
// went takes over that one's pages.
class Bitmap {
public:
    enum class Contents { Zeroed, Unset };

    Bitmap() = default;
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    ~Bitmap();

    // A bitmap of width x height pixels with rows padded to four bytes;
    // none when a side is below 1, the size passes `max_bytes` (checked
    // before anything is allocated) or the memory cannot be had. Unset
    // bytes are for a caller that writes every byte itself.
    static std::optional<Bitmap> Make(std::int32_t width, std::int32_t height,
                                      PixelFormat format, Contents contents,
                                      std::int64_t max_bytes = INT32_MAX);

    View Pixels() { return {bits_, width_, height_, stride_, format_}; }
    ConstView Pixels() const { return {bits_, width_, height_, stride_, format_}; }

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    std::int64_t Stride() const { return stride_; }
    PixelFormat Format() const { return format_; }
    std::uint8_t* Bits() { return bits_; }
    const std::uint8_t* Bits() const { return bits_; }
    std::size_t SizeBytes() const { return memory_.size; }
    bool Empty() const { return bits_ == nullptr; }

private:
    void Release();

    std::uint8_t* bits_ = nullptr;
    PixelMemory memory_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int64_t stride_ = 0;
    PixelFormat format_ = PixelFormat::Bgr24;
};

}  // namespace core
