// Plain-memory pictures in the surface layout (bottom-up rows, 3 bytes a
// pixel, rows padded to 4 bytes), for driving the kernels directly with
// sentinel bytes around the pixels.
#pragma once

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "scale/resample_kernels.h"

namespace resample_test {

struct Picture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;
    std::vector<std::uint8_t> bytes;

    Picture(std::int32_t w, std::int32_t h, std::uint8_t fill = 0)
        : width(w), height(h), stride((w * 3 + 3) & ~3),
          bytes(std::size_t(stride) * std::size_t(h), fill) {}

    std::uint8_t* at(std::int32_t x, std::int32_t y) { return &bytes[std::size_t(y) * stride + 3 * x]; }
    const std::uint8_t* at(std::int32_t x, std::int32_t y) const {
        return &bytes[std::size_t(y) * stride + 3 * x];
    }
    // Sets the bytes after the pixels of every row.
    void FillPadding(std::uint8_t value) {
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t b = 3 * width; b < stride; ++b) bytes[std::size_t(y) * stride + b] = value;
        }
    }
};

// Every byte random, padding included, so a kernel that reads padding shows.
inline Picture RandomPicture(std::int32_t w, std::int32_t h, std::mt19937& rng) {
    Picture p(w, h);
    std::uniform_int_distribution<int> byte(0, 255);
    for (auto& b : p.bytes) b = std::uint8_t(byte(rng));
    return p;
}

// One channel value per pixel, the same in blue, green and red; rows given
// in memory order (row 0 first).
inline Picture GreyPicture(const std::vector<std::vector<int>>& rows) {
    Picture p(std::int32_t(rows[0].size()), std::int32_t(rows.size()));
    for (std::int32_t y = 0; y < p.height; ++y) {
        for (std::int32_t x = 0; x < p.width; ++x) {
            for (int c = 0; c < 3; ++c) p.at(x, y)[c] = std::uint8_t(rows[y][x]);
        }
    }
    return p;
}

inline std::vector<std::vector<int>> Channel(const Picture& p, int c) {
    std::vector<std::vector<int>> rows(std::size_t(p.height), std::vector<int>(std::size_t(p.width)));
    for (std::int32_t y = 0; y < p.height; ++y) {
        for (std::int32_t x = 0; x < p.width; ++x) rows[y][x] = p.at(x, y)[c];
    }
    return rows;
}

inline std::string GridText(const std::vector<std::vector<int>>& rows) {
    std::ostringstream out;
    for (const auto& row : rows) {
        for (int v : row) out << ' ' << v;
        out << '\n';
    }
    return out.str();
}

// The frame of two pictures, as views of their bytes.
inline scale::ScaleFrame FrameOf(const Picture& src, Picture& dst) {
    return {{src.bytes.data(), src.width, src.height, src.stride, core::PixelFormat::Bgr24},
            {dst.bytes.data(), dst.width, dst.height, dst.stride, core::PixelFormat::Bgr24}};
}

// Runs one method over all rows of dst in one pass.
template <class Method>
void RunOnePass(const Picture& src, Picture& dst) {
    const Method method(FrameOf(src, dst));
    method.FillRows(0, dst.height);
}

}  // namespace resample_test
