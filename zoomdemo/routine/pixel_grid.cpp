#include "zoomdemo/pixel_grid.h"

#include <new>

namespace zoomdemo {

std::optional<PixelGrid> PixelGrid::Zeroed(std::int32_t width, std::int32_t height) {
    if (width < 1 || height < 1) return std::nullopt;
    // 64-bit product before anything is allocated.
    const std::int64_t bytes = std::int64_t{width} * height * 4;
    if (bytes > kMaxBytes) return std::nullopt;
    PixelGrid grid;
    try {
        grid.bytes_.assign(static_cast<std::size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    grid.width_ = width;
    grid.height_ = height;
    return grid;
}

}  // namespace zoomdemo
