// Decoding one sequential JPEG on several threads. Each thread opens its own
// decompressor on the same bytes, skips to the first row of its band (which
// decodes the Huffman data only: no inverse DCT, upsampling or colour
// conversion) and decodes its band into the canvas. A later band skips
// more, so the bands shrink down the picture to end together.
#pragma once

#include <cstdint>
#include <vector>

#include "picture_formats.h"

namespace platform::picture {

// Below this many pixels the threads cost more than they save.
inline constexpr std::int64_t kMinPixelsForBands = std::int64_t{1} << 21;

// No more threads than this: the bands' skips grow with each thread, and a
// fourth thread measured no faster than three on a 24 Mpx photo.
inline constexpr int kMaxJpegBands = 3;

// The first row of each band and `height` last: `threads` bands (fewer for a
// short picture) that start on multiples of `imcu_rows`, sized so that a
// band that skips at `skip_share` of the cost of decoding ends with the
// others. One band, {0, height}, for one thread.
std::vector<std::int32_t> JpegBandEdges(std::int32_t height, std::int32_t imcu_rows, double skip_share,
                                        int threads);

// How ReadJpeg spreads a picture over threads: by its own choice, or (for
// tests) by the band edges given, which must start at 0, end at the
// height and lie on multiples of the height of an iMCU row. Pictures that
// cannot be read in bands are read on one thread either way.
struct JpegBandChoice {
    std::vector<std::int32_t> edges;  // empty: ReadJpeg's own choice
    int* bands_used = nullptr;        // when set, told how many bands were read
};

ReadStatus ReadJpegInBands(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                           Canvas& canvas, const JpegBandChoice& choice);

}  // namespace platform::picture
