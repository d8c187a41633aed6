// Memory device contexts and the selection of bitmaps into them.
#include <memory>
#include <new>

#include "gdi_objects.h"

namespace platform {

namespace {
std::uint32_t Id(HDC h) { return static_cast<std::uint32_t>(h); }
std::uint32_t Id(HBITMAP h) { return static_cast<std::uint32_t>(h); }
}  // namespace

HDC CreateCompatibleDC(HDC /*reference*/) {
    // A failed allocation of the context gives kNullDC, not an exception.
    auto dc = std::shared_ptr<gdi::DcObject>(new (std::nothrow) gdi::DcObject);
    if (!dc) return kNullDC;
    return HDC{gdi::RegisterDc(std::move(dc))};
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    return HGDIOBJ{gdi::Select(Id(hdc), Id(h))};
}

// Deleting the stock bitmap reports TRUE but leaves it registered; a bitmap still selected into a
// context gives FALSE.
BOOL DeleteObject(HGDIOBJ h) { return gdi::RemoveBitmap(Id(h)) ? TRUE : FALSE; }

BOOL DeleteDC(HDC hdc) { return gdi::RemoveDc(Id(hdc)) ? TRUE : FALSE; }

int SetStretchBltMode(HDC hdc, int mode) {
    // A mode outside the range changes nothing and returns 0, the same answer ExchangeStretchMode
    // gives for a dead context.
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    return gdi::ExchangeStretchMode(Id(hdc), mode);
}

int GetStretchBltMode(HDC hdc) { return gdi::ReadStretchMode(Id(hdc)); }

}  // namespace platform
