// The off-screen image of a picture box: a top-down 32-bit DIB section
// selected into a memory device context of the platform layer. The picture
// box keeps one the size of a strip of its visible area: each repaint draws
// the exposed part of the shown picture into it, piece by piece, and paints
// from its pixel memory.
#pragma once

#include <cstdint>

#include "platform/gdi.h"

namespace scale::ui {

class PersistentImage {
public:
    PersistentImage() = default;
    ~PersistentImage();
    PersistentImage(const PersistentImage&) = delete;
    PersistentImage& operator=(const PersistentImage&) = delete;

    // Replaces the image by a new one of width x height pixels, all black.
    // False, and no image, when the section cannot be had.
    bool Resize(std::int32_t width, std::int32_t height);
    void Release();

    platform::HDC hDC() const { return hDC_; }
    // First byte of the top row; nullptr when there is no image.
    const std::uint8_t* Bits() const { return bits_; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    std::int32_t BytesPerLine() const { return width_ * 4; }

    // Sets the fourth byte of every pixel to 0xFF, as Qt's RGB32 format
    // expects, after drawing has left it at whatever the copy wrote.
    void MakeOpaque();
    // The same for the top-left width x height pixels only.
    void MakeOpaque(std::int32_t width, std::int32_t height);

private:
    platform::HDC hDC_{};
    platform::HBITMAP hBmp_{};
    platform::HBITMAP hOldBmp_{};
    std::uint8_t* bits_ = nullptr;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

}  // namespace scale::ui
