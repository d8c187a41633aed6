// The bitmap and drawing calls that both programs make, under their Win32
// names and with the behaviour their callers rely on. There is no GDI here:
// device contexts and bitmaps are objects of our own, reached through opaque
// 32-bit handles. A call given a null or dead handle fails the way its Win32
// counterpart reports failure (0 / nullptr), never crashes.
//
// Only memory device contexts exist. Every drawing target is a DIB section
// selected into one; windows paint from the pixel memory of such a section
// (see GetObjectA with a DIBSECTION record).
//
// All calls are safe to make from several threads at once, as long as two
// threads do not draw into the same bitmap at the same time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = std::uint32_t;
using BOOL = std::int32_t;

// Opaque handles. 0 is the null handle; a handle is never reused while the
// process runs (a dead one stays dead).
enum class HDC : std::uint32_t {};
enum class HBITMAP : std::uint32_t {};
// Memory contexts hold bitmaps only, so the selectable object is a bitmap.
using HGDIOBJ = HBITMAP;

inline constexpr HDC kNullDC{0};
inline constexpr HBITMAP kNullBitmap{0};

// C libraries (libjpeg among them) define TRUE and FALSE as macros; theirs
// have the same values.
#ifndef TRUE
inline constexpr BOOL TRUE = 1;
#endif
#ifndef FALSE
inline constexpr BOOL FALSE = 0;
#endif

// Compression values of BITMAPINFOHEADER::biCompression.
inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_RLE8 = 1;
inline constexpr DWORD BI_RLE4 = 2;
inline constexpr DWORD BI_BITFIELDS = 3;

// Colour-usage values.
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr UINT DIB_PAL_COLORS = 1;

// Stretch modes.
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

// Raster operations that the drawing calls understand.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

#pragma pack(push, 1)
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

// The standard 40-byte header, byte for byte as in a BMP file.
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // positive: bottom-up rows; negative: top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// A header followed by its colour table. With BI_BITFIELDS at 16 or 32 bits
// the first three entries hold the red, green and blue masks as DWORDs.
// With DIB_PAL_COLORS the table holds 16-bit palette indices instead.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
#pragma pack(pop)

// The BITMAP record of GetObjectA. Win32's is 24 bytes with a 32-bit bmBits;
// here bmBits is a native pointer.
struct BITMAP {
    LONG bmType;        // 0
    LONG bmWidth;
    LONG bmHeight;      // always positive
    LONG bmWidthBytes;  // bytes per row of the pixel memory, a multiple of 4
    WORD bmPlanes;      // 1
    WORD bmBitsPixel;
    void* bmBits;       // first byte of the pixel memory (first row in memory)
};

// GetObjectA with sizeof(DIBSECTION) also fills the section's header.
// dsBmih.biHeight keeps its sign: negative for a top-down section.
struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];  // red, green, blue masks at 16 and 32 bits
};

// Memory of the caller's that DIB sections can live in, as they live in a
// file mapping on Win32 (a mapped file, say). It is lent, never freed by the
// platform, and must outlive every section made in it.
struct SectionBytes {
    BYTE* data = nullptr;
    std::size_t size = 0;
};

// A new memory device context. The reference context is ignored (there is
// only the one screen format); it holds a 1 x 1 stock bitmap until another
// bitmap is selected into it. 0 on failure.
HDC CreateCompatibleDC(HDC reference);

// A new DIB section of the header's width, height and bit count (1, 4, 8,
// 16, 24 or 32; BI_RGB, or BI_BITFIELDS at 16 and 32 bits). The pixel memory
// is handed out zeroed and its address stored in *ppvBits. The colour table
// is taken from the block for DIB_RGB_COLORS at 8 bits or fewer (biClrUsed
// entries, or 2^bits when it is 0); with DIB_PAL_COLORS the entries are
// indices into the context's palette, which here is the 20-colour system
// palette. Returns 0 (and stores nullptr) for a bad header, a size whose
// memory does not fit in 31 bits, or when the memory cannot be had. The
// context is not needed and may be null.
//
// With a section memory (Win32's file mapping) the pixels are not the
// platform's: they are the `offset`th byte of `hSection` on, as they are
// there, not zeroed. Any offset will do, so that a file's pixels after its
// headers can be drawn into in place. 0 when the pixels do not fit.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage,
                         void** ppvBits, const SectionBytes* hSection, DWORD offset);

