// libFuzzer target for decoding straight into 24-bit rows, against the
// picture decoder on the same bytes: the same error and detail, no rows
// asked for an icon, cursor or metafile, and for a bitmap the rows hold its
// pixels' blue, green and red with every padding byte still 0.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi.h"
#include "platform/picture.h"

namespace {

// As the picture target's: a few bytes claiming a huge picture stay cheap.
constexpr platform::DecodeLimits kFuzzLimits{4096, std::int64_t{1} << 22};

std::ptrdiff_t Stride(std::int32_t width) { return (std::ptrdiff_t{width} * 3 + 3) / 4 * 4; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform;
    std::vector<std::uint8_t> rows;
    std::int32_t width = 0, height = 0;
    int asked = 0;
    const Rows24Source source = [&](std::int32_t w, std::int32_t h) {
        ++asked;
        width = w;
        height = h;
        rows.assign(static_cast<std::size_t>(Stride(w) * h), 0);
        return Rows24{rows.data(), Stride(w)};
    };
    const DecodeIntoResult straight = LoadPictureIntoFromMemory(data, size, source, kFuzzLimits);
    if (asked > 1) __builtin_trap();
    if (straight.not_a_bitmap) {
        // Left to the picture decoder, whose metafiles play in a helper
        // process: the picture target covers them.
        if (asked != 0 || straight.error != DecodeError::None) __builtin_trap();
        return 0;
    }

    const DecodeResult decoded = LoadPictureFromMemory(data, size, kFuzzLimits);
    if (straight.error != decoded.error || straight.detail != decoded.detail) __builtin_trap();
    if (decoded.picture == nullptr) return 0;
    if (decoded.picture->Type() != PictureType::Bitmap) __builtin_trap();

    DIBSECTION ds{};
    if (GetObjectA(decoded.picture->Handle(), sizeof ds, &ds) != static_cast<int>(sizeof ds)) __builtin_trap();
    if (asked != 1 || width != ds.dsBm.bmWidth || height != ds.dsBm.bmHeight || ds.dsBm.bmBitsPixel != 32)
        __builtin_trap();
    // Both bottom-up: row r of one is row r of the other.
    const auto* bits = static_cast<const std::uint8_t*>(ds.dsBm.bmBits);
    for (std::int32_t r = 0; r < height; ++r) {
        const std::uint8_t* want = bits + static_cast<std::ptrdiff_t>(r) * ds.dsBm.bmWidthBytes;
        const std::uint8_t* got = rows.data() + r * Stride(width);
        for (std::int32_t x = 0; x < width; ++x)
            if (std::memcmp(got + 3 * x, want + 4 * x, 3) != 0) __builtin_trap();
        for (std::ptrdiff_t i = std::ptrdiff_t{width} * 3; i < Stride(width); ++i)
            if (got[i] != 0) __builtin_trap();
    }
    return 0;
}
