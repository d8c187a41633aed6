// ClsDIB: the in-memory picture of the scaler. One DIB section selected into
// a memory device context of its own, so the same pixels can be walked in
// memory (DataPtr) and drawn with the platform calls (hDC).
//
// Pixel layout: rows bottom-up (the first WidthBytes bytes at DataPtr are the
// bottom line of the picture), each row WidthBytes bytes, a multiple of 4,
// padding after the pixels; 24-bit pixels are blue, green, red.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/replace_file.h"

namespace scale {

// Bytes per row for a width and bit count: rows are padded to 4 bytes.
// 0 for a width <= 0 or a bit count other than 1, 4, 8, 16, 24, 32.
std::int32_t CalcWidthBytes(std::int32_t Width, std::int32_t bits);

class ClsDIB {
public:
    // Stands for the surface's own width or height in PutTo and PutToEx.
    static constexpr std::int32_t kOwnSize = INT32_MIN;

    ClsDIB();
    ~ClsDIB();
    ClsDIB(const ClsDIB&) = delete;
    ClsDIB& operator=(const ClsDIB&) = delete;
    // A surface moves with its context and bitmap; the one moved from is
    // empty. Moving into a surface releases the bitmap it held.
    ClsDIB(ClsDIB&& other) noexcept;
    ClsDIB& operator=(ClsDIB&& other) noexcept;

    platform::HDC hDC() const { return hDC_; }
    std::int32_t DataSize() const;
    std::int32_t Width() const;
    std::int32_t Height() const;
    std::int32_t WidthBytes() const { return WidthBytes_; }
    std::int32_t ColorBit() const;
    std::uint8_t* DataPtr() const { return DataPtr_; }
    // The information block handed to every platform call that takes one.
    const platform::BITMAPINFO* BmpInfo() const;

    // Gives the surface a new bitmap. False, and the surface unchanged, for a
    // size that is not positive, a bit count other than 1, 4, 8, 16, 24, 32,
    // or a row stride or DataSize that does not fit in 31 bits. False, and
    // the surface empty, when the bitmap section cannot be made.
    bool Create(std::int32_t Width, std::int32_t Height, std::int32_t CBit = 32,
                bool ClsMap = true);
    // Create with ClsMap false for a caller that writes every byte of the
    // pixel memory, padding included, before anything reads it: the memory
    // is not even cleared by the platform, and may hold an old picture.
    bool CreateToOverwrite(std::int32_t Width, std::int32_t Height, std::int32_t CBit);
    void Free();
    // Sets every byte of the pixel memory, padding included, to 0.
    void Cls();

    // Draws unscaled with SetDIBitsToDevice; true when the call drew.
    bool PutTo(platform::HDC hDestDC, std::int32_t X = 0, std::int32_t Y = 0,
               std::int32_t nWidth = kOwnSize, std::int32_t nHeight = kOwnSize,
               std::int32_t xSrc = 0, std::int32_t ySrc = 0) const;
    // Draws stretched with StretchDIBits by the destination's stretch mode.
    bool PutToEx(platform::HDC hDestDC, std::int32_t X = 0, std::int32_t Y = 0,
                 std::int32_t nWidth = kOwnSize,
                 std::int32_t nHeight = kOwnSize, std::int32_t xSrc = 0,
                 std::int32_t ySrc = 0, std::int32_t nSrcWidth = kOwnSize,
                 std::int32_t nSrcHeight = kOwnSize,
                 std::uint32_t dwRop = platform::SRCCOPY) const;

    // Writes the surface as an uncompressed BMP file (UTF-8 path), byte for
    // byte from its header and pixel memory. The file is written beside the
    // target and renamed over it, so a failure leaves an old file untouched
    // and no partial file behind. On false, `why` (when given) receives the
    // cause in plain words.
    bool SaveBMP(const std::string& FileName, std::string* why = nullptr) const;
    // SaveBMP into a file opened for exactly this BMP's bytes (BMPFileSize):
    // the headers go in front of the pixels, and the pixels after them
    // unless they were made there (PlaceNextPixels) or, in a file opened for
    // writes, were written there already; then the file replaces its
    // target. False, the file left as it was, when its size differs.
    bool SaveBMP(platform::FileReplacement& file, std::string* why = nullptr) const;
    // The size of the BMP file that SaveBMP writes.
    std::size_t BMPFileSize() const;
    // Where the pixels begin in that file.
    static std::uint32_t BMPPixelOffset(std::int32_t CBit);

