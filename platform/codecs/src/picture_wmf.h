// Windows metafiles: checked here, played by the helper process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "picture_formats.h"

namespace platform::picture {

// Fills `out` with a picture of the metafile type (no bitmap handle; it is
// drawn by Render), or says why not.
ReadStatus ReadWmf(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                   std::unique_ptr<Picture>& out);

}  // namespace platform::picture
