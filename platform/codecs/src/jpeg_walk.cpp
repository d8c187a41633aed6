/*
 * Estimates the work of decoding a JPEG by hopping from marker to marker without decoding any
 * samples. WalkJpeg keeps the latest frame header in a local Frame, and ScanBlocks prices each
 * scan header against it, so a scan that comes before a usable frame adds no blocks. The same loop
 * notes where a segment is cut short after a scan, which sets how many bytes are worth handing on.
 */
#include "jpeg_walk.h"

#include <algorithm>
#include <array>

namespace platform::picture {

namespace {

unsigned BigU16(const std::uint8_t* p) { return unsigned{p[0]} << 8 | p[1]; }

bool IsFrameMarker(std::uint8_t m) {
    // SOF0 to SOF15 but DHT (C4), JPG (C8) and DAC (CC).
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

bool IsStandalone(std::uint8_t m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD7); }

struct Component {
    std::uint8_t id = 0;
    unsigned h = 1, v = 1;
};

struct Frame {
    std::uint64_t width = 0, height = 0;
    int count = 0;
    std::array<Component, 4> components{};
    unsigned max_h = 1, max_v = 1;
};

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// The blocks a scan of these components covers, as libjpeg lays them out:
// one component alone by its own blocks, several by whole MCUs.
std::uint64_t ScanBlocks(const Frame& f, const std::uint8_t* ids, int count) {
    if (f.count == 0) return 0;
    std::uint64_t blocks = 0;
    // With 17 x 17 pixels and factors 2 x 2, 1 x 1 and 1 x 1 there are 2 * 2 = 4 MCUs, so the
    // three components together cover 16 + 4 + 4 = 24 blocks, while the first one alone covers 3 *
    // 3 = 9.
    const std::uint64_t mcus = CeilDiv(f.width, 8 * f.max_h) * CeilDiv(f.height, 8 * f.max_v);
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < f.count; ++k) {
            const Component& c = f.components[static_cast<std::size_t>(k)];
            if (c.id != ids[i]) continue;
            if (count == 1)
                blocks += CeilDiv(f.width * c.h, 8 * f.max_h) * CeilDiv(f.height * c.v, 8 * f.max_v);
            else
                blocks += mcus * c.h * c.v;
            break;
        }
    }
    return blocks;
}

// A header too short for its fixed fields leaves the earlier frame in place; one too short for its
// component list leaves count at 0, so later scans add nothing.
void ReadFrame(const std::uint8_t* seg, std::size_t length, Frame& f) {
    if (length < 6) return;
    f = Frame{};
    f.height = BigU16(seg + 1);
    f.width = BigU16(seg + 3);
    const int count = std::min<int>(seg[5], 4);
    if (length < 6 + 3 * static_cast<std::size_t>(count)) return;
    f.count = count;
    for (int i = 0; i < count; ++i) {
        Component& c = f.components[static_cast<std::size_t>(i)];
        c.id = seg[6 + 3 * i];
        // The high four bits are the horizontal factor and the low four the vertical: 0x21 gives 2
        // and 1. A 0 is raised to 1, so the component still counts.
        c.h = std::max(1u, unsigned{seg[7 + 3 * i]} >> 4);
        c.v = std::max(1u, unsigned{seg[7 + 3 * i]} & 15u);
        f.max_h = std::max(f.max_h, c.h);
        f.max_v = std::max(f.max_v, c.v);
    }
}

}  // namespace

JpegWalk WalkJpeg(const std::uint8_t* data, std::size_t size) {
    JpegWalk walk;
    walk.usable_bytes = size;
    Frame frame;
    std::size_t pos = 2;  // after the start-of-image marker
    while (pos < size) {
        while (pos < size && data[pos] != 0xFF) ++pos;
        // The start of any fill bytes, so that cutting here leaves no stray 0xFF behind.
        const std::size_t marker_start = pos;
        while (pos < size && data[pos] == 0xFF) ++pos;
        if (pos >= size) break;
        const std::uint8_t marker = data[pos++];
        if (marker == 0xD9) break;  // end of image
        if (marker == 0x00 || IsStandalone(marker)) continue;
        if (size - pos < 2 || size - pos < BigU16(data + pos)) {
            if (walk.scans > 0) walk.usable_bytes = marker_start;
            break;
        }
        const std::size_t length = BigU16(data + pos);
        if (length < 2) break;
        const std::uint8_t* seg = data + pos + 2;
        pos += length;
        if (IsFrameMarker(marker)) {
            ReadFrame(seg, length - 2, frame);
        } else if (marker == 0xDA) {
            const int count = length > 2 ? seg[0] : 0;
            std::array<std::uint8_t, 4> ids{};
            const int known = std::min(count, 4);
            if (length - 2 < 1 + 2 * static_cast<std::size_t>(known)) break;
            for (int i = 0; i < known; ++i) ids[static_cast<std::size_t>(i)] = seg[1 + 2 * i];
            ++walk.scans;
            walk.scan_blocks += ScanBlocks(frame, ids.data(), known);
            // The entropy-coded data: 0xFF is followed by 0 (a stuffed byte)
            // or a restart marker inside it.
            while (pos + 1 < size && !(data[pos] == 0xFF && data[pos + 1] != 0x00 &&
                                       !(data[pos + 1] >= 0xD0 && data[pos + 1] <= 0xD7)))
                ++pos;
        }
    }
    return walk;
}

}  // namespace platform::picture
