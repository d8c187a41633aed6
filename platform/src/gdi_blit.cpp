// The drawing calls: stretching between contexts, drawing caller-owned bits
// into a context, and reading a bitmap's pixels back out.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "area_average/area_average.h"
#include "dib_pixels.h"
#include "gdi_objects.h"

namespace platform {

namespace {

using gdi::PixelView;

std::uint32_t Id(HDC h) { return static_cast<std::uint32_t>(h); }

bool KnownRop(DWORD rop) { return rop == SRCCOPY || rop == BLACKNESS || rop == WHITENESS; }

area_average::Sampling SamplingOf(int stretch_mode) {
    return stretch_mode == HALFTONE ? area_average::Sampling::Area
                                    : area_average::Sampling::Nearest;
}

// Fills the clipped rectangle with black or white in the view's format.
void FillRect(const PixelView& dst, std::int64_t x, std::int64_t y, std::int64_t w,
              std::int64_t h, BYTE value) {
    const std::int64_t x0 = std::max<std::int64_t>(x, 0);
    const std::int64_t x1 = std::min<std::int64_t>(x + w, dst.width);
    const std::int64_t y0 = std::max<std::int64_t>(y, std::max(dst.row_begin, 0));
    const std::int64_t y1 = std::min<std::int64_t>(y + h, std::min(dst.row_end, dst.height));
    if (x0 >= x1 || y0 >= y1) return;
    const int n = static_cast<int>(x1 - x0);
    const std::vector<BYTE> colour(std::size_t(n) * 3, value);
    const gdi::RowEncoder encoder(*dst.format);
    for (std::int64_t row = y0; row < y1; ++row)
        encoder.Encode(colour.data(), n, dst.Row(static_cast<int>(row)), static_cast<int>(x0));
}

// The bitmaps' formats other than 24 bits, as the area average reads and
// writes them.
class DibRowReader final : public area_average::RowReader {
public:
    explicit DibRowReader(const gdi::PixelFormat& format) : decoder_(format) {}
    void Read(const std::uint8_t* row, int x, int count, std::uint8_t* bgr) const override {
        decoder_.Decode(row, x, count, bgr);
    }

private:
    gdi::RowDecoder decoder_;
};

class DibRowWriter final : public area_average::RowWriter {
public:
    explicit DibRowWriter(const gdi::PixelFormat& format) : encoder_(format) {}
    void Write(const std::uint8_t* bgr, int count, std::uint8_t* row, int x) const override {
        encoder_.Encode(bgr, count, row, x);
    }

private:
    gdi::RowEncoder encoder_;
};

// The rows of a view's band as a core view: 24-bit rows as they are, others
// as bytes that only a reader or writer takes apart.
core::View BandRows(const PixelView& view) {
    if (view.row_begin >= view.row_end) return {};
    return {view.Row(view.row_begin), view.width, view.row_end - view.row_begin, view.step,
            core::PixelFormat::Bgr24};
}

// Draws the source rectangle onto the destination one by the area average;
// false only when the rectangles are too large to average exactly.
bool Draw(area_average::Sampling sampling, const PixelView& dst, std::int64_t dx,
          std::int64_t dy, std::int64_t dw, std::int64_t dh, const PixelView& src,
          std::int64_t sx, std::int64_t sy, std::int64_t sw, std::int64_t sh) {
    std::optional<DibRowReader> reader;
    std::optional<DibRowWriter> writer;
    if (src.format->bits != 24) reader.emplace(*src.format);
    if (dst.format->bits != 24) writer.emplace(*dst.format);
    const area_average::Source from{BandRows(src), src.row_begin, src.height,
                                    reader ? &*reader : nullptr};
    const area_average::Destination to{BandRows(dst), dst.row_begin, dst.height,
                                       writer ? &*writer : nullptr};
    return area_average::Stretch(sampling, to, {dx, dy, dw, dh}, from, {sx, sy, sw, sh});
}

}  // namespace

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc,
                int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop) {
    if (!KnownRop(rop) || wDest <= 0 || hDest <= 0) return FALSE;
    const gdi::DcTarget dst = gdi::FindDcTarget(Id(hdcDest));
    if (!dst.bitmap) return FALSE;
    if (rop != SRCCOPY) {
        // The source takes no part; it may be null.
        FillRect(dst.bitmap->View(), xDest, yDest, wDest, hDest, rop == WHITENESS ? 255 : 0);
        return TRUE;
    }
    if (wSrc <= 0 || hSrc <= 0) return FALSE;
    const gdi::DcTarget src = gdi::FindDcTarget(Id(hdcSrc));
    if (!src.bitmap) return FALSE;
    return Draw(SamplingOf(dst.stretch_mode), dst.bitmap->View(), xDest, yDest, wDest, hDest,
                src.bitmap->View(), xSrc, ySrc, wSrc, hSrc)
               ? TRUE
               : FALSE;
}

