// Glue between the BMP decoder's results and the picture decoder's.
#pragma once

#include "bmp_decode.h"
#include "picture_formats.h"

namespace platform::picture {

// The picture decoder's reason and words for a BMP decoder error.
ReadStatus BmpFailure(bmp::BmpError e);

// Copies a decoded BMP (blue, green, red, alpha, top row first) into a new
// canvas of its size, the limits checked first.
ReadStatus CopyBmpImage(const bmp::BmpImage& image, const DecodeLimits& limits, Canvas& canvas);

}  // namespace platform::picture
