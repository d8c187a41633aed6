// A 24-bit picture for the engine's own tests: its bytes, rows padded to four
// bytes and kept bottom-up as a DIB section keeps them (top-down for a
// negative height), and the engine's views of it in top-down coordinates.
#pragma once

#include <cstdint>
#include <vector>

#include "area_average/area_average.h"

namespace area_average_test {

struct Picture {
    Picture(int width, int signed_height, std::uint8_t fill)
        : width(width),
          height(signed_height < 0 ? -signed_height : signed_height),
          stride(*core::PaddedStride(width, core::PixelFormat::Bgr24)),
          bytes(std::size_t(stride * height), fill) {
        rows = {bytes.data(), width, height, stride, core::PixelFormat::Bgr24};
        if (signed_height > 0) rows = rows.Flipped();
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    std::uint8_t* Row(int y) const { return rows.Row(y); }
    area_average::Source AsSource() const { return {rows, 0, height, nullptr}; }
    area_average::Destination AsDestination() const { return {rows, 0, height, nullptr}; }

    int width;
    int height;
    std::int64_t stride;
    std::vector<std::uint8_t> bytes;
    core::View rows;  // top-down
};

}  // namespace area_average_test