// (xSrc, ySrc) is the lower-left corner of the piece in a bottom-up picture
// and its upper-left corner in a top-down one; either way the piece lands
// upright with its top-left corner at (xDest, yDest).
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                      UINT uStartScan, UINT cLines, const void* lpvBits,
                      const BITMAPINFO* lpbmi, UINT fuColorUse) {
    if (lpvBits == nullptr) return 0;
    const gdi::DcTarget dst = gdi::FindDcTarget(Id(hdc));
    if (!dst.bitmap) return 0;
    const auto layout = gdi::ReadDibLayout(lpbmi, fuColorUse);
    if (!layout || uStartScan >= UINT(layout->height)) return 0;
    const int lines = static_cast<int>(std::min<UINT>(cLines, layout->height - uStartScan));
    if (lines == 0) return 0;
    if (w == 0 || h == 0 || w > INT32_MAX || h > INT32_MAX) return lines;

    const PixelView src = gdi::MakeView(const_cast<BYTE*>(static_cast<const BYTE*>(lpvBits)),
                                        *layout, static_cast<int>(uStartScan), lines);
    const std::int64_t top = layout->top_down ? std::int64_t{ySrc}
                                              : std::int64_t{layout->height} - ySrc - h;
    // Unscaled: every destination pixel takes exactly one source pixel.
    Draw(area_average::Sampling::Area, dst.bitmap->View(), xDest, yDest, w, h, src, xSrc, top, w,
         h);
    return lines;
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc,
                  int ySrc, int SrcWidth, int SrcHeight, const void* lpBits,
                  const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop) {
    if (!KnownRop(rop) || DestWidth <= 0 || DestHeight <= 0 || SrcWidth <= 0 ||
        SrcHeight <= 0)
        return 0;
    const gdi::DcTarget dst = gdi::FindDcTarget(Id(hdc));
    if (!dst.bitmap) return 0;
    const auto layout = gdi::ReadDibLayout(lpbmi, iUsage);
    if (!layout) return 0;
    if (rop != SRCCOPY) {
        FillRect(dst.bitmap->View(), xDest, yDest, DestWidth, DestHeight,
                 rop == WHITENESS ? 255 : 0);
        return SrcHeight;
    }
    if (lpBits == nullptr) return 0;
    const PixelView src = gdi::MakeView(const_cast<BYTE*>(static_cast<const BYTE*>(lpBits)),
                                        *layout, 0, layout->height);
    const std::int64_t top = layout->top_down ? std::int64_t{ySrc}
                                              : std::int64_t{layout->height} - ySrc - SrcHeight;
    if (!Draw(SamplingOf(dst.stretch_mode), dst.bitmap->View(), xDest, yDest, DestWidth,
              DestHeight, src, xSrc, top, SrcWidth, SrcHeight))
        return 0;
    return SrcHeight;
}

int GetDIBits(HDC hdc, HBITMAP hbm, UINT uStartScan, UINT cLines, void* lpvBits,
              BITMAPINFO* lpbmi, UINT usage) {
    if (lpbmi == nullptr || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) return 0;
    if (!gdi::FindDcTarget(Id(hdc)).alive) return 0;
    const auto bitmap = gdi::FindBitmap(static_cast<std::uint32_t>(hbm));
    if (!bitmap) return 0;
    const gdi::DibLayout& layout = bitmap->layout;
    BITMAPINFOHEADER& want = lpbmi->bmiHeader;
    if (want.biSize < sizeof(BITMAPINFOHEADER)) return 0;

    if (lpvBits == nullptr) {
        // Describe the bitmap: at the depth asked for, or at its own.
        if (want.biBitCount != 24 && want.biBitCount != 32) {
            want.biBitCount = static_cast<WORD>(layout.format.bits);
            want.biCompression = bitmap->header.biCompression;
        }
        want.biWidth = layout.width;
        want.biHeight = layout.height;
        want.biPlanes = 1;
        want.biSizeImage =
            static_cast<DWORD>(gdi::DibStride(layout.width, want.biBitCount) * layout.height);
        return layout.height;
    }

    if ((want.biBitCount != 24 && want.biBitCount != 32) || want.biCompression != BI_RGB ||
        want.biWidth != layout.width || want.biHeight == 0 || want.biHeight == INT32_MIN)
        return 0;
    if (uStartScan >= UINT(layout.height)) return 0;
    const int lines = static_cast<int>(std::min<UINT>(cLines, layout.height - uStartScan));
    const bool top_first = want.biHeight < 0;
    const int out_bytes = want.biBitCount / 8;
    const std::int64_t out_stride = gdi::DibStride(layout.width, want.biBitCount);

    const PixelView view = bitmap->View();
    const gdi::RowDecoder decoder(layout.format);
    std::vector<BYTE> bgr(std::size_t(layout.width) * 3);
    auto* out = static_cast<BYTE*>(lpvBits);
    for (int line = 0; line < lines; ++line) {
        // Scan lines count in the output's order: from the bottom for a
        // positive height, from the top for a negative one.
        const int scan = static_cast<int>(uStartScan) + line;
        const int y = top_first ? scan : layout.height - 1 - scan;
        decoder.Decode(view.Row(y), 0, layout.width, bgr.data());
        BYTE* row = out + line * out_stride;
        std::memset(row, 0, std::size_t(out_stride));
        for (int x = 0; x < layout.width; ++x)
            std::memcpy(row + std::int64_t{x} * out_bytes, &bgr[3 * std::size_t(x)], 3);
    }
    return lines;
}

}  // namespace platform
