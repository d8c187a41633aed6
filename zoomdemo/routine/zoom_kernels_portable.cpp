// The row kernels in plain C++: the fallback where no SIMD set is known.
#include "zoom_kernels.h"
#include "zoomdemo/zoom_mapping.h"

namespace zoomdemo {

namespace {

void BlendAlongRow(const std::uint8_t* src_row, const ColumnTable& table, double* out,
                   double* /*scratch*/) {
    for (std::int32_t i = 0; i < table.n; ++i) {
        const std::uint8_t* p0 = src_row + std::size_t(table.src_column[i]) * 4;
        const double fx = table.fraction[i];
        for (int c = 0; c < 3; ++c) {
            const double q0 = p0[c], q1 = p0[c + 4];
            out[3 * i + c] = q0 + (q1 - q0) * fx;
        }
    }
}

void BlendAcrossRows(const double* a, const double* b, const double* fy, std::int32_t rows,
                     std::int32_t n, std::uint8_t* dest, std::size_t dest_stride) {
    for (std::int32_t j = 0; j < rows; ++j) {
        std::uint8_t* d = dest + std::size_t(j) * dest_stride;
        for (std::int32_t i = 0; i < n; ++i) {
            for (int c = 0; c < 3; ++c) {
                const double v = a[3 * i + c] + (b[3 * i + c] - a[3 * i + c]) * fy[j];
                long value = RoundToEven(v);
                if (value > 255) value = 255;
                if (value < 0) value = 0;
                d[4 * i + c] = static_cast<std::uint8_t>(value);
            }
        }
    }
}

}  // namespace

const RowKernels kPortableKernels = {BlendAlongRow, BlendAcrossRows, nullptr};

}  // namespace zoomdemo
