// LoadImageA: a BMP file into a new 24-bit, bottom-up DIB section.
#include <algorithm>
#include <vector>

#include "bmp_decode.h"
#include "input_file.h"
#include "platform/bitmap_file.h"

namespace platform {
namespace {

// The largest picture the decoder accepts is 2^28 pixels of 4 bytes; a
// file needs no more than that plus its headers and table to describe it,
// so bytes past this are never looked at.
constexpr std::size_t kMaxFileBytes = (std::size_t{1} << 30) + (std::size_t{1} << 20);

// The headers first, and the rest only as far as they say the pixels go:
// a file that is no BMP costs a few bytes.
bool ReadBmpFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    InputFile file;
    if (file.Open(path) != InputFile::Opened::Ok) return false;
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), kMaxFileBytes));
    if (file.Append(0, std::min(size, bmp::kBmpHeadBytes), bytes) != InputFile::Read::Ok) return false;
    bmp::BmpExtent extent;
    if (bmp::MeasureBmpFile(bytes.data(), bytes.size(), size, extent) != bmp::BmpError::None) return false;
    return extent.bytes <= bytes.size() ||
           file.Append(bytes.size(), extent.bytes - bytes.size(), bytes) == InputFile::Read::Ok;
}

}  // namespace

bool LoadBitmapIntoFromMemory(const std::uint8_t* data, std::size_t size, const Rows24Source& rows) {
    const auto bottom_up = [&rows](std::int32_t width, std::int32_t height) {
        const Rows24 given = rows(width, height);
        if (given.bits == nullptr) return bmp::PixelRows{};
        return bmp::PixelRows{given.bits + (height - 1) * given.stride, -given.stride, 3};
    };
    return bmp::DecodeBmpFileInto(data, size, bottom_up) == bmp::BmpError::None;
}

bool LoadBitmapInto(const std::string& name, const Rows24Source& rows) {
    std::vector<std::uint8_t> bytes;
    if (!ReadBmpFile(name, bytes)) return false;
    return LoadBitmapIntoFromMemory(bytes.data(), bytes.size(), rows);
}

HBITMAP LoadBitmapFromMemory(const std::uint8_t* data, std::size_t size) {
    HBITMAP bitmap = kNullBitmap;
    const auto section = [&bitmap](std::int32_t width, std::int32_t height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;  // positive: bottom-up
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap = CreateDIBSection(kNullDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap == kNullBitmap || bits == nullptr) return Rows24{};
        return Rows24{static_cast<std::uint8_t*>(bits), (std::ptrdiff_t{width} * 3 + 3) / 4 * 4};
    };
    if (!LoadBitmapIntoFromMemory(data, size, section)) {
        if (bitmap != kNullBitmap) DeleteObject(bitmap);
        return kNullBitmap;
    }
    return bitmap;
}

HBITMAP LoadImageA(void* /*hInst*/, const std::string& name, UINT type, int cx, int cy,
                   UINT fuLoad) {
    if (type != IMAGE_BITMAP || (fuLoad & LR_LOADFROMFILE) == 0 || cx != 0 || cy != 0)
        return kNullBitmap;
    std::vector<std::uint8_t> bytes;
    if (!ReadBmpFile(name, bytes)) return kNullBitmap;
    return LoadBitmapFromMemory(bytes.data(), bytes.size());
}

}  // namespace platform
