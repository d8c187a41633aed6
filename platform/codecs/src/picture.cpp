// The picture decoder's entry points: the format is found from the bytes,
// the format's reader fills a canvas, and the canvas becomes the bitmap of
// a picture object.

#include "platform/picture.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "input_file.h"
#include "picture_canvas.h"
#include "picture_formats.h"
#include "picture_wmf.h"

namespace platform {

namespace {

constexpr std::array<std::string_view, 10> kDecodeErrorText = {
    "no error",
    "the file cannot be opened",
    "the file is not a picture in a known format",
    "the picture data is damaged",
    "the file ends before the picture does",
    "the picture is too large",
    "this kind of picture is not supported",
    "there is not enough memory for the picture",
    "the picture is larger than asked for",
    "the file holds an icon, cursor or metafile, which was not asked for",
};
static_assert(kDecodeErrorText.size() == static_cast<std::size_t>(DecodeError::NotWanted) + 1);

// Larger files are refused unread. Every picture within the limits fits,
// in any format read here: the largest, a 2^28-pixel 16-bit RGBA PNG
// stored uncompressed, takes a little over 2 GiB.
constexpr std::int64_t kMaxFileBytes = std::int64_t{3} << 30;

// Enough of a file's start for every format's signature.
constexpr std::size_t kSignatureBytes = 4096;

class BitmapPicture final : public Picture {
public:
    BitmapPicture(HBITMAP handle, int width, int height)
        : Picture(PictureType::Bitmap, handle, width, height) {}
};

class IconPicture final : public Picture {
public:
    IconPicture(HBITMAP handle, int width, int height)
        : Picture(PictureType::Icon, handle, width, height) {}

