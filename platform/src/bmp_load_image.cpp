// LoadImageA: a BMP file into a new 24-bit, bottom-up DIB section.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <vector>

#include "bmp_decode.h"
#include "platform/bitmap_file.h"

namespace platform {
namespace {

// The largest picture the decoder accepts is 2^28 pixels of 4 bytes; a
// file needs no more than that plus its headers and table to describe it,
// so bytes past this are never looked at.
constexpr std::size_t kMaxFileBytes = (std::size_t{1} << 30) + (std::size_t{1} << 20);

bool ReadFilePrefix(const std::string& path, std::vector<std::uint8_t>& bytes) {
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    struct stat info {};
    if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(info.st_size), kMaxFileBytes);
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    bytes.resize(std::fread(bytes.data(), 1, size, file.get()));
    return true;
}

}  // namespace

HBITMAP LoadBitmapFromMemory(const std::uint8_t* data, std::size_t size) {
    bmp::BmpImage image;
    if (bmp::DecodeBmpFile(data, size, image) != bmp::BmpError::None) return kNullBitmap;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = image.height;  // positive: bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(kNullDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == kNullBitmap) return kNullBitmap;
    if (bits == nullptr) {
        DeleteObject(bitmap);
        return kNullBitmap;
    }

    // The decoded rows run top first; the section's first row is the bottom one.
    const std::size_t width = static_cast<std::size_t>(image.width);
    const std::size_t stride = (width * 3 + 3) / 4 * 4;
    auto* section = static_cast<std::uint8_t*>(bits);
    for (std::int32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.pixels.data() + image.Offset(0, y);
        std::uint8_t* dst = section + static_cast<std::size_t>(image.height - 1 - y) * stride;
        for (std::size_t x = 0; x < width; ++x) {
            dst[3 * x] = src[4 * x];
            dst[3 * x + 1] = src[4 * x + 1];
            dst[3 * x + 2] = src[4 * x + 2];
        }
    }
    return bitmap;
}

HBITMAP LoadImageA(void* /*hInst*/, const std::string& name, UINT type, int cx, int cy,
                   UINT fuLoad) {
    if (type != IMAGE_BITMAP || (fuLoad & LR_LOADFROMFILE) == 0 || cx != 0 || cy != 0)
        return kNullBitmap;
    std::vector<std::uint8_t> bytes;
    if (!ReadFilePrefix(name, bytes)) return kNullBitmap;
    return LoadBitmapFromMemory(bytes.data(), bytes.size());
}

}  // namespace platform
