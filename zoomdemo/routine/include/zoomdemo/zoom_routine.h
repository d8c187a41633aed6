// ZoomRoutine: bilinear zoom of one pixel grid into another about a fixed
// point, by a magnification in tenths.
//
// Coordinates are 1-based: pixel (x, y) starts at byte ((y - 1) * W + x - 1) * 4
// of its grid, and both grids share the system, so source pixel (1, 1) and
// destination pixel (1, 1) are the first pixels in memory.
//
// For destination pixel (x, y), in this number format and order:
//   inv = float(1 / (m / 10))                          double, stored as float
//   x0  = AnchorX,  y0 = float(DestHeight - AnchorTopY)
//   sx  = float((x - x0) * inv + x0)                   double, stored as float
//   sy  = float((y - y0) * inv + y0)
//   ix  = nearest integer to sx - 0.5, ties to even   (sx = 3.0 gives 2, 2.0 gives 2)
//   iy  likewise
// The pixel is written only when 1 <= ix < SrcWidth and 1 <= iy < SrcHeight,
// so the neighbours ix + 1 and iy + 1 always lie inside the source. Then, with
// fx = sx - ix and fy = sy - iy (exact, each in [0, 1]) and per channel (blue,
// green, red) in double precision with no rounding in between,
//   a = p00 + (p10 - p00) * fx,  b = p01 + (p11 - p01) * fx,  v = a + (b - a) * fy
// v rounds to nearest with ties to even, is clamped to 0..255 and stored in
// bytes 0 to 2. Byte 3 keeps its value, and so does every pixel skipped (the
// plain path never touches them; the fast paths store whole vectors, putting
// back each byte 3 they read).
//
// The result depends on nothing but the call. ZoomRoutine takes
// CurrentZoomPath() (zoom_paths.h): the fast paths make a column table of
// O(width) per call, keep O(width) of blended rows per thread from call to
// call, and spread bands of rows over threads; where memory cannot be had
// they do the plain rows instead. Every path gives the same bytes.
#pragma once

#include <cstdint>

#include "core/bitmap.h"

namespace zoomdemo {

// The parameter block, in the order and with the names of the demo's seven
// 32-bit words. The two grid addresses are native pointers here (an address
// does not fit 32 bits on a 64-bit build), so the block is 28 bytes only on a
// 32-bit build. Spare is the caller's (it stores 1); the routine never reads it.
struct ZoomParams {
    std::int32_t DestWidth = 0;
    std::int32_t DestHeight = 0;
    const std::uint8_t* SrcBits = nullptr;
    std::uint8_t* DestBits = nullptr;
    std::int32_t SrcWidth = 0;
    std::int32_t SrcHeight = 0;
    std::uint32_t Spare = 0;
};

// Fills the destination described by *Params from its source. The caller
// guarantees what the block claims: the source holds SrcWidth x SrcHeight x 4
// bytes, the destination DestWidth x DestHeight x 4, and they do not overlap.
// A destination side below 1 writes nothing; so does a source side below 2.
void ZoomRoutine(const ZoomParams* Params, float AnchorX, float AnchorTopY,
                 std::int32_t MagTenths);

// The per-call quantities (the block's words read once, as views of the two
// grids, and the prepared constants), from which any band of destination
// rows can be filled on its own. Filling every row once, in any order or
// split, gives the same bytes as ZoomRoutine.
struct ZoomFrame {
    // Rows of exactly width x 4 bytes; the routine's row y is the view's
    // row y - 1.
    core::ConstView src;
    core::View dest;
    float inv;  // 1 / magnification
    float x0;   // the fixed point
    float y0;
};

ZoomFrame PrepareZoom(const ZoomParams& Params, float AnchorX, float AnchorTopY,
                      std::int32_t MagTenths);

// Fills destination rows y = y_high down to y_low (1-based, both included,
// clipped to 1..DestHeight).
void ZoomRows(const ZoomFrame& frame, std::int32_t y_high, std::int32_t y_low);

}  // namespace zoomdemo
