// The zoom routine in plain code, pixel by pixel: the reference for the fast
// paths (zoom_paths.h), which ZoomRoutine takes unless told otherwise. Every
// conversion to an integer rounds to nearest with ties to even, by the
// processor's current rounding mode (the default, which nothing in these
// programs changes).
#include "zoomdemo/zoom_routine.h"

#include "core/rounding.h"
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
    return core::ClampToByte(core::RoundToEven(v));
}

}  // namespace

ZoomFrame PrepareZoom(const ZoomParams& Params, float AnchorX, float AnchorTopY,
                      std::int32_t MagTenths) {
    ZoomFrame f;
    // Rows of exactly width x 4 bytes, one after the other.
    f.src = {Params.SrcBits, Params.SrcWidth, Params.SrcHeight, std::int64_t{Params.SrcWidth} * 4,
             core::PixelFormat::Bgrx32};
    f.dest = {Params.DestBits, Params.DestWidth, Params.DestHeight,
              std::int64_t{Params.DestWidth} * 4, core::PixelFormat::Bgrx32};
    // m = 3 gives 3.33333325, m = 100 gives 0.100000001.
    f.inv = static_cast<float>(1.0 / (static_cast<double>(MagTenths) / 10.0));
    f.x0 = AnchorX;
    f.y0 = static_cast<float>(static_cast<double>(Params.DestHeight) - AnchorTopY);
    return f;
}

void ZoomRows(const ZoomFrame& frame, std::int32_t y_high, std::int32_t y_low) {
    // Held in locals: the byte stores below may alias anything, and would
    // otherwise make the compiler reload the frame for every pixel.
    const core::ConstView src = frame.src;
    const core::View dest = frame.dest;
    const float inv = frame.inv, x0 = frame.x0, y0 = frame.y0;
    if (y_high > dest.height) y_high = dest.height;
    if (y_low < 1) y_low = 1;

    // Last pixel first, pixel (1, 1) last; each destination pixel is written
    // at most once, so bands may run in any order.
    for (std::int32_t y = y_high; y >= y_low; --y) {
        // sy depends on the row only: the same value every pixel would get.
        const SourcePosition row = MapCoordinate(y, y0, inv);
        if (row.index < 1 || row.index >= src.height) continue;
        // iy < SrcHeight, so iy - 1 and iy fit.
        const std::uint8_t* src_row0 = src.Row(static_cast<std::int32_t>(row.index - 1));
        const std::uint8_t* src_row1 = src.Row(static_cast<std::int32_t>(row.index));
        std::uint8_t* dest_row = dest.Row(y - 1);

        for (std::int32_t x = dest.width; x >= 1; --x) {
            const SourcePosition col = MapCoordinate(x, x0, inv);
            if (col.index < 1 || col.index >= src.width) continue;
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
