// The picture decoder: BMP, JPEG, GIF, PNG, ICO, CUR and WMF into a picture
// object, as the platform's OLE pictures are. A metafile is played once, by
// a helper process, into a drawing that Render copies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gdi.h"
#include "platform/rows24.h"

namespace platform {

// PICTYPE values of OLE picture objects.
enum class PictureType : int {
    None = 0,
    Bitmap = 1,
    Metafile = 2,
    Icon = 3,
    EnhMetafile = 4,
};

// Why a picture could not be decoded.
enum class DecodeError {
    None,
    CannotOpen,      // missing, unreadable, or not a regular file
    UnknownFormat,   // no decoder recognises the bytes
    Corrupt,         // a decoder recognised the format and the data is bad
    Truncated,       // the data ends before the picture does
    TooLarge,        // over 65,535 pixels a side or 2^28 pixels in all
    Unsupported,     // a recognised variant that is not read
    OutOfMemory,
    OverCallerLimits,  // within the limits above, but over the tighter ones asked for
    NotWanted,         // an icon, cursor or metafile, for a caller that asked for bitmaps only
};
std::string_view DecodeErrorText(DecodeError e);

// An OLE-like picture object. It owns its bitmap: the handle stays valid
// while the object lives and is released with it.
class Picture {
public:
    // Releases the bitmap (DeleteObject).
    virtual ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    PictureType Type() const { return type_; }
    // The bitmap for Type() == Bitmap; for icons and cursors the colour
    // image (32-bit, alpha in byte 3); 0 for a metafile.
    HBITMAP Handle() const { return handle_; }
    // Natural size in pixels.
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Draws the picture with its top-left corner at (x, y) into a context,
    // at its natural size: a bitmap is copied, an icon or cursor is blended
    // over what the context holds by its alpha, a metafile's drawing is copied.
    virtual bool Render(HDC hdc, int x, int y) const;

protected:
    Picture(PictureType type, HBITMAP handle, int width, int height)
        : type_(type), handle_(handle), width_(width), height_(height) {}

    PictureType type_;
    HBITMAP handle_;
    int width_;
    int height_;
};

struct DecodeResult {
    std::unique_ptr<Picture> picture;  // null exactly when error != None
    DecodeError error = DecodeError::None;
    std::string detail;                // plain words for a person, may be empty
    // For OverCallerLimits, the picture's size as its header gives it.
    int width = 0;
    int height = 0;
};

// Limits on decoded pictures.
inline constexpr std::int64_t kMaxPictureSide = 65535;
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 28;

// What a caller can use. Tighter limits than the constants above (a window
// that shows at most 1024 x 1024, a fuzzer that must stay fast) are checked
// from the picture's header, before its pixels are decoded, and refused as
// OverCallerLimits; looser ones are clamped to the constants.
struct DecodeLimits {
    std::int64_t max_side = kMaxPictureSide;
    std::int64_t max_pixels = kMaxPicturePixels;
    // True: icons, cursors and metafiles are refused from their file
    // header, as NotWanted, without decoding or playing anything in them.
    bool bitmaps_only = false;
};

// Reads a picture file (UTF-8 path) by its content, not its name.
DecodeResult LoadPicture(const std::string& path, const DecodeLimits& limits = {});
// The same from bytes in memory (fuzzing, tests).
DecodeResult LoadPictureFromMemory(const std::uint8_t* data, std::size_t size,
                                   const DecodeLimits& limits = {});

struct DecodeIntoResult {
    DecodeError error = DecodeError::None;
    std::string detail;  // as DecodeResult's
    // An icon, cursor or metafile: a picture, but no bitmap. Nothing was
    // decoded and no rows were asked for; LoadPicture reads it.
    bool not_a_bitmap = false;
};

// Reads a bitmap picture file straight into 24-bit rows of the caller's,
// with no bitmap of its own: the bytes that drawing LoadPicture's bitmap at
// its own size onto a zeroed 24-bit bitmap leaves (transparent parts
// black). Succeeds, and fails with the same error and detail, exactly where
// LoadPicture does; OutOfMemory when `rows` gives none.
DecodeIntoResult LoadPictureInto(const std::string& path, const Rows24Source& rows,
                                 const DecodeLimits& limits = {});
DecodeIntoResult LoadPictureIntoFromMemory(const std::uint8_t* data, std::size_t size,
                                           const Rows24Source& rows, const DecodeLimits& limits = {});

}  // namespace platform
