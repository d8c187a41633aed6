// Pixels of any supported format to and from 8-bit blue, green, red.
//
// Reading: an n-bit channel value v widens to round(v * 255 / (2^n - 1)),
// halves up. The familiar v << 3 | v >> 2 is not this: it reads 5-bit 3, 7,
// 24 and 28 as 24, 57, 198 and 231 instead of 25, 58, 197 and 230. 32-bit
// BGRX reads its three bytes.
// Writing: an n-bit channel takes the nearest value, round(c * (2^n - 1) /
// 255) (never a tie: 255 is odd and the numerator even); bits outside the
// masks are 0. 1, 4 and 8 bits take the nearest table colour by squared
// distance, the lowest index on a tie.
#pragma once

#include <cstdint>
#include <vector>

#include "dib_format.h"

namespace platform::gdi {

class RowDecoder {
public:
    explicit RowDecoder(const PixelFormat& format);
    // Pixels [x, x + count) of `row` into count * 3 bytes at `bgr`.
    void Decode(const BYTE* row, int x, int count, BYTE* bgr) const;

private:
    const PixelFormat& format_;
    // Widening tables for channels up to 16 bits, indexed by channel value.
    std::vector<BYTE> widen_[3];
};

class RowEncoder {
public:
    explicit RowEncoder(const PixelFormat& format);
    // count * 3 bytes from `bgr` into pixels [x, x + count) of `row`. Other
    // pixels sharing a byte (1 and 4 bits) are kept.
    void Encode(const BYTE* bgr, int count, BYTE* row, int x) const;

    // The table index nearest to a colour (1, 4 and 8 bits).
    int NearestIndex(BYTE b, BYTE g, BYTE r) const;

private:
    const PixelFormat& format_;
    std::vector<std::uint32_t> narrow_[3];  // per channel, by 8-bit value
};

// Channel arithmetic, shared with the tests' models.
inline std::uint32_t WidenChannel(std::uint64_t value, std::uint64_t max) {
    return static_cast<std::uint32_t>((2 * value * 255 + max) / (2 * max));
}
inline std::uint32_t NarrowChannel(std::uint64_t value, std::uint64_t max) {
    return static_cast<std::uint32_t>((2 * value * max + 255) / 510);
}

}  // namespace platform::gdi
