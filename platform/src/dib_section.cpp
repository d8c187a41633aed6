// DIB sections: creation, the records GetObjectA fills, the colour table.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <malloc.h>

#include "gdi_objects.h"
#include "core/pixel_memory.h"

namespace platform {
namespace {

// The pixels come from the platform (`fill` says how), or from `lent` at
// `offset` when it is given.
HBITMAP MakeSection(const BITMAPINFO* pbmi, UINT usage, void** ppvBits, core::PixelFill fill,
                    const SectionBytes* lent = nullptr, DWORD offset = 0) {
    // Cleared before any check, so that the caller finds null here after every failing return.
    if (ppvBits != nullptr) *ppvBits = nullptr;
    const auto layout = gdi::ReadDibLayout(pbmi, usage);
    if (!layout) return kNullBitmap;
    const std::size_t size = static_cast<std::size_t>(layout->size);
    // Testing the offset first keeps the subtraction from going below zero. With 100 bytes lent
    // and offset 60, 40 are left, and a picture of 48 is refused.
    if (lent != nullptr &&
        (lent->data == nullptr || offset > lent->size || lent->size - offset < size)) {
        return kNullBitmap;
    }

    // With nothrow new, a failed allocation of the object becomes a null handle instead of an
    // exception.
    auto bitmap = std::shared_ptr<gdi::BitmapObject>(new (std::nothrow) gdi::BitmapObject);
    if (!bitmap) return kNullBitmap;
    bitmap->layout = *layout;
    if (lent != nullptr) {
        // The lent bytes are used in place, not copied, so they must stay valid as long as the
        // bitmap uses them.
        bitmap->memory = {lent->data + offset, size, size, true};
    } else {
        bitmap->memory = core::AcquirePixelMemory(size, fill);
    }
    if (bitmap->Bits() == nullptr) return kNullBitmap;

    BITMAPINFOHEADER& h = bitmap->header;
    h = pbmi->bmiHeader;
    // The kept header is cut to the plain 40 bytes even if a V4 or V5 one came in. Image size and
    // colour count are the computed ones: an 8-bit header with biClrUsed 0 is kept with 256. The
    // height keeps its sign.
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biSizeImage = static_cast<DWORD>(layout->size);
    h.biClrUsed = static_cast<DWORD>(layout->format.table_size);

    // Read before the move below, which may leave `bitmap` empty.
    void* bits = bitmap->Bits();
    const std::uint32_t handle = gdi::RegisterBitmap(std::move(bitmap));
    if (handle == 0) return kNullBitmap;
    if (ppvBits != nullptr) *ppvBits = bits;
    return HBITMAP{handle};
}

}  // namespace

HBITMAP CreateDIBSection(HDC /*hdc*/, const BITMAPINFO* pbmi, UINT usage,
                         void** ppvBits, const SectionBytes* hSection, DWORD offset) {
    // The device context is not needed even for DIB_PAL_COLORS, as the indices are looked up in
    // the fixed system palette.
    return MakeSection(pbmi, usage, ppvBits, core::PixelFill::kZeroed, hSection, offset);
}

HBITMAP CreateDIBSectionToOverwrite(HDC /*hdc*/, const BITMAPINFO* pbmi, UINT usage,
                                    void** ppvBits) {
    // Unlike above, the caller must not count on pixels that start as 0.
    return MakeSection(pbmi, usage, ppvBits, core::PixelFill::kOverwritten);
}

void ReleaseSpareSectionMemory() {
    core::DropKeptPixelMemory();
    // Trimming comes second, so that heap memory freed by the drop can go back to the system too.
    malloc_trim(0);
}

int GetObjectA(HGDIOBJ h, int cbBuffer, void* lpvObject) {
    if (lpvObject == nullptr || cbBuffer < int(sizeof(BITMAP))) return 0;
    const auto bitmap = gdi::FindBitmap(static_cast<std::uint32_t>(h));
    if (!bitmap) return 0;
    const gdi::DibLayout& layout = bitmap->layout;

    DIBSECTION record{};
    record.dsBm.bmType = 0;
    record.dsBm.bmWidth = layout.width;
    record.dsBm.bmHeight = layout.height;
    record.dsBm.bmWidthBytes = static_cast<LONG>(layout.stride);
    record.dsBm.bmPlanes = 1;
    record.dsBm.bmBitsPixel = static_cast<WORD>(layout.format.bits);
    // The stock bitmap is a device bitmap: no memory to paint from, and no
    // DIBSECTION record.
    record.dsBm.bmBits = bitmap->stock ? nullptr : bitmap->Bits();
    // A buffer too small for a DIBSECTION still gets the BITMAP part; the returned size tells the
    // caller which record was written.
    if (bitmap->stock || cbBuffer < int(sizeof(DIBSECTION))) {
        std::memcpy(lpvObject, &record.dsBm, sizeof(BITMAP));
        return sizeof(BITMAP);
    }
    record.dsBmih = bitmap->header;
    if (layout.format.bits == 16 || layout.format.bits == 32) {
        // Masks are reported under BI_RGB too: a plain 16-bit section gives 0x7C00, 0x03E0 and
        // 0x001F. Other depths leave them 0.
        for (int c = 0; c < 3; ++c) record.dsBitfields[c] = layout.format.channels[c].mask;
    }
    std::memcpy(lpvObject, &record, sizeof(DIBSECTION));
    return sizeof(DIBSECTION);
}

UINT GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq) {
    const gdi::DcTarget target = gdi::FindDcTarget(static_cast<std::uint32_t>(hdc));
    if (!target.bitmap || prgbq == nullptr) return 0;
    const gdi::PixelFormat& format = target.bitmap->layout.format;
    if (!format.Indexed()) return 0;
    // The table always has 2^bits entries; those past the ones given are black.
    const UINT entries = 1u << format.bits;
    if (iStart >= entries) return 0;
    // Cuts the request at the table's end: at 4 bits, start 10 and count 20 copy 16 - 10 = 6
    // entries. The check above keeps this unsigned difference from wrapping.
    const UINT count = std::min(cEntries, entries - iStart);
    std::memcpy(prgbq, &format.table[iStart], count * sizeof(RGBQUAD));
    return count;
}

}  // namespace platform
