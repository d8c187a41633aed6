// libFuzzer target for the picture decoder: any bytes in, a picture or an
// error out, and every byte of a decoded picture's pixels read back.

#include <cstddef>
#include <cstdint>

#include "platform/gdi.h"
#include "platform/picture.h"

namespace {

// Tighter than the platform's limits, so that a few bytes claiming a huge
// (but allowed) picture cost milliseconds, not seconds, per input; the size
// checks themselves are the same code either way.
constexpr platform::DecodeLimits kFuzzLimits{4096, std::int64_t{1} << 22};

volatile std::uint32_t g_sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform;
    DecodeResult result = LoadPictureFromMemory(data, size, kFuzzLimits);
    if (result.error != DecodeError::None) {
        if (result.picture != nullptr) __builtin_trap();  // an error must come without a picture
        return 0;
    }
    const Picture& picture = *result.picture;
    if (picture.Width() <= 0 || picture.Height() <= 0) __builtin_trap();

    if (picture.Handle() != kNullBitmap) {
        DIBSECTION ds{};
        if (GetObjectA(picture.Handle(), sizeof ds, &ds) != static_cast<int>(sizeof ds)) __builtin_trap();
        if (ds.dsBm.bmWidth != picture.Width() || ds.dsBm.bmHeight != picture.Height()) __builtin_trap();
        const auto* bits = static_cast<const std::uint8_t*>(ds.dsBm.bmBits);
        std::uint32_t sum = 0;
        const std::size_t bytes = static_cast<std::size_t>(ds.dsBm.bmWidthBytes) * static_cast<std::size_t>(ds.dsBm.bmHeight);
        for (std::size_t i = 0; i < bytes; ++i) sum += bits[i];
        g_sink = sum;
    }

    // Drawing, including a metafile's playing, into a small target at an
    // offset that clips.
    HDC dc = CreateCompatibleDC(kNullDC);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 7;
    info.bmiHeader.biHeight = 5;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* target_bits = nullptr;
    HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &target_bits, nullptr, 0);
    SelectObject(dc, target);
    picture.Render(dc, -3, 2);
    DeleteDC(dc);
    DeleteObject(target);
    return 0;
}
