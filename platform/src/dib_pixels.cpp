/*
 * Converts rows of pixels between the supported DIB formats and 3-byte blue, green, red. For 16
 * and 32 bits the constructors build tables per channel; each call then picks its path by depth: a
 * plain copy for 24 bits, the colour table for indexed depths, direct bytes for BGRX, and masks
 * with the tables for the rest. Both classes keep a reference to the format, so it must outlive
 * them.
 */
#include "dib_pixels.h"

#include <cstring>

namespace platform::gdi {

namespace {

// Channels wider than this are widened by arithmetic, not by table.
constexpr int kMaxTableBits = 16;

std::uint32_t LoadLittle16(const BYTE* p) { return p[0] | (p[1] << 8); }
std::uint32_t LoadLittle32(const BYTE* p) {
    // The top byte is made unsigned before its shift; as an int, 128 or more would run into the
    // sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}

}  // namespace

RowDecoder::RowDecoder(const PixelFormat& format) : format_(format) {
    if (format.bits != 16 && format.bits != 32) return;
    for (int c = 0; c < 3; ++c) {
        const ChannelMask& ch = format.channels[c];
        // A table takes 2^bits bytes, which for a 30-bit channel would be 1 GiB. Such a channel
        // keeps an empty table, and Decode takes that as the sign to compute the value.
        if (ch.bits > kMaxTableBits) continue;
        widen_[c].resize(std::size_t{ch.max} + 1);
        for (std::uint32_t v = 0; v <= ch.max; ++v)
            widen_[c][v] = static_cast<BYTE>(WidenChannel(v, ch.max));
    }
}

void RowDecoder::Decode(const BYTE* row, int x, int count, BYTE* bgr) const {
    const PixelFormat& f = format_;
    switch (f.bits) {
    case 24:
        std::memcpy(bgr, row + std::int64_t{x} * 3, std::size_t(count) * 3);
        return;
    case 1: case 4: case 8: {
        const int per_byte = 8 / f.bits;
        const int mask = (1 << f.bits) - 1;
        for (int i = 0; i < count; ++i, bgr += 3) {
            const std::int64_t px = std::int64_t{x} + i;
            // The leftmost pixel sits in the highest bits: at 4 bits, pixel 0 gets shift 8 - 4 * 1
            // = 4 and pixel 1 gets shift 0.
            const int shift = 8 - f.bits * int(px % per_byte + 1);
            const RGBQUAD& q = f.table[(row[px / per_byte] >> shift) & mask];
            bgr[0] = q.rgbBlue;
            bgr[1] = q.rgbGreen;
            bgr[2] = q.rgbRed;
        }
        return;
    }
    default:
        break;
    }
    if (f.bgrx) {
        const BYTE* p = row + std::int64_t{x} * 4;
        for (int i = 0; i < count; ++i, p += 4, bgr += 3) {
            bgr[0] = p[0];
            bgr[1] = p[1];
            bgr[2] = p[2];
        }
        return;
    }
    const int bytes = f.bits / 8;
    const BYTE* p = row + std::int64_t{x} * bytes;
    for (int i = 0; i < count; ++i, p += bytes, bgr += 3) {
        const std::uint32_t word = bytes == 2 ? LoadLittle16(p) : LoadLittle32(p);
        // Channels are stored red, green, blue; bytes come out blue first.
        for (int c = 0; c < 3; ++c) {
            const ChannelMask& ch = f.channels[c];
            // With mask 0x7C00, the word 0x0C00 gives 3, which widens to (2 * 3 * 255 + 31) / 62 =
            // 25.
            const std::uint32_t v = (word & ch.mask) >> ch.shift;
            bgr[2 - c] = widen_[c].empty() ? static_cast<BYTE>(WidenChannel(v, ch.max))
                                           : widen_[c][v];
        }
    }
}

RowEncoder::RowEncoder(const PixelFormat& format) : format_(format) {
    if (format.bits != 16 && format.bits != 32) return;
    for (int c = 0; c < 3; ++c) {
        const ChannelMask& ch = format.channels[c];
        // The input has 8 bits whatever the channel's width, so 256 entries do for every channel.
        // They are stored already shifted into place, ready to be ORed.
        narrow_[c].resize(256);
        for (int v = 0; v < 256; ++v)
            narrow_[c][v] = NarrowChannel(v, ch.max) << ch.shift;
    }
}

int RowEncoder::NearestIndex(BYTE b, BYTE g, BYTE r) const {
    int best = 0;
    // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry replaces it.
    int best_distance = 1 << 30;
    // Stops at table_size, so the black filler entries behind it are not chosen.
    for (int i = 0; i < format_.table_size; ++i) {
        const RGBQUAD& q = format_.table[i];
        const int db = q.rgbBlue - b, dg = q.rgbGreen - g, dr = q.rgbRed - r;
        const int distance = db * db + dg * dg + dr * dr;
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

void RowEncoder::Encode(const BYTE* bgr, int count, BYTE* row, int x) const {
    const PixelFormat& f = format_;
    switch (f.bits) {
    case 24:
        std::memcpy(row + std::int64_t{x} * 3, bgr, std::size_t(count) * 3);
        return;
    case 1: case 4: case 8: {
        const int per_byte = 8 / f.bits;
        const int mask = (1 << f.bits) - 1;
        // Neighbouring pixels are often alike; remember the last answer.
        std::uint32_t last_colour = 0xFFFFFFFF;
        int last_index = 0;
        for (int i = 0; i < count; ++i, bgr += 3) {
            const std::uint32_t colour = bgr[0] | (bgr[1] << 8) | (bgr[2] << 16);
            // A colour fills only 24 bits and cannot equal the starting 0xFFFFFFFF, so the first
            // pixel is looked up.
            if (colour != last_colour) {
                last_index = NearestIndex(bgr[0], bgr[1], bgr[2]);
                last_colour = colour;
            }
            const std::int64_t px = std::int64_t{x} + i;
            const int shift = 8 - f.bits * int(px % per_byte + 1);
            BYTE& byte = row[px / per_byte];
            // Clears this pixel's bits, then sets them: at 4 bits, index 5 for pixel 1 turns 0xAB
            // into 0xA5. The byte is read and written back, so two threads must not encode pixels
            // that share one.
            byte = static_cast<BYTE>((byte & ~(mask << shift)) | (last_index << shift));
        }
        return;
    }
    default:
        break;
    }
    if (f.bgrx) {
        BYTE* p = row + std::int64_t{x} * 4;
        for (int i = 0; i < count; ++i, p += 4, bgr += 3) {
            p[0] = bgr[0];
            p[1] = bgr[1];
            p[2] = bgr[2];
            p[3] = 0;
        }
        return;
    }
    const int bytes = f.bits / 8;
    BYTE* p = row + std::int64_t{x} * bytes;
    for (int i = 0; i < count; ++i, p += bytes, bgr += 3) {
        // The tables run red, green, blue but the bytes blue first, hence the crossed indices.
        // White at 5 bits per channel gives 0x7C00 | 0x03E0 | 0x001F = 0x7FFF.
        const std::uint32_t word = narrow_[0][bgr[2]] | narrow_[1][bgr[1]] | narrow_[2][bgr[0]];
        // Low byte first on any host, as the loaders above read it: 0x7FFF is stored as FF 7F.
        for (int k = 0; k < bytes; ++k) p[k] = static_cast<BYTE>(word >> (8 * k));
    }
}

}  // namespace platform::gdi
