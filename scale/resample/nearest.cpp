// Method 0, nearest neighbour.
//
// Destination column k copies source column floor(SrcMaxX * k / DstMaxX)
// and row i source row floor(SrcMaxY * i / DstMaxY): the source pixel at or
// before the exact position, so the last source column and row are taken
// only where the position reaches them. Pure copies, no arithmetic on pixel
// values. A destination row whose source row is that of the row before it
// is a block copy of that row, padding included.
#include <algorithm>
#include <cstring>
#include <utility>

#include "band_kernels.h"
#include "core/stepped_quotient.h"

namespace scale {

namespace {
void NearestRowsPlain(const NearestMethod& method, std::int32_t y0, std::int32_t y1) {
    method.FillRowsPlain(y0, y1);
}
}  // namespace

NearestMethod::NearestMethod(const ScaleFrame& frame, KernelSet kernels)
    : frame_(frame), ColMap_(std::size_t(frame.DstMaxX()) + 1),
      kernels_(RunnableKernelSet(kernels)),
      band_(PickBand<Band>(kernels_, NearestRowsPlain, NearestRowsBaseline, NearestRowsAvx2)) {
    core::SteppedQuotient column(0, frame.SrcMaxX(), frame.DstMaxX());
    for (std::int32_t k = 0; k <= frame.DstMaxX(); ++k, column.Next()) {
        ColMap_[k] = std::int32_t(column.Quotient());
    }
    if (kernels_ == KernelSet::Avx2) BuildShuffleTables();
}

void NearestMethod::BuildShuffleTables() {
    const std::size_t row_bytes = std::size_t(frame_.Dst.PixelBytes());
    if (row_bytes < 32) return;
    const std::size_t blocks = (row_bytes + 31) / 32;
    ShuffleTables t;
    t.WindowStart.resize(2 * blocks);
    t.Mask.resize(32 * blocks);
    // The source byte that destination byte b copies.
    auto source_byte = [&](std::size_t b) {
        return 3 * std::int64_t{ColMap_[b / 3]} + std::int64_t(b % 3);
    };
    for (std::size_t j = 0; j < blocks; ++j) {
        const std::size_t block = std::min(32 * j, row_bytes - 32);
        for (std::size_t half = 0; half < 2; ++half) {
            const std::size_t first = block + 16 * half;
            std::int64_t low = source_byte(first), high = low;
            for (std::size_t b = first; b < first + 16; ++b) {
                low = std::min(low, source_byte(b));
                high = std::max(high, source_byte(b));
            }
            if (high - low > 15) return;  // shrinking too much for one window
            t.WindowStart[2 * j + half] = std::int32_t(low);
            t.ReadEnd = std::max(t.ReadEnd, low + 16);
            for (std::size_t b = first; b < first + 16; ++b) {
                t.Mask[32 * j + (b - block)] = std::uint8_t(source_byte(b) - low);
            }
        }
    }
    t.Usable = true;
    shuffles_ = std::move(t);
}

void NearestMethod::FillRowsPlain(std::int32_t y0, std::int32_t y1) const {
    const ScaleFrame& f = frame_;
    const std::size_t row_stride = std::size_t(f.Dst.stride);
    // Read once: the pixel stores could otherwise alias them.
    const std::int32_t last = f.DstMaxX();
    const std::int32_t* const col_map = ColMap_.data();
    // Matches no source row, so the first row of a band is built from the
    // source even where one pass would have copied it.
    std::int64_t last_sy = -2;
    for (std::int32_t i = y0; i < y1; ++i) {
        std::uint8_t* DstPtr = f.Dst.Row(i);
        const std::int64_t sy = std::int64_t{f.SrcMaxY()} * i / f.DstMaxY();
        if (sy == last_sy) {
            std::memcpy(DstPtr, DstPtr - row_stride, row_stride);
            continue;
        }
        last_sy = sy;
        const std::uint8_t* SrcPtr = f.Src.Row(std::int32_t(sy));
        std::int32_t column = 0;  // the cursor only moves forward
        for (std::int32_t k = 0; k <= last; ++k) {
            if (col_map[k] > column) {
                SrcPtr += 3 * std::ptrdiff_t{col_map[k] - column};
                column = col_map[k];
            }
            DstPtr[0] = SrcPtr[0];
            DstPtr[1] = SrcPtr[1];
            DstPtr[2] = SrcPtr[2];
            DstPtr += 3;
        }
    }
}

}  // namespace scale
