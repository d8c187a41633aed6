// Small picture files for the zoom tests, built as bytes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zoomtest {

using Bytes = std::vector<std::uint8_t>;

inline void PutLE(Bytes& b, std::size_t at, std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The colour of stored row `row` (0 = the file's first, the picture's bottom
// line) and column `col` of our test pictures.
inline std::array<std::uint8_t, 3> Colour(int col, int row) {
    return {std::uint8_t(col * 40 + 1), std::uint8_t(row * 60 + 2), std::uint8_t((col + row) * 20 + 3)};
}

// A bottom-up 24-bit BMP; rows padded to 4 bytes.
inline Bytes Bmp24(int width, int height) {
    const int stride = (width * 3 + 3) / 4 * 4;
    Bytes b(54 + std::size_t(stride) * height, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutLE(b, 2, std::uint32_t(b.size()), 4);
    PutLE(b, 10, 54, 4);
    PutLE(b, 14, 40, 4);
    PutLE(b, 18, std::uint32_t(width), 4);
    PutLE(b, 22, std::uint32_t(height), 4);
    PutLE(b, 26, 1, 2);
    PutLE(b, 28, 24, 2);
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const auto c = Colour(col, row);
            for (int i = 0; i < 3; ++i) b[54 + std::size_t(row) * stride + col * 3 + i] = c[i];
        }
    }
    return b;
}

}  // namespace zoomtest
