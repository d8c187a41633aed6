/*
 * Holds the size limits and the pixel memory that a reader fills. A reader passes its size through
 * CheckSize, then calls Allocate, which sets the memory and stride that Row works from, and writes
 * its pixels. The alpha passes come after that. Release hands over a section; without it the
 * destructor deletes the section.
 */
#include "picture_canvas.h"

#include <algorithm>

namespace platform::picture {

// A limit of 0 or less becomes 1, and one above the platform's is cut to it.
DecodeLimits ClampLimits(const DecodeLimits& asked) {
    DecodeLimits limits;
    limits.max_side = std::clamp<std::int64_t>(asked.max_side, 1, kMaxPictureSide);
    limits.max_pixels = std::clamp<std::int64_t>(asked.max_pixels, 1, kMaxPicturePixels);
    limits.bitmaps_only = asked.bitmaps_only;
    return limits;
}

namespace {

bool Fits(std::int64_t width, std::int64_t height, std::int64_t max_side, std::int64_t max_pixels) {
    // Both sides are checked before the product, so it cannot overflow.
    return width <= max_side && height <= max_side && width * height <= max_pixels;
}

}  // namespace

DecodeError CheckSize(std::int64_t width, std::int64_t height, const DecodeLimits& limits) {
    if (!Fits(width, height, kMaxPictureSide, kMaxPicturePixels)) return DecodeError::TooLarge;
    if (!Fits(width, height, limits.max_side, limits.max_pixels)) return DecodeError::OverCallerLimits;
    return DecodeError::None;
}

Canvas::~Canvas() {
    if (handle_ != kNullBitmap) DeleteObject(handle_);
}

// The earlier section and size are dropped first, so a failed call leaves the canvas empty rather
// than holding old pixels.
DecodeError Canvas::Allocate(std::int32_t width, std::int32_t height) {
    if (handle_ != kNullBitmap) DeleteObject(handle_);
    handle_ = kNullBitmap;
    bits_ = nullptr;
    width_ = height_ = 0;
    final_rows_ = nullptr;

    if (rows_ != nullptr) {
        const Rows24 given = (*rows_)(width, height);
        if (given.bits == nullptr) return DecodeError::OutOfMemory;
        // Row places y = height - 1 at bits_, so this must be the picture's bottom row.
        bits_ = given.bits;
        stride_ = given.stride;
        final_rows_ = given.final_rows;
        width_ = width;
        height_ = height;
        return DecodeError::None;
    }

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, the usual order of sections
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP handle = CreateDIBSection(kNullDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (handle == kNullBitmap || bits == nullptr) {
        // handle_ has not taken the section yet, so the destructor would not delete it.
        if (handle != kNullBitmap) DeleteObject(handle);
        return DecodeError::OutOfMemory;
    }
    handle_ = handle;
    bits_ = static_cast<std::uint8_t*>(bits);
    width_ = width;
    height_ = height;
    stride_ = static_cast<std::ptrdiff_t>(width) * 4;  // 32-bit rows need no padding
    return DecodeError::None;
}

void Canvas::MakeOpaque() {
    if (PixelBytes() != 4) return;
    for (std::int32_t y = 0; y < height_; ++y) {
        std::uint8_t* px = Row(y);
        for (std::int32_t x = 0; x < width_; ++x, px += 4) px[3] = 255;
    }
}

void Canvas::CompositeOverBlack() {
    if (PixelBytes() != 4) return;
    for (std::int32_t y = 0; y < height_; ++y) {
        std::uint8_t* px = Row(y);
        for (std::int32_t x = 0; x < width_; ++x, px += 4) {
            // Working in place is fine, as the blend reads alpha first and leaves it alone: 200 at
            // alpha 128 becomes (25600 + 127) / 255 = 100. Alpha may be set to 255 only
            // afterwards.
            picture::CompositeOverBlack(px, px);
            px[3] = 255;
        }
    }
}

// The size is cleared too, so a caller that needs it must read Width and Height first.
HBITMAP Canvas::Release() {
    HBITMAP handle = handle_;
    handle_ = kNullBitmap;
    bits_ = nullptr;
    width_ = height_ = 0;
    return handle;
}

}  // namespace platform::picture
