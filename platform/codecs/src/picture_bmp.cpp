// BMP files and the DIBs inside icons, through the BMP decoder.

#include <cstring>

#include "bmp_decode.h"
#include "picture_bmp.h"
#include "picture_formats.h"

namespace platform::picture {

// An error without a case of its own becomes Corrupt, while the detail still carries the BMP
// decoder's own words. None gives the default status, which is success.
ReadStatus BmpFailure(bmp::BmpError e) {
    ReadStatus status;
    switch (e) {
    case bmp::BmpError::None: return status;
    case bmp::BmpError::Truncated: status.error = DecodeError::Truncated; break;
    case bmp::BmpError::Unsupported: status.error = DecodeError::Unsupported; break;
    case bmp::BmpError::TooLarge: status.error = DecodeError::TooLarge; break;
    case bmp::BmpError::OutOfMemory: status.error = DecodeError::OutOfMemory; break;
    default: status.error = DecodeError::Corrupt; break;
    }
    status.detail = std::string(bmp::BmpErrorText(e));
    return status;
}

// The pixel count is checked against the sides first, because the row copies below rely on it. The
// fourth byte goes into a 4-byte canvas as it stands; a caller that wants a plain bitmap must make
// it opaque afterwards, as ReadBmp does.
ReadStatus CopyBmpImage(const bmp::BmpImage& image, const DecodeLimits& limits, Canvas& canvas) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        return {DecodeError::Corrupt, "The bitmap is empty."};
    if (const DecodeError e = CheckSize(image.width, image.height, limits); e != DecodeError::None)
        return SizeRefusal(e, image.width, image.height, "The bitmap is larger than allowed.");
    DecodeError made = canvas.Allocate(image.width, image.height);
    if (made != DecodeError::None) return {made, "There is not enough memory for the picture."};
    const std::size_t width = static_cast<std::size_t>(image.width);
    for (std::int32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* from = image.pixels.data() + image.Offset(0, y);
        std::uint8_t* to = canvas.Row(y);
        if (canvas.PixelBytes() == 4) {
            std::memcpy(to, from, width * 4);
        } else {
            // The fourth byte is dropped, not composited: pixel 2 goes from source byte 8 to
            // canvas byte 6, three bytes long.
            for (std::size_t x = 0; x < width; ++x) std::memcpy(to + 3 * x, from + 4 * x, 3);
        }
    }
    return {};
}

// The picture is held twice for a while, once in the decoder's image and once in the canvas, so
// the early check spares both allocations for a picture that would be refused.
ReadStatus ReadBmp(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                   Canvas& canvas) {
    // The size is checked from the headers, before the pixels are decoded.
    bmp::BmpExtent extent;
    if (bmp::BmpError e = bmp::MeasureBmpFile(data, size, size, extent); e != bmp::BmpError::None) return BmpFailure(e);
    if (const DecodeError e = CheckSize(extent.width, extent.height, limits); e != DecodeError::None)
        return SizeRefusal(e, extent.width, extent.height, "The bitmap is larger than allowed.");
    bmp::BmpImage image;
    if (bmp::BmpError e = bmp::DecodeBmpFile(data, size, image); e != bmp::BmpError::None) return BmpFailure(e);
    // CopyBmpImage checks the limits again, now on the size actually decoded.
    ReadStatus status = CopyBmpImage(image, limits, canvas);
    // As the system loader does, a bitmap's fourth byte is not taken as alpha.
    if (status.error == DecodeError::None) canvas.MakeOpaque();
    return status;
}

}  // namespace platform::picture
