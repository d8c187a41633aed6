// Small picture files written by the tests themselves, with pixels known to
// the byte: 24-bit BMP, 32-bit ICO with alpha, GIF with a transparent index.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sorvel_test {

struct Rgb {
    std::uint8_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Rgba {
    std::uint8_t r, g, b, a;
};

// (x, y) counted from the top-left corner of the picture.
using RgbAt = std::function<Rgb(int x, int y)>;
using RgbaAt = std::function<Rgba(int x, int y)>;

std::vector<std::uint8_t> Bmp24(int width, int height, const RgbAt& pixel);
std::vector<std::uint8_t> Ico32(int width, int height, const RgbaAt& pixel);
// A GIF with up to four colours; index `transparent` is see-through.
// `index` gives each pixel's palette entry.
std::vector<std::uint8_t> Gif(int width, int height, const std::vector<Rgb>& palette,
                              int transparent, const std::function<int(int x, int y)>& index);

// A placeable metafile of width x height pixels (at 96 an inch) whose left
// half is a rectangle of `fill`, drawn without an outline.
std::vector<std::uint8_t> WmfLeftHalf(int width, int height, Rgb fill);

// A pattern with different values in every channel of neighbouring pixels.
Rgb Pattern(int x, int y);

// Writes bytes to a fresh file in the test's own temporary folder; returns
// its path.
std::string WriteTempFile(const std::string& name, const std::vector<std::uint8_t>& bytes);

}  // namespace sorvel_test
