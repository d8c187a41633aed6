#include "zoomdemo/pixel_grid.h"

#include <algorithm>
#include <new>
#include <utility>

namespace zoomdemo {

std::optional<PixelGrid> PixelGrid::Zeroed(std::int32_t width, std::int32_t height) {
    // Rows of exactly width x 4 bytes: four bytes a pixel need no padding.
    static_assert(core::BytesPerPixel(core::PixelFormat::Bgrx32) % 4 == 0);
    // The sides and the 64-bit byte size are checked before anything is
    // allocated.
    std::optional<core::Bitmap> bitmap =
        core::Bitmap::Make(width, height, core::PixelFormat::Bgrx32,
                           core::Bitmap::Contents::Zeroed, kMaxBytes);
    if (!bitmap) return std::nullopt;
    return PixelGrid(std::move(*bitmap));
}

PixelGrid::PixelGrid(const PixelGrid& other) {
    if (other.Empty()) return;
    std::optional<core::Bitmap> bitmap =
        core::Bitmap::Make(other.Width(), other.Height(), core::PixelFormat::Bgrx32,
                           core::Bitmap::Contents::Unset, kMaxBytes);
    if (!bitmap) throw std::bad_alloc();
    bitmap_ = std::move(*bitmap);
    std::ranges::copy(other.Bytes(), Bytes().begin());
}

PixelGrid& PixelGrid::operator=(const PixelGrid& other) {
    if (this != &other) *this = PixelGrid(other);
    return *this;
}

bool operator==(const PixelGrid& a, const PixelGrid& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::ranges::equal(a.Bytes(), b.Bytes());
}

}  // namespace zoomdemo
