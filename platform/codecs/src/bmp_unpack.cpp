// Uncompressed BMP rows into 32- or 24-bit pixels. The layout is checked already:
// every row read here lies inside the bytes. Colour tables and channel
// widening tables are built once, before the row loop.
#include <cstring>
#include <vector>

#include "bmp_layout.h"
#include "platform/gdi.h"

namespace platform::bmp {
namespace {

// round(value * 255 / max) for a channel of `bits` bits; max is odd, so
// there are no ties to settle.
std::uint8_t Widen(std::uint32_t value, std::uint32_t max) {
    return static_cast<std::uint8_t>((std::uint64_t{value} * 255 + max / 2) / max);
}

std::uint32_t ChannelMax(const Channel& c) {
    return c.bits >= 32 ? 0xFFFFFFFFu : (1u << c.bits) - 1;
}

// Widening for one channel of a 32-bit pixel: a table up to 16 bits, the
// formula beyond (such wide channels are rare).
class ChannelReader {
public:
    explicit ChannelReader(const Channel& c) : channel_(c), max_(ChannelMax(c)) {
        if (c.bits > 0 && c.bits <= 16) {
            table_.resize(std::size_t{max_} + 1);
            for (std::uint32_t v = 0; v <= max_; ++v) table_[v] = Widen(v, max_);
        }
    }
    std::uint8_t operator()(std::uint32_t pixel) const {
        const std::uint32_t v = (pixel & channel_.mask) >> channel_.shift;
        return table_.empty() ? Widen(v, max_) : table_[v];
    }

private:
    Channel channel_;
    std::uint32_t max_;
    std::vector<std::uint8_t> table_;
};

// One pixel out: all four bytes, or blue, green, red.
template <int N>
void Put(std::uint8_t* dst, const Bgra& colour) {
    std::memcpy(dst, colour.data(), N);
}

template <int N, int Bits>
void IndexedRow(const std::uint8_t* src, std::int32_t width, const std::array<Bgra, 256>& palette,
                std::uint8_t* dst) {
    constexpr int kPerByte = 8 / Bits;
    constexpr unsigned kIndexMask = (1u << Bits) - 1;
    for (std::int32_t x = 0; x < width; ++x) {
        // The leftmost pixel of a byte is in its high bits.
        const int shift = 8 - Bits * (x % kPerByte + 1);
        Put<N>(dst + N * x, palette[(src[x / kPerByte] >> shift) & kIndexMask]);
    }
}

template <int N>
void Rgb24Row(const std::uint8_t* src, std::int32_t width, std::uint8_t* dst) {
    if constexpr (N == 3) {
        std::memcpy(dst, src, static_cast<std::size_t>(width) * 3);
    } else {
        for (std::int32_t x = 0; x < width; ++x) {
            dst[4 * x] = src[3 * x];
            dst[4 * x + 1] = src[3 * x + 1];
            dst[4 * x + 2] = src[3 * x + 2];
            dst[4 * x + 3] = 255;
        }
    }
}

// Every 16-bit value decoded once.
std::vector<Bgra> Build16BitTable(const BmpLayout& layout) {
    const ChannelReader red(layout.red), green(layout.green), blue(layout.blue), alpha(layout.alpha);
    std::vector<Bgra> table(65536);
    for (std::uint32_t v = 0; v < 65536; ++v)
        table[v] = {blue(v), green(v), red(v),
                    layout.alpha.bits > 0 ? alpha(v) : std::uint8_t{255}};
    return table;
}

template <int N>
void Unpack(const std::uint8_t* data, const BmpLayout& layout, const PixelRows& out) {
    const std::int32_t width = layout.width;
    auto source_row = [&](std::int32_t y) {
        // y counts from the top; bottom-up files store the bottom row first.
        const std::int32_t file_row = layout.top_down ? y : layout.rows - 1 - y;
        return data + layout.pixel_offset + static_cast<std::size_t>(file_row) * layout.row_bytes;
    };

    switch (layout.bit_count) {
    case 1:
    case 4:
    case 8:
        for (std::int32_t y = 0; y < layout.rows; ++y) {
            std::uint8_t* dst = out.Row(y);
            if (layout.bit_count == 1) IndexedRow<N, 1>(source_row(y), width, layout.palette, dst);
            else if (layout.bit_count == 4) IndexedRow<N, 4>(source_row(y), width, layout.palette, dst);
            else IndexedRow<N, 8>(source_row(y), width, layout.palette, dst);
        }
        break;
    case 16: {
        const std::vector<Bgra> table = Build16BitTable(layout);
        for (std::int32_t y = 0; y < layout.rows; ++y) {
            const std::uint8_t* src = source_row(y);
            std::uint8_t* dst = out.Row(y);
            for (std::int32_t x = 0; x < width; ++x) Put<N>(dst + N * x, table[ReadU16(src + 2 * x)]);
        }
        break;
    }
    case 24:
        for (std::int32_t y = 0; y < layout.rows; ++y) Rgb24Row<N>(source_row(y), width, out.Row(y));
        break;
    case 32: {
        const ChannelReader red(layout.red), green(layout.green), blue(layout.blue), alpha(layout.alpha);
        const bool has_alpha_channel = N == 4 && layout.alpha.bits > 0;
        for (std::int32_t y = 0; y < layout.rows; ++y) {
            const std::uint8_t* src = source_row(y);
            std::uint8_t* dst = out.Row(y);
            for (std::int32_t x = 0; x < width; ++x) {
                const std::uint32_t v = ReadU32(src + 4 * x);
                Put<N>(dst + N * x, {blue(v), green(v), red(v),
                                     has_alpha_channel ? alpha(v) : std::uint8_t{255}});
            }
        }
        break;
    }
    default:
        break;  // ParseLayout admits no other depth
    }
}

}  // namespace

void UnpackRows(const std::uint8_t* data, const BmpLayout& layout, const PixelRows& out) {
    if (out.pixel_bytes == 3) Unpack<3>(data, layout, out);
    else Unpack<4>(data, layout, out);
}

}  // namespace platform::bmp
