// The row kernels' arithmetic in plain code, one body for every kernel set:
// the portable kernels are these functions, and the vector kernels call them
// for the columns left over after their last whole vector. They carry no
// instruction-set mark, so each kernel that inlines them compiles them with
// its own instructions, and a copy left out of line is plain code that runs
// everywhere.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/bitmap.h"
#include "core/rounding.h"
#include "zoom_kernels.h"

namespace zoomdemo {

// RowKernels::blend_along_row for the columns first..n-1.
inline void BlendColumnsAlongRow(std::int32_t first, const std::uint8_t* src_row,
                                 const ColumnTable& table, double* out) {
    const std::int32_t* const src_column = table.src_column;
    const double* const fraction = table.fraction;
    for (std::int32_t i = first; i < table.n; ++i) {
        const std::uint8_t* p0 = src_row + std::size_t(src_column[i]) * 4;
        const double fx = fraction[i];
        double* o = out + 3 * std::size_t(i);
        for (int c = 0; c < 3; ++c) {
            const double q0 = p0[c], q1 = p0[c + 4];
            o[c] = q0 + (q1 - q0) * fx;
        }
    }
}

// RowKernels::blend_across_rows for the pixels first..n-1 of every row of
// `dest`.
inline void BlendPixelsAcrossRows(std::int32_t first, const double* a, const double* b,
                                  const double* fy, core::View dest) {
    for (std::int32_t j = 0; j < dest.height; ++j) {
        std::uint8_t* d = dest.Row(j);
        for (std::int32_t i = first; i < dest.width; ++i) {
            for (int c = 0; c < 3; ++c) {
                const std::size_t k = 3 * std::size_t(i) + c;
                const double v = a[k] + (b[k] - a[k]) * fy[j];
                d[4 * std::size_t(i) + c] = core::ClampToByte(core::RoundToEven(v));
            }
        }
    }
}

}  // namespace zoomdemo
