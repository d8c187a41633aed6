// Capture: a picture drawn on black at its natural size, read back as the
// demo's source grid (32-bit pixels, bottom row first).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gdi.h"
#include "platform/picture.h"
#include "zoomdemo/pixel_grid.h"

namespace zoomdemo {

enum class CaptureError {
    None,
    Decode,    // the file could not be read as a picture
    TooLarge,  // a side above kMaxSourceSide
    NoMemory,  // the bitmap or the grid could not be had
    Draw,      // the picture could not be drawn
    Read,      // the bitmap's pixels could not be read back
};
std::string_view CaptureErrorText(CaptureError e);

// The picture box's persistent image: a 32-bit bottom-up DIB section of the
// picture's natural size, black, with the picture drawn on it, so
// transparent parts come out black. Owns the bitmap; it is selected into no
// context between calls, so any context may take it.
class PersistentImage {
public:
    static std::optional<PersistentImage> Draw(const platform::Picture& picture);

    PersistentImage(PersistentImage&& other) noexcept;
    PersistentImage& operator=(PersistentImage&& other) noexcept;
    PersistentImage(const PersistentImage&) = delete;
    PersistentImage& operator=(const PersistentImage&) = delete;
    ~PersistentImage();

    platform::HBITMAP Bitmap() const { return bitmap_; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    // The section's pixel memory: Height() rows of Width() x 4 bytes, bottom
    // row first.
    const std::uint8_t* Bits() const { return bits_; }

private:
    PersistentImage(platform::HBITMAP bitmap, std::int32_t width, std::int32_t height,
                    const std::uint8_t* bits)
        : bitmap_(bitmap), width_(width), height_(height), bits_(bits) {}

    platform::HBITMAP bitmap_ = platform::kNullBitmap;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    const std::uint8_t* bits_ = nullptr;
};

struct CaptureResult {
    PixelGrid grid;  // empty unless error == None
    CaptureError error = CaptureError::None;
    // The picture's measured size; set also when it was refused as too large.
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string detail;  // plain words for a person, may be empty

    bool Ok() const { return error == CaptureError::None; }
};

// Reads a bitmap into a new grid with GetDIBits: 32 bits a pixel, bottom row
// first. The grid takes the bitmap's own size, so it holds exactly the rows
// that GetDIBits writes.
CaptureResult ReadBitmapBits(platform::HBITMAP hBitmap);

// What the demo asks of the picture decoder: a picture of at most
// kMaxSourceSide a side, refused from its header when it is larger.
platform::DecodeLimits SourceLimits();

// The demo's path from a file to the source grid: decode, measure, refuse a
// side above kMaxSourceSide, draw on black, read back.
CaptureResult CaptureFile(const std::string& path);

}  // namespace zoomdemo
