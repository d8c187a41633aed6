// What the row kernels of method 0 share: the walk down a band, which
// copies a row whose source row is that of the row before, and the
// portable way to make a row from its source row.
#pragma once

#include <cstdint>
#include <cstring>

#include "scale/resample_kernels.h"

namespace scale {

// The source row of destination row i: the one at or before its exact
// position, floor(SrcMaxY * i / DstMaxY).
inline std::int32_t NearestSourceRow(const ScaleFrame& f, std::int32_t i) {
    return std::int32_t(std::int64_t{f.SrcMaxY()} * i / f.DstMaxY());
}

// Makes one destination row, `out`, from its source row `src`.
using NearestRowFn = void (*)(const NearestMethod& method, const std::uint8_t* src,
                              std::uint8_t* out);

// Destination rows [y0, y1): each row whose source row is that of the row
// before copies that row whole, padding included, as the plain method does;
// every other row (a band's first always) is made by `make_row`.
void NearestRows(const NearestMethod& method, std::int32_t y0, std::int32_t y1,
                 NearestRowFn make_row);

// A row from the column table, each pixel one 4-byte move. The fourth byte
// lands on the next pixel, which is written after it, so only the last
// pixel is copied as 3 bytes and padding is never touched. Every column but
// the last reads a source column before the last one
// (floor(SrcMaxX * k / DstMaxX) < SrcMaxX for k < DstMaxX), so the fourth
// byte read lies in the row too; a row one pixel wide has padding.
inline void NearestRowByMoves(const NearestMethod& method, const std::uint8_t* src,
                              std::uint8_t* out) {
    const std::int32_t last = method.Frame().DstMaxX();
    const std::int32_t* const col_map = method.ColMap().data();
    for (std::int32_t k = 0; k < last; ++k, out += 3) {
        std::uint32_t pixel;
        std::memcpy(&pixel, src + 3 * std::ptrdiff_t{col_map[k]}, 4);
        std::memcpy(out, &pixel, 4);
    }
    std::memcpy(out, src + 3 * std::ptrdiff_t{col_map[last]}, 3);
}

}  // namespace scale
