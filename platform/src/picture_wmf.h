// Windows metafiles: pictures of the metafile type, played when drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "picture_formats.h"

namespace platform::picture {

// Reads a WMF (with or without the placeable header) into a picture of the
// metafile type at the metafile's own size.
ReadStatus ReadWmf(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                   std::unique_ptr<Picture>& out);

}  // namespace platform::picture
