/*
 * Turns a picture file into a grid of 32-bit pixels, bottom row first. The picture is decoded
 * under size limits, drawn into a GDI bitmap over black, and read back from that bitmap into
 * memory the result owns. The bitmap belongs to a move-only object that deletes it, so it lasts
 * just until the pixels are copied. Failures come back as an error code, with a detail text or the
 * picture's size where known.
 */
#include "zoomdemo/capture.h"

#include <utility>

#include "zoomdemo/slider_limits.h"

namespace zoomdemo {

using namespace platform;

std::string_view CaptureErrorText(CaptureError e) {
    switch (e) {
        case CaptureError::None: return "no error";
        case CaptureError::Decode: return "the file could not be read as a picture";
        case CaptureError::TooLarge: return "the picture is larger than 1024 pixels on a side";
        case CaptureError::NoMemory: return "not enough memory for the picture";
        case CaptureError::Draw: return "the picture could not be drawn";
        case CaptureError::Read: return "the picture's pixels could not be read back";
    }
    return "unknown error";
}

namespace {

// The 40-byte header of a 32-bit bottom-up grid, as the capture fills it.
BITMAPINFO GridHeader(std::int32_t width, std::int32_t height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // positive: bottom row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Rows of four-byte pixels need no padding, so the size is a plain product: 3 by 2 pixels take
    // 24 bytes.
    info.bmiHeader.biSizeImage = static_cast<DWORD>(width) * 4 * static_cast<DWORD>(height);
    return info;
}

CaptureResult Failure(CaptureError error, std::string detail = {}) {
    CaptureResult result;
    result.error = error;
    result.detail = std::move(detail);
    return result;
}

}  // namespace

// Gives nothing for an empty picture or when a GDI step fails. The bits pointer stays valid as
// long as the bitmap does, which is why the two travel together in one object.
std::optional<PersistentImage> PersistentImage::Draw(const Picture& picture) {
    const std::int32_t width = picture.Width();
    const std::int32_t height = picture.Height();
    if (width < 1 || height < 1) return std::nullopt;
    const BITMAPINFO info = GridHeader(width, height);
    void* bits = nullptr;
    // The section starts zeroed: the black background.
    const HBITMAP bitmap = CreateDIBSection(kNullDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == kNullBitmap) return std::nullopt;
    // Ownership is taken before anything else can fail, so the early returns below delete the
    // bitmap too.
    PersistentImage image(bitmap, width, height, static_cast<const std::uint8_t*>(bits));

    const HDC dc = CreateCompatibleDC(kNullDC);
    if (dc == kNullDC) return std::nullopt;
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    const bool drawn = previous != kNullBitmap && picture.Render(dc, 0, 0);
    // The bitmap must leave this context before the context is deleted: GDI will not select a
    // bitmap into two contexts at once, and ReadBitmapBits selects it again.
    if (previous != kNullBitmap) SelectObject(dc, previous);
    DeleteDC(dc);
    if (!drawn) return std::nullopt;
    return image;
}

// The source is left with a null handle, so its destructor deletes nothing and the bitmap keeps a
// single owner.
PersistentImage::PersistentImage(PersistentImage&& other) noexcept
    : bitmap_(std::exchange(other.bitmap_, kNullBitmap)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      bits_(std::exchange(other.bits_, nullptr)) {}

PersistentImage& PersistentImage::operator=(PersistentImage&& other) noexcept {
    // Without this test a self-move would delete the bitmap and then keep its dead handle.
    if (this != &other) {
        if (bitmap_ != kNullBitmap) DeleteObject(bitmap_);
        bitmap_ = std::exchange(other.bitmap_, kNullBitmap);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        bits_ = std::exchange(other.bits_, nullptr);
    }
    return *this;
}

PersistentImage::~PersistentImage() {
    if (bitmap_ != kNullBitmap) DeleteObject(bitmap_);
}

// Copies the pixels of a bitmap the caller still owns; the handle is not deleted here. Width and
// height are filled in as soon as they are known, so the later failures report them as well.
CaptureResult ReadBitmapBits(HBITMAP hBitmap) {
    BITMAP record{};
    if (GetObjectA(hBitmap, sizeof(record), &record) == 0) {
        return Failure(CaptureError::Read, "not a bitmap");
    }
    CaptureResult result;
    result.width = record.bmWidth;
    result.height = record.bmHeight;
    std::optional<PixelGrid> grid = PixelGrid::Zeroed(record.bmWidth, record.bmHeight);
    if (!grid) {
        result.error = CaptureError::NoMemory;
        return result;
    }

    const HDC dc = CreateCompatibleDC(kNullDC);
    if (dc == kNullDC) {
        result.error = CaptureError::NoMemory;
        return result;
    }
    // A bitmap still selected elsewhere cannot be selected here; GetDIBits
    // reads it all the same, and only a selection made here is undone.
    const HGDIOBJ previous = SelectObject(dc, hBitmap);
    // The header states the layout wanted, not the one the bitmap has; GetDIBits converts to 32
    // bits, bottom row first.
    BITMAPINFO info = GridHeader(record.bmWidth, record.bmHeight);
    const int lines = GetDIBits(dc, hBitmap, 0, static_cast<UINT>(record.bmHeight),
                                grid->Data(), &info, DIB_RGB_COLORS);
    if (previous != kNullBitmap) SelectObject(dc, previous);
    DeleteDC(dc);

    // A short count means that part of the grid was not filled, so it is dropped rather than
    // returned half read.
    if (lines != record.bmHeight) {
        result.error = CaptureError::Read;
        return result;
    }
    result.grid = std::move(*grid);
    return result;
}

DecodeLimits SourceLimits() {
    DecodeLimits limits;
    limits.max_side = kMaxSourceSide;
    // Widened before multiplying, so the product is formed in 64 bits. A picture within the side
    // limit cannot exceed this count.
    limits.max_pixels = std::int64_t{kMaxSourceSide} * kMaxSourceSide;
    return limits;
}

// Tries the steps in order and stops at the first failure. An oversized picture is reported with
// its dimensions, whether the decoder refuses it or the check after decoding does.
CaptureResult CaptureFile(const std::string& path) {
    DecodeResult decoded = LoadPicture(path, SourceLimits());
    if (decoded.error == DecodeError::OverCallerLimits) {
        CaptureResult result = Failure(CaptureError::TooLarge);
        result.width = decoded.width;
        result.height = decoded.height;
        return result;
    }
    if (!decoded.picture) {
        // The decoder's general text comes first, then its own detail after a colon if it gave
        // one.
        std::string detail(DecodeErrorText(decoded.error));
        if (!decoded.detail.empty()) detail += ": " + decoded.detail;
        return Failure(CaptureError::Decode, std::move(detail));
    }
    const Picture& picture = *decoded.picture;
    if (IsTooLarge(picture.Width(), picture.Height())) {
        CaptureResult result = Failure(CaptureError::TooLarge);
        result.width = picture.Width();
        result.height = picture.Height();
        return result;
    }
    std::optional<PersistentImage> image = PersistentImage::Draw(picture);
    if (!image) return Failure(CaptureError::Draw);
    // The grid is filled before image goes out of scope and deletes the bitmap, so the result does
    // not depend on it.
    return ReadBitmapBits(image->Bitmap());
}

}  // namespace zoomdemo
