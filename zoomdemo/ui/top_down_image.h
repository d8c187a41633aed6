// A top-down 32-bit DIB section selected into a memory device context of
// its own: what the picture box draws into and paints from.
#pragma once

#include <cstdint>

#include "platform/gdi.h"

namespace sorvel {

class TopDownImage {
public:
    TopDownImage() = default;
    ~TopDownImage() { Release(); }
    TopDownImage(const TopDownImage&) = delete;
    TopDownImage& operator=(const TopDownImage&) = delete;

    // A new black image of width x height pixels in place of the old one;
    // false, and no image, when it cannot be had.
    bool Make(int width, int height);
    void Release();
    void Swap(TopDownImage& other) noexcept;

    platform::HDC hDC() const { return hDC_; }
    platform::HBITMAP Bitmap() const { return bitmap_; }
    std::uint8_t* Bits() const { return bits_; }  // the top row; null without an image
    int Width() const { return width_; }
    int Height() const { return height_; }
    std::int64_t BytesPerLine() const { return std::int64_t{width_} * 4; }

private:
    platform::HDC hDC_ = platform::kNullDC;
    platform::HBITMAP bitmap_ = platform::kNullBitmap;
    platform::HBITMAP stock_ = platform::kNullBitmap;
    std::uint8_t* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace sorvel
