/*
 * Owns a device context, the DIB section selected into it and the bitmap it displaced, as one
 * unit. Make acquires them in that order and Release undoes it, also after a Make that failed
 * halfway.
 */
#include "top_down_image.h"

#include <utility>

namespace sorvel {

using namespace platform;

bool TopDownImage::Make(int width, int height) {
    Release();
    if (width <= 0 || height <= 0) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down, as the screen shows it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    hDC_ = CreateCompatibleDC(kNullDC);
    void* bits = nullptr;
    if (hDC_ != kNullDC)
        bitmap_ = CreateDIBSection(hDC_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap_ == kNullBitmap || bits == nullptr) {
        Release();
        return false;
    }
    // The displaced bitmap is kept for Release; until here stock_ is null, so a failed Make skips
    // reselecting.
    stock_ = SelectObject(hDC_, bitmap_);
    bits_ = static_cast<std::uint8_t*>(bits);  // handed out zeroed: black
    width_ = width;
    height_ = height;
    return true;
}

// All six fields move together, so each handle is still released exactly once.
void TopDownImage::Swap(TopDownImage& other) noexcept {
    std::swap(hDC_, other.hDC_);
    std::swap(bitmap_, other.bitmap_);
    std::swap(stock_, other.stock_);
    std::swap(bits_, other.bits_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
}

void TopDownImage::Release() {
    // A bitmap cannot be deleted properly while selected, so the displaced one goes back first.
    // Clearing the fields afterwards makes a second call harmless.
    if (hDC_ != kNullDC && stock_ != kNullBitmap) SelectObject(hDC_, stock_);
    if (bitmap_ != kNullBitmap) DeleteObject(bitmap_);
    if (hDC_ != kNullDC) DeleteDC(hDC_);
    hDC_ = kNullDC;
    bitmap_ = kNullBitmap;
    stock_ = kNullBitmap;
    bits_ = nullptr;
    width_ = 0;
    height_ = 0;
}

}  // namespace sorvel
