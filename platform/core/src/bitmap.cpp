/*
 * Ties a block of pixel memory to the life of one object. Make checks the size first and acquires
 * memory last, so a refused size allocates nothing. While bits_ is set the object owes one
 * ReleasePixelMemory, which Release pays, either from the destructor or before a move overwrites
 * the block.
 */
#include "core/bitmap.h"

#include <utility>

namespace core {

std::optional<std::int64_t> PaddedStride(std::int64_t width, PixelFormat format) {
    if (width <= 0 || width > INT32_MAX) return std::nullopt;
    // Rounds the row up to a multiple of 4 bytes: 15 bytes of pixels give (15 + 3) / 4 * 4 = 16.
    const std::int64_t stride = (width * BytesPerPixel(format) + 3) / 4 * 4;
    if (stride > INT32_MAX) return std::nullopt;
    return stride;
}

std::optional<Bitmap> Bitmap::Make(std::int32_t width, std::int32_t height, PixelFormat format,
                                   Contents contents, std::int64_t max_bytes) {
    if (height < 1) return std::nullopt;
    const std::optional<std::int64_t> stride = PaddedStride(width, format);
    if (!stride) return std::nullopt;
    // Both factors are below 2^31, so the product fits.
    const std::int64_t size = *stride * height;
    if (size > max_bytes) return std::nullopt;
    const PixelMemory memory = AcquirePixelMemory(
        std::size_t(size), contents == Contents::Zeroed ? PixelFill::kZeroed : PixelFill::kOverwritten);
    if (memory.data == nullptr) return std::nullopt;
    Bitmap bitmap;
    bitmap.bits_ = memory.data;
    bitmap.memory_ = memory;
    bitmap.width_ = width;
    bitmap.height_ = height;
    bitmap.stride_ = *stride;
    bitmap.format_ = format;
    return bitmap;
}

Bitmap::Bitmap(Bitmap&& other) noexcept { *this = std::move(other); }

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    if (this != &other) {
        // The old block has to go first, since the next lines overwrite the only record of it.
        Release();
        // Emptying the source keeps its destructor from releasing the same block again.
        bits_ = std::exchange(other.bits_, nullptr);
        memory_ = std::exchange(other.memory_, {});
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        stride_ = std::exchange(other.stride_, 0);
        format_ = other.format_;
    }
    return *this;
}

Bitmap::~Bitmap() { Release(); }

void Bitmap::Release() {
    if (bits_ != nullptr) ReleasePixelMemory(memory_);
    bits_ = nullptr;
    memory_ = {};
}

}  // namespace core
