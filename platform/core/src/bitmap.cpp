#include "core/bitmap.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace core {

std::optional<std::int64_t> PaddedStride(std::int64_t width, PixelFormat format) {
    if (width <= 0 || width > INT32_MAX) return std::nullopt;
    const std::int64_t stride = (width * BytesPerPixel(format) + 3) / 4 * 4;
    if (stride > INT32_MAX) return std::nullopt;
    return stride;
}

namespace {

constexpr std::size_t kAlignment = 64;

void* AcquireFromHeap(std::size_t bytes, bool zeroed) {
    const std::size_t rounded = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    void* memory = std::aligned_alloc(kAlignment, rounded);
    if (memory != nullptr && zeroed) std::memset(memory, 0, rounded);
    return memory;
}

void ReleaseToHeap(void* memory, std::size_t) { std::free(memory); }

}  // namespace

const MemorySource& HeapMemory() {
    static constexpr MemorySource heap{AcquireFromHeap, ReleaseToHeap};
    return heap;
}

std::optional<Bitmap> Bitmap::Make(std::int32_t width, std::int32_t height, PixelFormat format,
                                   Contents contents, std::int64_t max_bytes,
                                   const MemorySource& memory) {
    if (height < 1) return std::nullopt;
    const std::optional<std::int64_t> stride = PaddedStride(width, format);
    if (!stride) return std::nullopt;
    // Both factors are below 2^31, so the product fits.
    const std::int64_t size = *stride * height;
    if (size > max_bytes) return std::nullopt;
    void* bits = memory.acquire(std::size_t(size), contents == Contents::Zeroed);
    if (bits == nullptr) return std::nullopt;
    Bitmap bitmap;
    bitmap.bits_ = static_cast<std::uint8_t*>(bits);
    bitmap.size_ = std::size_t(size);
    bitmap.width_ = width;
    bitmap.height_ = height;
    bitmap.stride_ = *stride;
    bitmap.format_ = format;
    bitmap.memory_ = &memory;
    return bitmap;
}

Bitmap::Bitmap(Bitmap&& other) noexcept { *this = std::move(other); }

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    if (this != &other) {
        Release();
        bits_ = std::exchange(other.bits_, nullptr);
        size_ = std::exchange(other.size_, 0);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        stride_ = std::exchange(other.stride_, 0);
        format_ = other.format_;
        memory_ = std::exchange(other.memory_, nullptr);
    }
    return *this;
}

Bitmap::~Bitmap() { Release(); }

void Bitmap::Release() {
    if (bits_ != nullptr) memory_->release(bits_, size_);
    bits_ = nullptr;
}

}  // namespace core