    // Memory of the caller's for the pixels of the next bitmap that Create
    // or CreateToOverwrite makes, from byte `offset` on, when they fit there;
    // otherwise, and for every bitmap after it, the platform's. Lets a
    // result be made straight in a mapped file and saved without a copy.
    // The memory must outlive the bitmap.
    void PlaceNextPixels(const platform::SectionBytes& memory, std::uint32_t offset);

    // DIB_PAL_COLORS at 8 bits or fewer, DIB_RGB_COLORS above: the value given
    // with BmpInfo to every platform call that takes a colour usage.
    platform::UINT ColorUsage() const;

private:
    enum class Blank { Cleared, AsPlatformGives, NotCleared };
    bool MakeBitmap(std::int32_t Width, std::int32_t Height, std::int32_t CBit, Blank blank);

    // Whether FileName can be written the way SaveBMP writes it, without
    // creating or emptying anything: after a symbolic link is followed, an
    // existing regular file that opens for writing, or an absent name; either
    // way in a folder that can take the temporary file.
    static bool CanWrite(const std::string& FileName, std::string* why);
    // The file and information headers and the colour table of the BMP.
    std::vector<std::uint8_t> BMPHeaders() const;
    // Every field and header value back to 0; releases nothing.
    void BecomeEmpty();

    platform::HDC hDC_{};
    // BITMAPINFO with room for a full colour table; the table stays zero.
    struct BmpInfoBlock {
        platform::BITMAPINFOHEADER bmiHeader;
        platform::RGBQUAD bmiColors[256];
    } BmpInfo_{};
    platform::HBITMAP hBmp_{};
    std::uint8_t* DataPtr_ = nullptr;
    std::int32_t WidthBytes_ = 0;
    platform::HBITMAP hOldBmp_{};
    // PlaceNextPixels's memory until a bitmap is made; empty after.
    platform::SectionBytes PlaceIn_{};
    std::uint32_t PlaceAt_ = 0;
};

// Reads a picture file into a surface: the system bitmap loader first, then
// the picture decoder; the bitmap is copied in with one halftone stretch. A
// new 24-bit surface is decoded into straight, without the bitmap and the
// copy, to the same bytes.
// makeNew: give the surface a new bitmap of the picture's size at `bitDepth`
// (16, 24 or 32); treated as true for an empty surface. makeNew false keeps
// the surface's bitmap and stretches the picture over all of it. False when
// no reader gives a bitmap, the surface cannot be made or the copy fails; a
// surface whose new bitmap could not be made or filled is left empty. On
// false, `why` (when given) receives the cause in plain words.
bool LoadDIB(ClsDIB& surface, const std::string& path, bool makeNew = true,
             std::int32_t bitDepth = 24, std::string* why = nullptr);
// The picture's width and height, told once its header has passed every
// check and before its pixels are decoded.
using PictureSized = std::function<void(std::int32_t width, std::int32_t height)>;
// LoadDIB into a new 24-bit surface that tells `sized` the picture's size
// meanwhile: time for a caller to make ready what the picture goes to while
// it is decoded. Not told for a file that fails before its size is known.
bool LoadDIB(ClsDIB& surface, const std::string& path, const PictureSized& sized,
             std::string* why = nullptr);
// Told of the new surface's pixel bytes that hold their final values while
// the picture is still decoded, one call at a time but from any decoding
// thread and in any order, as soon as the reader knows, so that they may be
// written out meanwhile. Readers that
// cannot know early tell nothing; a load that succeeds leaves every byte
// final, told or not, and the bytes stay in the surface.
class PixelsFinal {
public:
    virtual ~PixelsFinal() = default;
    // `bytes`, `offset` bytes into the pixel memory, are final.
    virtual void Final(std::span<const std::uint8_t> bytes, std::size_t offset) = 0;
    // The load failed after bytes were told: they are freed once this
    // returns, so nothing may use them after it.
    virtual void Abandoned() = 0;
};
// LoadDIB with `sized` as above and `final` told of finished pixels.
bool LoadDIB(ClsDIB& surface, const std::string& path, const PictureSized& sized,
             PixelsFinal& final, std::string* why = nullptr);
// The same for a caller without a surface: a null `surface` first receives a
// new empty one, which it keeps whatever the result.
bool LoadDIB(std::unique_ptr<ClsDIB>& surface, const std::string& path,
             bool makeNew = true, std::int32_t bitDepth = 24,
             std::string* why = nullptr);

}  // namespace scale