    bool Render(HDC hdc, int x, int y) const override;
};

// The bitmap a context draws into. There is no GetCurrentObject; selecting
// another bitmap reports the one it replaces, which is then put back.
HBITMAP TargetOf(HDC hdc, HBITMAP probe) {
    HBITMAP target = SelectObject(hdc, probe);
    if (target == kNullBitmap) return kNullBitmap;
    SelectObject(hdc, target);
    return target;
}

// Blends the icon's straight-alpha pixels over the 24- or 32-bit pixels of
// the context's bitmap: d' = (s * a + d * (255 - a) + 127) / 255.
bool IconPicture::Render(HDC hdc, int x, int y) const {
    HBITMAP target = TargetOf(hdc, handle_);
    DIBSECTION dst{};
    DIBSECTION src{};
    if (target == kNullBitmap || GetObjectA(target, sizeof dst, &dst) != static_cast<int>(sizeof dst) ||
        GetObjectA(handle_, sizeof src, &src) != static_cast<int>(sizeof src))
        return false;
    const int dst_bytes = dst.dsBm.bmBitsPixel / 8;
    if ((dst_bytes != 3 && dst_bytes != 4) || dst.dsBm.bmBits == nullptr || src.dsBm.bmBits == nullptr) return false;

    const auto* src_bits = static_cast<const std::uint8_t*>(src.dsBm.bmBits);
    auto* dst_bits = static_cast<std::uint8_t*>(dst.dsBm.bmBits);
    const bool dst_top_down = dst.dsBmih.biHeight < 0;
    const int dst_h = dst.dsBm.bmHeight;
    for (int sy = 0; sy < height_; ++sy) {
        const int dy = y + sy;
        if (dy < 0 || dy >= dst_h) continue;
        const std::uint8_t* s = src_bits + static_cast<std::ptrdiff_t>(height_ - 1 - sy) * src.dsBm.bmWidthBytes;
        std::uint8_t* d = dst_bits + static_cast<std::ptrdiff_t>(dst_top_down ? dy : dst_h - 1 - dy) * dst.dsBm.bmWidthBytes;
        for (int sx = 0; sx < width_; ++sx) {
            const int dx = x + sx;
            if (dx < 0 || dx >= dst.dsBm.bmWidth) continue;
            const std::uint8_t* sp = s + sx * 4;
            std::uint8_t* dp = d + static_cast<std::ptrdiff_t>(dx) * dst_bytes;
            const unsigned a = sp[3];
            for (int c = 0; c < 3; ++c) dp[c] = static_cast<std::uint8_t>((sp[c] * a + dp[c] * (255 - a) + 127) / 255);
        }
    }
    return true;
}

DecodeResult Failure(DecodeError error, std::string detail) {
    DecodeResult result;
    result.error = error;
    result.detail = std::move(detail);
    return result;
}

constexpr const char* kEmptyFile = "The file is empty.";
constexpr const char* kUnknownFormat = "The file is not a BMP, GIF, JPEG, PNG, ICO, CUR or WMF picture.";

// What the bytes hold, by their signature.
enum class Kind { Metafile, Bitmap, Icon, Unknown };

Kind KindOf(const std::uint8_t* data, std::size_t size) {
    using namespace picture;
    if (IsWmf(data, size)) return Kind::Metafile;
    if (IsJpeg(data, size) || IsPng(data, size) || IsGif(data, size) ||
        (size >= 2 && data[0] == 'B' && data[1] == 'M'))
        return Kind::Bitmap;
    // Cursors are pictures of the icon type, as on the platform.
    if (IsIcoOrCur(data, size)) return Kind::Icon;
    return Kind::Unknown;
}

// A picture of Kind::Bitmap into a canvas of either pixel size.
picture::ReadStatus ReadBitmap(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                               picture::Canvas& canvas) {
    using namespace picture;
    if (IsJpeg(data, size)) return ReadJpeg(data, size, limits, canvas);
    if (IsPng(data, size)) return ReadPng(data, size, limits, AlphaUse::CompositeOverBlack, canvas);
    if (IsGif(data, size)) return ReadGif(data, size, limits, canvas);
    return ReadBmp(data, size, limits, canvas);
}

DecodeResult Failure(picture::ReadStatus status) {
    DecodeResult result = Failure(status.error, std::move(status.detail));
    result.width = static_cast<int>(status.width);
    result.height = static_cast<int>(status.height);
    return result;
}

DecodeResult Decode(const std::uint8_t* data, std::size_t size, const DecodeLimits& asked) {
    using namespace picture;
    const DecodeLimits limits = ClampLimits(asked);
    if (size == 0) return Failure(DecodeError::UnknownFormat, kEmptyFile);

    const Kind kind = KindOf(data, size);
    if (limits.bitmaps_only && (kind == Kind::Metafile || kind == Kind::Icon))
        return Failure(DecodeError::NotWanted, "The file holds an icon, cursor or metafile.");
    if (kind == Kind::Metafile) {
        std::unique_ptr<Picture> metafile;
        ReadStatus status = ReadWmf(data, size, limits, metafile);
        if (status.error != DecodeError::None) return Failure(std::move(status));
        DecodeResult result;
        result.picture = std::move(metafile);
        result.detail = std::move(status.detail);
        return result;
    }
    if (kind == Kind::Unknown) return Failure(DecodeError::UnknownFormat, kUnknownFormat);

    Canvas canvas;
    const PictureType type = kind == Kind::Icon ? PictureType::Icon : PictureType::Bitmap;
    ReadStatus status = kind == Kind::Icon ? ReadIcoOrCur(data, size, limits, canvas)
                                           : ReadBitmap(data, size, limits, canvas);
    if (status.error != DecodeError::None) return Failure(std::move(status));

    const int width = canvas.Width(), height = canvas.Height();
    DecodeResult result;
    if (type == PictureType::Icon)
        result.picture = std::make_unique<IconPicture>(canvas.Release(), width, height);
    else
        result.picture = std::make_unique<BitmapPicture>(canvas.Release(), width, height);
    result.detail = std::move(status.detail);
    return result;
}

DecodeIntoResult DecodeInto(const std::uint8_t* data, std::size_t size, const Rows24Source& rows,
                            const DecodeLimits& asked) {
    using namespace picture;
    const DecodeLimits limits = ClampLimits(asked);
    if (size == 0) return {DecodeError::UnknownFormat, kEmptyFile};
    switch (KindOf(data, size)) {
    case Kind::Unknown: return {DecodeError::UnknownFormat, kUnknownFormat};
    case Kind::Metafile:
    case Kind::Icon: {
        DecodeIntoResult result;
        result.not_a_bitmap = true;
        return result;
    }
    case Kind::Bitmap: break;
    }
    Canvas canvas(rows);
    ReadStatus status = ReadBitmap(data, size, limits, canvas);
    return {status.error, std::move(status.detail)};
}

// The call with whatever the libraries may throw (an allocation) turned
// into a result, so that no exception leaves the decoder. No reader throws
// on purpose.
template <typename Result, typename Call>
Result Guarded(Call call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        Result result;
        result.error = DecodeError::OutOfMemory;
        result.detail = "There is not enough memory for the picture.";
        return result;
    } catch (...) {
        Result result;
        result.error = DecodeError::Corrupt;
        result.detail = "The picture could not be read.";
        return result;
    }
}

// A picture file in memory, or why it cannot be had.
struct FileBytes {
    std::vector<std::uint8_t> bytes;
    DecodeError error = DecodeError::None;
    std::string detail;
};

// Only regular files are read, and of a file in no known format only its
// first bytes, which tell the format.
FileBytes ReadPictureFile(const std::string& path) {
    FileBytes file;
    auto fail = [&file](DecodeError error, const char* detail) {
        file.error = error;
        file.detail = detail;
        return std::move(file);
    };
    InputFile input;
    switch (input.Open(path)) {
    case InputFile::Opened::Ok: break;
    case InputFile::Opened::NotRegular:
        return fail(DecodeError::CannotOpen, "The file does not exist or is not a regular file.");
    case InputFile::Opened::Unreadable:
        return fail(DecodeError::CannotOpen, "The file cannot be opened for reading.");
    }
    if (input.Size() > static_cast<std::uint64_t>(kMaxFileBytes))
        return fail(DecodeError::TooLarge, "The file is too large for a picture.");

    const std::size_t size = static_cast<std::size_t>(input.Size());
    InputFile::Read read = input.Append(0, std::min(size, kSignatureBytes), file.bytes);
    if (read == InputFile::Read::Ok && file.bytes.size() == kSignatureBytes &&
        KindOf(file.bytes.data(), file.bytes.size()) != Kind::Unknown)
        read = input.Append(file.bytes.size(), size - file.bytes.size(), file.bytes);
    if (read == InputFile::Read::NoMemory)
        return fail(DecodeError::OutOfMemory, "There is not enough memory to read the file.");
    if (read == InputFile::Read::Failed) return fail(DecodeError::CannotOpen, "The file could not be read.");
    // A file that shrank while it was read is decoded as far as it was read.
    return file;
}

}  // namespace

