// Small helpers for the bitmap and drawing tests: sections in contexts, and
// pixel access in top-down picture coordinates.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/gdi.h"

namespace platform::testing_support {

// A bitmap-information block with room for masks or a full colour table.
struct InfoBlock {
    BITMAPINFOHEADER header{};
    RGBQUAD colors[256]{};
    BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

inline InfoBlock Header(LONG width, LONG height, WORD bits, DWORD compression = BI_RGB) {
    InfoBlock info;
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = bits;
    info.header.biCompression = compression;
    return info;
}

// A DIB section selected into a context of its own; released on destruction.
class Section {
public:
    explicit Section(InfoBlock info, UINT usage = DIB_RGB_COLORS) : info_(info) {
        dc_ = CreateCompatibleDC(kNullDC);
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, info_.get(), usage, &bits, nullptr, 0);
        bits_ = static_cast<BYTE*>(bits);
        stock_ = SelectObject(dc_, bitmap_);
        height_ = info.header.biHeight < 0 ? -info.header.biHeight : info.header.biHeight;
        stride_ = (info.header.biWidth * info.header.biBitCount + 31) / 32 * 4;
    }
    Section(LONG width, LONG height, WORD bits) : Section(Header(width, height, bits)) {}
    ~Section() {
        SelectObject(dc_, stock_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

    bool ok() const { return bitmap_ != kNullBitmap && bits_ != nullptr; }
    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    BYTE* bits() const { return bits_; }
    int width() const { return info_.header.biWidth; }
    int height() const { return height_; }
    int stride() const { return stride_; }
    int size() const { return stride_ * height_; }
    // Top-down row y (0 = top line of the picture).
    BYTE* Row(int y) const {
        const bool top_down = info_.header.biHeight < 0;
        return bits_ + std::int64_t(top_down ? y : height_ - 1 - y) * stride_;
    }
    // 24-bit pixel access.
    BYTE* Pixel(int x, int y) const { return Row(y) + 3 * x; }

private:
    InfoBlock info_;
    HDC dc_{};
    HBITMAP bitmap_{};
    HBITMAP stock_{};
    BYTE* bits_ = nullptr;
    int height_ = 0;
    int stride_ = 0;
};

}  // namespace platform::testing_support
