// The short-fraction kernels in plain C++ (see ShortRowKernels): integers
// in place of the routine's exact doubles.
#include "zoom_kernels.h"

namespace zoomdemo {

namespace {

// V / 2^shift rounded to nearest, ties to even; V >= 0.
inline int RoundShifted(int v, int shift) {
    if (shift == 0) return v;
    // Adding one less than half, plus one when the quotient is odd, lifts a tie up to the even
    // side. With shift 2, 6 (1.5) gives (6 + 1 + 1) >> 2 = 2, and 10 (2.5) gives (10 + 1 + 0) >> 2
    // = 2. Shift 0 returns earlier because 1 << -1 is undefined.
    return (v + (1 << (shift - 1)) - 1 + ((v >> shift) & 1)) >> shift;
}

void BlendAlongRow(const std::uint8_t* src_row, const ColumnTable& table,
                   const std::int16_t* kx4, int bits, std::int16_t* out) {
    for (std::int32_t i = 0; i < table.n; ++i) {
        const std::uint8_t* p0 = src_row + std::size_t(table.src_column[i]) * 4;
        const int kx = kx4[4 * i];
        for (int c = 0; c < 3; ++c) {
            // The result stays scaled by 2^bits, so nothing is rounded yet: with bits 2 and kx 1,
            // the bytes 10 and 20 give 40 + 10 = 50, which is 12.5 * 4.
            out[4 * i + c] = static_cast<std::int16_t>((p0[c] << bits) + (p0[c + 4] - p0[c]) * kx);
        }
        out[4 * i + 3] = 0;
    }
}

void BlendAcrossRows(const std::int16_t* a, const std::int16_t* b, const double* fy,
                     std::int32_t rows, std::int32_t n, int bits, std::uint8_t* dest,
                     std::size_t dest_stride) {
    for (std::int32_t j = 0; j < rows; ++j) {
        const int ky = static_cast<int>(fy[j] * (1 << bits));  // exact
        std::uint8_t* d = dest + std::size_t(j) * dest_stride;
        for (std::int32_t i = 0; i < n; ++i) {
            for (int c = 0; c < 3; ++c) {
                const int v = (a[4 * i + c] << bits) + (b[4 * i + c] - a[4 * i + c]) * ky;
                // Both a and ky carry a factor 2^bits, hence the shift by twice bits.
                int value = RoundShifted(v, 2 * bits);
                if (value > 255) value = 255;
                d[4 * i + c] = static_cast<std::uint8_t>(value);
            }
        }
    }
}

}  // namespace

const ShortRowKernels kShortPortableKernels = {BlendAlongRow, BlendAcrossRows};

}  // namespace zoomdemo
