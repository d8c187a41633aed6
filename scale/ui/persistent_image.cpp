/*
 * Keeps one bitmap selected in a memory device context, so that drawing calls and direct pixel
 * access share the same memory. Resize builds the pair from nothing, Release takes it down and
 * also cleans up after a half-finished Resize, and MakeOpaque fills in the fourth bytes.
 */
#include "persistent_image.h"

#include <algorithm>

namespace scale::ui {

using namespace platform;

PersistentImage::~PersistentImage() { Release(); }

bool PersistentImage::Resize(std::int32_t width, std::int32_t height) {
    Release();
    if (width <= 0 || height <= 0) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down, like a QImage
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    hDC_ = CreateCompatibleDC(kNullDC);
    if (hDC_ == kNullDC) return false;
    void* bits = nullptr;
    hBmp_ = CreateDIBSection(hDC_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (hBmp_ == kNullBitmap || bits == nullptr) {
        Release();
        return false;
    }
    hOldBmp_ = SelectObject(hDC_, hBmp_);
    bits_ = static_cast<std::uint8_t*>(bits);
    width_ = width;
    height_ = height;
    MakeOpaque();
    return true;
}

void PersistentImage::Release() {
    // The old bitmap goes back first, because GDI does not delete a bitmap still selected into a
    // device context. Each handle is tested, so a partly built or already released image may come
    // here.
    if (hDC_ != kNullDC && hOldBmp_ != kNullBitmap) SelectObject(hDC_, hOldBmp_);
    if (hBmp_ != kNullBitmap) DeleteObject(hBmp_);
    if (hDC_ != kNullDC) DeleteDC(hDC_);
    hDC_ = kNullDC;
    hBmp_ = kNullBitmap;
    hOldBmp_ = kNullBitmap;
    bits_ = nullptr;
    width_ = 0;
    height_ = 0;
}

void PersistentImage::MakeOpaque() { MakeOpaque(width_, height_); }

void PersistentImage::MakeOpaque(std::int32_t width, std::int32_t height) {
    if (bits_ == nullptr) return;
    width = std::clamp(width, 0, width_);
    height = std::clamp(height, 0, height_);
    for (std::int32_t y = 0; y < height; ++y) {
        // Widening y first keeps the row offset of a large image from overflowing.
        std::uint8_t* alpha = bits_ + std::int64_t{y} * BytesPerLine() + 3;
        for (std::int32_t x = 0; x < width; ++x, alpha += 4) *alpha = 0xFF;
    }
}

}  // namespace scale::ui
