// The objects behind GDI handles, and the registry that maps handles to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "dib_format.h"
#include "core/pixel_memory.h"
#include "platform/gdi.h"

namespace platform::gdi {

// A bitmap: a DIB section, or the 1 x 1 stock bitmap that new contexts hold.
struct BitmapObject {
    BitmapObject() = default;
    BitmapObject(const BitmapObject&) = delete;
    BitmapObject& operator=(const BitmapObject&) = delete;
    ~BitmapObject();

    DibLayout layout;
    core::PixelMemory memory;  // the pixels, layout.size bytes; owned
    BYTE* Bits() const { return memory.data; }
    BITMAPINFOHEADER header{};  // as the section was made; biHeight keeps its sign
    bool stock = false;

    // Guarded by the registry's lock: the context this bitmap is selected
    // into, 0 when it is free. The stock bitmap is never marked.
    std::uint32_t selected_into = 0;

    // The pixels as a read/write view in top-down coordinates.
    PixelView View() const;
};

struct DcObject {
    // Guarded by the registry's lock.
    std::shared_ptr<BitmapObject> bitmap;
    std::uint32_t bitmap_handle = 0;
    int stretch_mode = BLACKONWHITE;
};

// The one stock bitmap and its handle.
std::uint32_t StockBitmapHandle();

// Live objects by handle. Lookups hand out shared ownership, so a drawing
// call keeps its bitmaps alive even when another thread deletes them
// meanwhile. Handles come from one counter for both kinds, so a context
// handle is never a bitmap handle and neither is ever reused.
std::uint32_t RegisterBitmap(std::shared_ptr<BitmapObject> bitmap);
std::uint32_t RegisterDc(std::shared_ptr<DcObject> dc);
std::shared_ptr<BitmapObject> FindBitmap(std::uint32_t handle);

// What a drawing call needs of a context, read under the lock: its bitmap
// (null when the context holds only the stock bitmap) and stretch mode.
struct DcTarget {
    bool alive = false;
    std::shared_ptr<BitmapObject> bitmap;
    int stretch_mode = 0;
};
DcTarget FindDcTarget(std::uint32_t dc_handle);

// Operations that change selection state, each atomic under the lock.
// Returns the previous bitmap's handle, or 0.
std::uint32_t Select(std::uint32_t dc_handle, std::uint32_t bitmap_handle);
bool RemoveBitmap(std::uint32_t handle);
bool RemoveDc(std::uint32_t handle);
// Returns the previous mode, or 0 for a dead context.
int ExchangeStretchMode(std::uint32_t dc_handle, int mode);
int ReadStretchMode(std::uint32_t dc_handle);

}  // namespace platform::gdi
