// Method 0 from the column table, a row at a time: the band walk and the
// baseline kernel (nearest_rows.h), portable C++.
#include "band_kernels.h"
#include "nearest_rows.h"

namespace scale {

void NearestRows(const NearestMethod& method, std::int32_t y0, std::int32_t y1,
                 NearestRowFn make_row) {
    const ScaleFrame& f = method.Frame();
    const std::size_t row_stride = std::size_t(f.Dst.stride);
    std::int32_t last_sy = -2;  // a band's first row is always made
    for (std::int32_t i = y0; i < y1; ++i) {
        std::uint8_t* dst = f.Dst.Row(i);
        const std::int32_t sy = NearestSourceRow(f, i);
        if (sy == last_sy) {
            std::memcpy(dst, dst - row_stride, row_stride);
            continue;
        }
        last_sy = sy;
        make_row(method, f.Src.Row(sy), dst);
    }
}

void NearestRowsBaseline(const NearestMethod& method, std::int32_t y0, std::int32_t y1) {
    NearestRows(method, y0, y1, NearestRowByMoves);
}

}  // namespace scale
