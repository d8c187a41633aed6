// The row kernels in plain C++: the fallback where no SIMD set is known.
#include "zoom_blend.h"
#include "zoom_kernels.h"

namespace zoomdemo {

namespace {

void BlendAlongRow(const std::uint8_t* src_row, const ColumnTable& table, double* out,
                   double* /*scratch*/) {
    BlendColumnsAlongRow(0, src_row, table, out);
}

void BlendAcrossRows(const double* a, const double* b, const double* fy, core::View dest) {
    BlendPixelsAcrossRows(0, a, b, fy, dest);
}

}  // namespace

const RowKernels kPortableKernels = {BlendAlongRow, BlendAcrossRows, nullptr, nullptr};

}  // namespace zoomdemo
