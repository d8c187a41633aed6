// The system bitmap loader: BMP files into new DIB sections.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gdi.h"
#include "platform/rows24.h"

namespace platform {

inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT LR_DEFAULTSIZE = 0x0040;
inline constexpr UINT LR_LOADFROMFILE = 0x0010;
inline constexpr UINT LR_CREATEDIBSECTION = 0x2000;

// Reads the BMP file at `name` (a UTF-8 path) into a new DIB section at the
// file's own size and returns its handle, or 0 when the file is missing, is
// not a bitmap that can be read, or claims more than it holds. Only
// IMAGE_BITMAP with LR_LOADFROMFILE is supported; desired sizes other than 0
// are refused. The module handle is ignored. The section's depth is the
// loader's choice; its pixels are the file's colours.
//
// The section is 24-bit and bottom-up. Palette pictures show their table's
// colours (black for an index past the table; colour 0 where an RLE stream
// skips pixels by its codes, while a stream cut short is refused); 16- and
// 32-bit channels widen to 8 bits as round(v * 255 / max); alpha is not
// shown.
HBITMAP LoadImageA(void* hInst, const std::string& name, UINT type, int cx,
                   int cy, UINT fuLoad);

// The same for a BMP file already in memory (fuzzing, tests). The bytes are
// only read during the call.
HBITMAP LoadBitmapFromMemory(const std::uint8_t* data, std::size_t size);

// LoadImageA's reading of the file at `name` straight into rows of the
// caller's: the bytes its section would hold. False when LoadImageA would
// give no bitmap, or `rows` gave no rows.
bool LoadBitmapInto(const std::string& name, const Rows24Source& rows);
bool LoadBitmapIntoFromMemory(const std::uint8_t* data, std::size_t size, const Rows24Source& rows);

}  // namespace platform
