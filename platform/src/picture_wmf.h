// Windows metafiles: recognised by their header and refused with a reason
// (see wmf_decode.cpp for why they are not played).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "picture_formats.h"

namespace platform::picture {

// Unsupported, with words for the person. The signature keeps room for a
// player that fills `out` with a picture of the metafile type.
ReadStatus ReadWmf(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                   std::unique_ptr<Picture>& out);

}  // namespace platform::picture
