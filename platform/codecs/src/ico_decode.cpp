// ICO and CUR files: a directory of images (DIBs with an AND mask, or PNG
// files), of which the largest is read.
//
// The directory's own width, height and depth bytes are often wrong (0 for
// 256, stale after editing), so entries are ranked by the header of the
// image they point to, and the picture takes the size of that image.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "bmp_decode.h"
#include "picture_bmp.h"
#include "picture_formats.h"

namespace platform::picture {

namespace {

constexpr std::size_t kDirHeaderBytes = 6;
constexpr std::size_t kEntryBytes = 16;

unsigned U16(const std::uint8_t* p) { return p[0] | p[1] << 8; }
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint32_t U32BigEndian(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

struct Candidate {
    std::size_t offset;
    std::size_t bytes;
    std::int64_t width;   // from the image's own header
    std::int64_t height;
    std::int64_t area;
    int depth;
    std::size_t order;  // place in the directory, for ties
};

// A directory can point any number of entries at one damaged image, or at
// many large ones: each distinct image is tried once, and the search stops
// after a few failures, or once the failed images add up to a picture at
// the limit.
constexpr int kMaxFailedEntries = 4;

// Size and depth from the embedded image's header; false when the bytes
// hold neither a PNG header nor a DIB header.
bool Measure(const std::uint8_t* image, std::size_t bytes, Candidate& c) {
    if (IsPng(image, bytes)) {
        if (bytes < 24) return false;  // signature, chunk length, "IHDR", width, height
        // PNG sizes are at most 2^31 - 1, so the product fits.
        const std::uint32_t width = U32BigEndian(image + 16), height = U32BigEndian(image + 20);
        if (width > 0x7FFFFFFF || height > 0x7FFFFFFF) return false;
        c.width = width;
        c.height = height;
        c.area = std::int64_t{width} * std::int64_t{height};
        c.depth = 32;
        return true;
    }
    if (bytes < 12) return false;
    const std::uint32_t header = U32(image);
    if (header == 12) {  // BITMAPCOREHEADER: 16-bit sizes
        c.width = U16(image + 4);
        c.height = U16(image + 6) / 2;
        c.area = c.width * c.height;
        c.depth = static_cast<int>(U16(image + 10));
        return true;
    }
    if (header < 40 || bytes < 16) return false;
    const auto width = static_cast<std::int32_t>(U32(image + 4));
    const auto height = static_cast<std::int32_t>(U32(image + 8));
    if (width <= 0 || height == 0 || height == INT32_MIN) return false;
    c.width = width;
    c.height = std::abs(std::int64_t{height}) / 2;
    c.area = c.width * c.height;
    c.depth = static_cast<int>(U16(image + 14));
    return true;
}

// A DIB entry: colour from the XOR image, transparency from the alpha
// channel when the image has one that is not all zero, else from the mask.
ReadStatus ReadDibEntry(const std::uint8_t* image, std::size_t bytes, const DecodeLimits& limits,
                        Canvas& canvas) {
    bmp::BmpImage dib;
    if (bmp::BmpError e = bmp::DecodeDib(image, bytes, bmp::DibLayout::WithAndMask, dib); e != bmp::BmpError::None)
        return BmpFailure(e);
    bool alpha_used = false;
    if (dib.has_alpha) {
        for (std::size_t i = 3; i < dib.pixels.size(); i += 4) {
            if (dib.pixels[i] != 0) {
                alpha_used = true;
                break;
            }
        }
    }
    if (!alpha_used) {
        const std::size_t n = dib.pixels.size() / 4;
        for (std::size_t i = 0; i < n; ++i) {
            const bool masked = i < dib.and_mask.size() && dib.and_mask[i] != 0;
            dib.pixels[i * 4 + 3] = masked ? 0 : 255;
        }
    }
    return CopyBmpImage(dib, limits, canvas);
}

}  // namespace

bool IsIcoOrCur(const std::uint8_t* data, std::size_t size) {
    if (size < kDirHeaderBytes) return false;
    const unsigned type = U16(data + 2);
    return U16(data) == 0 && (type == 1 || type == 2) && U16(data + 4) > 0;
}

ReadStatus ReadIcoOrCur(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                        Canvas& canvas) {
    const std::size_t count = U16(data + 4);
    if (size < kDirHeaderBytes + count * kEntryBytes)
        return {DecodeError::Truncated, "The icon file ends inside its directory."};

    std::vector<Candidate> candidates;
    bool outside = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = data + kDirHeaderBytes + i * kEntryBytes;
        Candidate c{U32(entry + 12), U32(entry + 8), 0, 0, 0, 0, i};
        // An entry whose bytes do not lie inside the file is not read.
        if (c.offset > size || c.bytes > size - c.offset) {
            outside = true;
            continue;
        }
        if (Measure(data + c.offset, c.bytes, c) && c.area > 0) candidates.push_back(c);
    }
    if (candidates.empty()) {
        if (outside) return {DecodeError::Truncated, "The icon file claims more image data than it holds."};
        return {DecodeError::Corrupt, "The icon file holds no image that can be read."};
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.area != b.area) return a.area > b.area;
        return a.depth > b.depth;
    });

    // The largest image that decodes; when it is damaged the next is tried.
    ReadStatus first_failure;
    std::set<std::pair<std::size_t, std::size_t>> tried;
    int failures = 0;
    std::int64_t failed_pixels = 0;
    for (const Candidate& c : candidates) {
        if (!tried.emplace(c.offset, c.bytes).second) continue;
        const DecodeError size = CheckSize(c.width, c.height, limits);
        // The icon's picture at a size the caller cannot use.
        if (size == DecodeError::OverCallerLimits)
            return SizeRefusal(size, c.width, c.height, "The icon is larger than allowed.");
        // An image over the platform's limits is refused from its header
        // and costs nothing.
        const bool costly = size == DecodeError::None;
        if (costly && (failures == kMaxFailedEntries || (failures > 0 && failed_pixels + c.area > limits.max_pixels)))
            break;
        const std::uint8_t* image = data + c.offset;
        ReadStatus status = IsPng(image, c.bytes) ? ReadPng(image, c.bytes, limits, AlphaUse::Keep, canvas)
                                                  : ReadDibEntry(image, c.bytes, limits, canvas);
        if (status.error == DecodeError::None) return status;
        if (first_failure.error == DecodeError::None) first_failure = status;
        if (costly) {
            ++failures;
            failed_pixels += c.area;
        }
    }
    return first_failure;
}

}  // namespace platform::picture
