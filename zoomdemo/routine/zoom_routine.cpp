// The zoom routine in plain code, pixel by pixel: the reference for the fast
// paths (zoom_paths.h), which ZoomRoutine takes unless told otherwise. Every
// conversion to an integer rounds to nearest with ties to even, by the
// processor's current rounding mode (the default, which nothing in these
// programs changes).
#include "zoomdemo/zoom_routine.h"

#include "zoomdemo/zoom_mapping.h"
#include "zoomdemo/zoom_paths.h"

namespace zoomdemo {

namespace {

inline std::uint8_t Blend(std::uint8_t p00, std::uint8_t p10, std::uint8_t p01,
                          std::uint8_t p11, double fx, double fy) {
    const double q00 = p00, q10 = p10, q01 = p01, q11 = p11;
    const double a = q00 + (q10 - q00) * fx;
    const double b = q01 + (q11 - q01) * fx;
    const double v = a + (b - a) * fy;
    // Convex weights keep v inside 0..255; the clamp is a guard.
    long value = RoundToEven(v);
    if (value > 255) value = 255;
    if (value < 0) value = 0;
    return static_cast<std::uint8_t>(value);
}

}  // namespace

ZoomFrame PrepareZoom(const ZoomParams& Params, float AnchorX, float AnchorTopY,
                      std::int32_t MagTenths) {
    ZoomFrame f;
    f.DestWidth = Params.DestWidth;
    f.DestHeight = Params.DestHeight;
    f.SrcBits = Params.SrcBits;
    f.DestBits = Params.DestBits;
    f.SrcWidth = Params.SrcWidth;
    f.SrcHeight = Params.SrcHeight;
    // m = 3 gives 3.33333325, m = 100 gives 0.100000001.
    f.inv = static_cast<float>(1.0 / (static_cast<double>(MagTenths) / 10.0));
    f.x0 = AnchorX;
    f.y0 = static_cast<float>(static_cast<double>(Params.DestHeight) - AnchorTopY);
    return f;
}

void ZoomRows(const ZoomFrame& frame, std::int32_t y_high, std::int32_t y_low) {
    // Held in locals: the byte stores below may alias anything, and would
    // otherwise make the compiler reload the frame for every pixel.
    const ZoomFrame f = frame;
    if (y_high > f.DestHeight) y_high = f.DestHeight;
    if (y_low < 1) y_low = 1;
    const std::size_t src_row_bytes = static_cast<std::size_t>(f.SrcWidth) * 4;
    const std::size_t dest_row_bytes = static_cast<std::size_t>(f.DestWidth) * 4;

    // Last pixel first, pixel (1, 1) last; each destination pixel is written
    // at most once, so bands may run in any order.
    for (std::int32_t y = y_high; y >= y_low; --y) {
        // sy depends on the row only: the same value every pixel would get.
        const SourcePosition row = MapCoordinate(y, f.y0, f.inv);
        if (row.index < 1 || row.index >= f.SrcHeight) continue;
        const std::uint8_t* src_row0 =
            f.SrcBits + static_cast<std::size_t>(row.index - 1) * src_row_bytes;
        const std::uint8_t* src_row1 = src_row0 + src_row_bytes;
        std::uint8_t* dest_row = f.DestBits + static_cast<std::size_t>(y - 1) * dest_row_bytes;

        for (std::int32_t x = f.DestWidth; x >= 1; --x) {
            const SourcePosition col = MapCoordinate(x, f.x0, f.inv);
            if (col.index < 1 || col.index >= f.SrcWidth) continue;
            const std::size_t at = static_cast<std::size_t>(col.index - 1) * 4;
            const std::uint8_t* p0 = src_row0 + at;  // P00, then P10 4 bytes on
            const std::uint8_t* p1 = src_row1 + at;  // P01, then P11
            std::uint8_t* d = dest_row + static_cast<std::size_t>(x - 1) * 4;
            for (int c = 0; c < 3; ++c) {  // blue, green, red; byte 3 untouched
                d[c] = Blend(p0[c], p0[c + 4], p1[c], p1[c + 4], col.fraction, row.fraction);
            }
        }
    }
}

void ZoomRoutine(const ZoomParams* Params, float AnchorX, float AnchorTopY,
                 std::int32_t MagTenths) {
    ZoomRoutineOn(CurrentZoomPath(), Params, AnchorX, AnchorTopY, MagTenths);
}

}  // namespace zoomdemo