// Not a Win32 call: CreateDIBSection for a caller that writes every byte of
// the pixel memory, padding included, before anything reads it. The bytes
// are not cleared first; a large section may start with the pixels of one
// just deleted. Spares clearing memory that is about to be overwritten.
HBITMAP CreateDIBSectionToOverwrite(HDC hdc, const BITMAPINFO* pbmi, UINT usage,
                                    void** ppvBits);

// Not a Win32 call: gives back to the system the memory kept for the next
// large section (the block of the last one deleted) and the heap's free
// pages. Sections in use are not touched; the next large one is mapped anew.
void ReleaseSpareSectionMemory();

// Selects a bitmap into a memory context and returns the bitmap it held
// before, or 0 when either handle is dead or the bitmap is already selected
// into another context.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);

// Releases a bitmap that is not selected into any context (and its memory).
// FALSE for a dead handle or a selected bitmap. The stock bitmap of new
// contexts is never released; deleting it reports success.
BOOL DeleteObject(HGDIOBJ h);

// Releases a memory context; a bitmap selected into it becomes free again
// (it is not deleted).
BOOL DeleteDC(HDC hdc);

// Fills a BITMAP (cbBuffer >= sizeof(BITMAP)) or DIBSECTION record
// (cbBuffer >= sizeof(DIBSECTION)) for a bitmap. Returns the bytes written,
// 0 for a dead handle or a buffer too small for a BITMAP.
int GetObjectA(HGDIOBJ h, int cbBuffer, void* lpvObject);

// Sets the stretch mode of a context and returns the previous one (0 on
// failure). HALFTONE averages the source colours; the other modes pick the
// nearest source pixel.
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);

// Copies the source rectangle onto the destination rectangle, scaled and
// converted to the destination's pixel format. In HALFTONE mode every
// destination pixel is the coverage-weighted mean of the source area it
// covers, per channel, rounded to nearest with halves up; other modes take
// the nearest source pixel. Coordinates are top-down, as in a window. Parts
// outside either bitmap are clipped. Returns FALSE for dead handles, a
// context with no bitmap of its own, a size that is not positive or a raster
// operation other than SRCCOPY, BLACKNESS and WHITENESS.
BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest,
                HDC hdcSrc, int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop);

// Copies bottom-up rows (cLines of them, from scan line uStartScan) of the
// given bits unscaled into the context, so that the w x h piece whose
// lower-left corner is (xSrc, ySrc) in the bits' bottom-up coordinates lands
// with its top-left corner at (xDest, yDest). Returns the scan lines set, 0
// on failure.
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h,
                      int xSrc, int ySrc, UINT uStartScan, UINT cLines,
                      const void* lpvBits, const BITMAPINFO* lpbmi,
                      UINT fuColorUse);

// As SetDIBitsToDevice with scaling, by the context's stretch mode, and a
// raster operation. Returns the scan lines copied, 0 on failure.
int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth,
                  int DestHeight, int xSrc, int ySrc, int SrcWidth,
                  int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi,
                  UINT iUsage, DWORD rop);

// Copies up to cEntries colour-table entries, from iStart, of the DIB section
// selected into the context. Returns the entries copied, 0 when the bitmap has
// no colour table (more than 8 bits) or a handle is dead.
UINT GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq);

// Reads cLines scan lines, from uStartScan, of a bitmap (which may be
// selected into the context or not) into lpvBits, converted to the format of
// lpbmi's header (biBitCount 24 or 32, BI_RGB; biHeight positive: bottom row
// first; negative: top row first). With lpvBits null only the header's
// width, height, bit count and image size are filled in. Returns the lines
// copied, 0 on failure.
int GetDIBits(HDC hdc, HBITMAP hbm, UINT uStartScan, UINT cLines,
              void* lpvBits, BITMAPINFO* lpbmi, UINT usage);

}  // namespace platform
