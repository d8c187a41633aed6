// The demo's pixel grid: W x H pixels of 4 bytes (blue, green, red, a fourth
// byte), rows of exactly W x 4 bytes with nothing between them. Which way up
// the rows run is the owner's business; the demo keeps the bottom row first.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "core/bitmap.h"

namespace zoomdemo {

class PixelGrid {
public:
    // Grids above this many bytes are refused: the byte size must fit in a
    // signed 32-bit count, as the demo's header fields and sizes are.
    static constexpr std::int64_t kMaxBytes = INT32_MAX;

    // An absent grid: 0 x 0, no bytes.
    PixelGrid() = default;
    PixelGrid(PixelGrid&&) noexcept = default;
    PixelGrid& operator=(PixelGrid&&) noexcept = default;
    // A copy has bytes of its own; std::bad_alloc when they cannot be had.
    PixelGrid(const PixelGrid& other);
    PixelGrid& operator=(const PixelGrid& other);

    // A grid with every byte zero; nullopt when a side is below 1, the byte
    // size is above kMaxBytes, or the memory cannot be had.
    static std::optional<PixelGrid> Zeroed(std::int32_t width, std::int32_t height);

    std::int32_t Width() const { return bitmap_.Width(); }
    std::int32_t Height() const { return bitmap_.Height(); }
    bool Empty() const { return bitmap_.Empty(); }

    // Always exactly Width() x Height() x 4 bytes.
    std::span<std::uint8_t> Bytes() { return {bitmap_.Bits(), ByteCount()}; }
    std::span<const std::uint8_t> Bytes() const { return {bitmap_.Bits(), ByteCount()}; }
    std::uint8_t* Data() { return bitmap_.Bits(); }
    const std::uint8_t* Data() const { return bitmap_.Bits(); }

    // The grid as the engines see it: a Bgrx32 view with rows of W x 4 bytes,
    // row 0 first in memory.
    core::View Pixels() { return bitmap_.Pixels(); }
    core::ConstView Pixels() const { return bitmap_.Pixels(); }

    friend bool operator==(const PixelGrid& a, const PixelGrid& b);

private:
    explicit PixelGrid(core::Bitmap bitmap) : bitmap_(std::move(bitmap)) {}
    std::size_t ByteCount() const {
        return std::size_t(bitmap_.Width()) * std::size_t(bitmap_.Height()) * 4;
    }

    core::Bitmap bitmap_;
};

}  // namespace zoomdemo
