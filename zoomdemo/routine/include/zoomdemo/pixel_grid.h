// The demo's pixel grid: W x H pixels of 4 bytes (blue, green, red, a fourth
// byte), rows of exactly W x 4 bytes with nothing between them. Which way up
// the rows run is the owner's business; the demo keeps the bottom row first.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zoomdemo {

class PixelGrid {
public:
    // Grids above this many bytes are refused: the byte size must fit in a
    // signed 32-bit count, as the demo's header fields and sizes are.
    static constexpr std::int64_t kMaxBytes = INT32_MAX;

    // An absent grid: 0 x 0, no bytes.
    PixelGrid() = default;

    // A grid with every byte zero; nullopt when a side is below 1, the byte
    // size is above kMaxBytes, or the memory cannot be had.
    static std::optional<PixelGrid> Zeroed(std::int32_t width, std::int32_t height);

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    bool Empty() const { return bytes_.empty(); }

    // Always exactly Width() x Height() x 4 bytes.
    std::span<std::uint8_t> Bytes() { return bytes_; }
    std::span<const std::uint8_t> Bytes() const { return bytes_; }
    std::uint8_t* Data() { return bytes_.data(); }
    const std::uint8_t* Data() const { return bytes_.data(); }

    friend bool operator==(const PixelGrid&, const PixelGrid&) = default;

private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace zoomdemo