std::string_view DecodeErrorText(DecodeError e) {
    const auto i = static_cast<std::size_t>(e);
    return i < kDecodeErrorText.size() ? kDecodeErrorText[i] : "unknown error";
}

Picture::~Picture() {
    if (handle_ != kNullBitmap) DeleteObject(handle_);
}

// A bitmap is copied unscaled from its own pixel memory.
bool Picture::Render(HDC hdc, int x, int y) const {
    DIBSECTION section{};
    if (handle_ == kNullBitmap || GetObjectA(handle_, sizeof section, &section) != static_cast<int>(sizeof section))
        return false;
    // The header is followed by the bit-field masks in the record, so the
    // block may be read as a BITMAPINFO.
    const auto* info = reinterpret_cast<const BITMAPINFO*>(&section.dsBmih);
    return SetDIBitsToDevice(hdc, x, y, static_cast<DWORD>(width_), static_cast<DWORD>(height_), 0, 0, 0,
                             static_cast<UINT>(height_), section.dsBm.bmBits, info, DIB_RGB_COLORS) != 0;
}

DecodeResult LoadPictureFromMemory(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits) {
    return Guarded<DecodeResult>([&] { return Decode(data, size, limits); });
}

DecodeIntoResult LoadPictureIntoFromMemory(const std::uint8_t* data, std::size_t size, const Rows24Source& rows,
                                           const DecodeLimits& limits) {
    return Guarded<DecodeIntoResult>([&] { return DecodeInto(data, size, rows, limits); });
}

DecodeResult LoadPicture(const std::string& path, const DecodeLimits& limits) {
    const FileBytes file = ReadPictureFile(path);
    if (file.error != DecodeError::None) return Failure(file.error, file.detail);
    return LoadPictureFromMemory(file.bytes.data(), file.bytes.size(), limits);
}

DecodeIntoResult LoadPictureInto(const std::string& path, const Rows24Source& rows, const DecodeLimits& limits) {
    const FileBytes file = ReadPictureFile(path);
    if (file.error != DecodeError::None) return {file.error, file.detail};
    return LoadPictureIntoFromMemory(file.bytes.data(), file.bytes.size(), rows, limits);
}

}  // namespace platform
