// The EXIF orientation of a JPEG: how the stored pixels must be turned to
// stand upright.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::picture {

// Reads tag 0x0112 from the first IFD of an APP1 "Exif" payload (the bytes
// after the marker's length). 1 (as stored) when the payload is not EXIF,
// has no orientation, or any offset or count points outside it; otherwise
// the tag's value 1 to 8.
int ExifOrientation(const std::uint8_t* payload, std::size_t size);

}  // namespace platform::picture
