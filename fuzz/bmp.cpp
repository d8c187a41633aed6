// LoadBitmapFromMemory on arbitrary bytes: it must refuse or return a
// bitmap whose every pixel byte can be read, and never read outside the input.
#include <cstddef>
#include <cstdint>

#include "platform/bitmap_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform;
    const HBITMAP bitmap = LoadBitmapFromMemory(data, size);
    if (bitmap == kNullBitmap) return 0;
    BITMAP bm{};
    if (GetObjectA(bitmap, sizeof bm, &bm) == static_cast<int>(sizeof bm) && bm.bmBits != nullptr) {
        // Summing makes the sanitizers look at every byte of the section.
        const auto* bits = static_cast<const volatile std::uint8_t*>(bm.bmBits);
        const std::size_t bytes = static_cast<std::size_t>(bm.bmWidthBytes) * static_cast<std::size_t>(bm.bmHeight);
        unsigned sum = 0;
        for (std::size_t i = 0; i < bytes; ++i) sum += bits[i];
        (void)sum;
    }
    DeleteObject(bitmap);
    return 0;
}
