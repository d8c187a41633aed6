// Handles to objects. One lock guards the maps and every object's selection
// state; pixel memory is never touched under it. Lookups, which every draw
// makes, only read and share it; creating, selecting and deleting take it
// alone.
#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "gdi_objects.h"

namespace platform::gdi {

// Runs when the last shared owner lets go, which may be a drawing call that outlived the handle's
// removal.
BitmapObject::~BitmapObject() { core::ReleasePixelMemory(memory); }

PixelView BitmapObject::View() const {
    return MakeView(Bits(), layout, 0, layout.height);
}

namespace {

struct Registry {
    std::shared_mutex lock;
    std::uint32_t last_handle = 0;  // handles run 1, 2, ... and are never reused
    std::unordered_map<std::uint32_t, std::shared_ptr<BitmapObject>> bitmaps;
    std::unordered_map<std::uint32_t, std::shared_ptr<DcObject>> dcs;
    std::uint32_t stock_handle = 0;

    // Runs inside the first call of TheRegistry, before another thread can see the object, so it
    // takes handle 1 without the lock.
    Registry() {
        // The stock bitmap of new contexts: 1 x 1, monochrome.
        auto stock = std::make_shared<BitmapObject>();
        stock->stock = true;
        stock->layout.width = 1;
        stock->layout.height = 1;
        stock->layout.stride = 4;
        stock->layout.size = 4;
        stock->layout.format.bits = 1;
        stock->layout.format.table_size = 2;
        stock->layout.format.table[1] = {255, 255, 255, 0};
        stock->memory = core::AcquirePixelMemory(4);
        stock->header.biSize = sizeof(BITMAPINFOHEADER);
        stock->header.biWidth = 1;
        stock->header.biHeight = 1;
        stock->header.biPlanes = 1;
        stock->header.biBitCount = 1;
        stock_handle = NextHandle();
        bitmaps.emplace(stock_handle, std::move(stock));
    }

    // 0 once the 32-bit space is spent: creation then fails.
    std::uint32_t NextHandle() {
        // Stopping here keeps the counter from wrapping to 0, which callers read as failure, and
        // then to handles already given out. After construction the caller must hold the lock
        // alone.
        if (last_handle == UINT32_MAX) return 0;
        return ++last_handle;
    }
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

// Needs no lock: stock_handle is written only while the registry is built.
std::uint32_t StockBitmapHandle() { return TheRegistry().stock_handle; }

std::uint32_t RegisterBitmap(std::shared_ptr<BitmapObject> bitmap) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    const std::uint32_t handle = r.NextHandle();
    // With no handle left the bitmap is not stored, and it dies with its last outside owner.
    if (handle != 0) r.bitmaps.emplace(handle, std::move(bitmap));
    return handle;
}

std::uint32_t RegisterDc(std::shared_ptr<DcObject> dc) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    const std::uint32_t handle = r.NextHandle();
    if (handle == 0) return 0;
    // A context starts on the stock bitmap, so its bitmap pointer is never null and the functions
    // below use it unchecked. The lookup finds its entry because RemoveBitmap leaves the stock
    // bitmap in place.
    dc->bitmap = r.bitmaps.at(r.stock_handle);
    dc->bitmap_handle = r.stock_handle;
    r.dcs.emplace(handle, std::move(dc));
    return handle;
}

std::shared_ptr<BitmapObject> FindBitmap(std::uint32_t handle) {
    Registry& r = TheRegistry();
    std::shared_lock guard(r.lock);
    const auto it = r.bitmaps.find(handle);
    return it == r.bitmaps.end() ? nullptr : it->second;
}

DcTarget FindDcTarget(std::uint32_t dc_handle) {
    Registry& r = TheRegistry();
    std::shared_lock guard(r.lock);
    DcTarget target;
    const auto it = r.dcs.find(dc_handle);
    if (it == r.dcs.end()) return target;
    target.alive = true;
    // A context on the stock bitmap is alive but hands out no bitmap: drawing calls refuse it,
    // while GetDIBits, which looks only at alive, accepts it.
    if (!it->second->bitmap->stock) target.bitmap = it->second->bitmap;
    target.stretch_mode = it->second->stretch_mode;
    return target;
}

std::uint32_t Select(std::uint32_t dc_handle, std::uint32_t bitmap_handle) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    const auto dc_it = r.dcs.find(dc_handle);
    const auto bitmap_it = r.bitmaps.find(bitmap_handle);
    if (dc_it == r.dcs.end() || bitmap_it == r.bitmaps.end()) return 0;
    DcObject& dc = *dc_it->second;
    BitmapObject& bitmap = *bitmap_it->second;
    // A bitmap sits in one context at a time. Selecting it again into the same context passes and
    // returns its own handle.
    if (!bitmap.stock && bitmap.selected_into != 0 &&
        bitmap.selected_into != dc_handle)
        return 0;
    const std::uint32_t previous = dc.bitmap_handle;
    // Clear the old mark before setting the new one. When both are the same bitmap, the reverse
    // order would leave it selected but marked free, and RemoveBitmap would then erase it.
    dc.bitmap->selected_into = 0;
    if (!bitmap.stock) bitmap.selected_into = dc_handle;
    dc.bitmap = bitmap_it->second;
    dc.bitmap_handle = bitmap_handle;
    return previous;
}

bool RemoveBitmap(std::uint32_t handle) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    const auto it = r.bitmaps.find(handle);
    if (it == r.bitmaps.end()) return false;
    // Success without erasing: RegisterDc needs the stock entry for every new context.
    if (it->second->stock) return true;
    if (it->second->selected_into != 0) return false;
    r.bitmaps.erase(it);
    return true;
}

bool RemoveDc(std::uint32_t handle) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    const auto it = r.dcs.find(handle);
    if (it == r.dcs.end()) return false;
    // Free the bitmap before the context goes. Afterwards no call could clear the mark, and
    // RemoveBitmap would refuse the bitmap for good.
    it->second->bitmap->selected_into = 0;
    r.dcs.erase(it);
    return true;
}

int ExchangeStretchMode(std::uint32_t dc_handle, int mode) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    const auto it = r.dcs.find(dc_handle);
    if (it == r.dcs.end()) return 0;
    const int previous = it->second->stretch_mode;
    it->second->stretch_mode = mode;
    return previous;
}

int ReadStretchMode(std::uint32_t dc_handle) {
    Registry& r = TheRegistry();
    std::shared_lock guard(r.lock);
    const auto it = r.dcs.find(dc_handle);
    return it == r.dcs.end() ? 0 : it->second->stretch_mode;
}

}  // namespace platform::gdi
