// Reads a PNG reference rendering as 8-bit RGBA, with no colour or gamma
// conversion, so that pixels compare exactly with a decoder's output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // rows top first, width * 4 bytes each

    const std::uint8_t* At(int x, int y) const {
        return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
};

// False when the file is missing or not a PNG that libpng reads.
bool ReadPng(const std::string& path, RgbaImage& out);

}  // namespace test_support
