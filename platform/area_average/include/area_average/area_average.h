// The area average: the scaler's method 1 ("halftone", StretchBlt in
// HALFTONE mode), the copy the picture loader makes at a picture's own size,
// and every other draw of the platform's device contexts.
//
// Along an axis of `src_len` source pixels drawn onto `dst_len` destination
// pixels, destination pixel x covers the source interval
// [x * src_len / dst_len, (x + 1) * src_len / dst_len); each source pixel
// counts with the area it shares with it, exactly, and the mean is rounded
// to nearest, halves up. Parts of a destination pixel outside the source
// are left out of both the sum and the total; pixels with nothing left are
// not written. Nearest sampling (the other stretch modes) takes source
// pixel floor((x + 1/2) * src_len / dst_len) through the same tables.
//
// The engine works on 24-bit blue, green, red. Surfaces of other layouts
// (colour tables, 16-bit masks, 32 bits) bring a reader or a writer that
// converts a run of pixels to and from it; the facade's device contexts do.
#pragma once

#include <cstdint>

#include "core/bitmap.h"

namespace area_average {

enum class Sampling { Area, Nearest };

// Pixels [x, x + count) of a row into count * 3 bytes of blue, green, red.
class RowReader {
public:
    virtual void Read(const std::uint8_t* row, int x, int count, std::uint8_t* bgr) const = 0;

protected:
    ~RowReader() = default;
};

// count * 3 bytes of blue, green, red into pixels [x, x + count) of a row,
// keeping the row's other pixels.
class RowWriter {
public:
    virtual void Write(const std::uint8_t* bgr, int count, std::uint8_t* row, int x) const = 0;

protected:
    ~RowWriter() = default;
};

// A picture of `width` x `height` pixels in top-down coordinates of which
// only the band of rows [first_row, first_row + rows.height) is in memory
// (a band of scan lines may hold fewer than the picture): `rows` views that
// band, its width the picture's. Without a reader (writer) the rows hold
// 24-bit blue, green, red (rows.format Bgr24); with one, only their
// addresses are the engine's business.
struct Source {
    core::ConstView rows;
    std::int32_t first_row = 0;
    std::int32_t height = 0;
    const RowReader* reader = nullptr;

    const std::uint8_t* Row(std::int32_t y) const { return rows.Row(y - first_row); }
};

struct Destination {
    core::View rows;
    std::int32_t first_row = 0;
    std::int32_t height = 0;
    const RowWriter* writer = nullptr;

    std::uint8_t* Row(std::int32_t y) const { return rows.Row(y - first_row); }
};

// A rectangle in top-down picture coordinates; it may reach past the
// picture. Sizes are positive.
struct Rect {
    std::int64_t x = 0, y = 0, width = 0, height = 0;
};

// Draws the source rectangle onto the destination rectangle on all the
// threads allowed; false, drawing nothing, only when the rectangles are too
// large to average exactly (totals past 64 bits). A source that shares
// memory with the destination is read as it was before the call.
bool Stretch(Sampling sampling, const Destination& dst, const Rect& dst_rect,
             const Source& src, const Rect& src_rect);

// Which code stretches between 24-bit pictures: the plain reference (the
// only one for other layouts and outside x86-64), or the fast path with
// SSE2 or AVX2 kernels, which also draws at the source's own size by a row
// copy, in any layout. All give the same bytes.
enum class KernelPath { Plain, Sse2, Avx2 };

bool KernelPathAvailable(KernelPath path);
// AVX2 where the processor has it, else SSE2; plain under VS_SIMD=plain;
// unless the environment variable VS_HALFTONE names another: "plain",
// "sse2" or "avx2".
KernelPath CurrentKernelPath();
// Chooses the path from now on; false, changing nothing, for a path the
// processor lacks.
bool SetKernelPath(KernelPath path);

}  // namespace area_average
