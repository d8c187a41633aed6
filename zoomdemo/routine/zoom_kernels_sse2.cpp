// The row kernels with SSE2, the x86-64 baseline (zoom_blend_sse2.h).
#include "zoom_blend_sse2.h"
#include "zoom_kernels.h"

namespace zoomdemo {

namespace {

void BlendAlongRow(const std::uint8_t* src_row, const ColumnTable& table, double* out,
                   double* /*scratch*/) {
    BlendColumnsAlongRowSse2(0, src_row, table, out);
}

void BlendAcrossRows(const double* a, const double* b, const double* fy, core::View dest) {
    BlendPixelsAcrossRowsSse2(0, a, b, fy, dest);
}

}  // namespace

const RowKernels kSse2Kernels = {BlendAlongRow, BlendAcrossRows, nullptr, nullptr};

}  // namespace zoomdemo
