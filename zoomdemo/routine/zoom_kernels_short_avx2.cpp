// The short-fraction kernels with AVX2 (see ShortRowKernels): sixteen 16-bit
// lanes a vector, four columns (blue, green, red and the spare channel) a
// step along a row and eight pixels a step across rows.
//
// Only the functions marked VS_TARGET_AVX2 are compiled for AVX2.
#include <immintrin.h>

#include <cstddef>
#include <cstring>

#include "core/cpu_features.h"
#include "core/rounding.h"
#include "zoom_kernels.h"

namespace zoomdemo {

namespace {

// V / 2^shift rounded to nearest, ties to even; V >= 0.
inline int RoundShifted(int v, int shift) {
    // Shift 0 has no half to add, and 1 << -1 would be undefined.
    if (shift == 0) return v;
    return (v + (1 << (shift - 1)) - 1 + ((v >> shift) & 1)) >> shift;
}

// A column's pixel pair, the eight bytes as 16-bit lanes: p0 then p1.
VS_TARGET_AVX2 inline __m128i PairAsWords(const std::uint8_t* p) {
    // The copy through memcpy reads eight bytes at whatever alignment p has, without breaking the
    // aliasing rules.
    long long bytes;
    std::memcpy(&bytes, p, 8);
    return _mm_cvtepu8_epi16(_mm_cvtsi64_si128(bytes));
}

// Writes four lanes a column, scaled by 2^bits and not rounded, in the layout BlendAcrossRows
// reads back. The kx4 table holds four entries a column, so that one load covers the channels of
// four columns.
VS_TARGET_AVX2 void BlendAlongRow(const std::uint8_t* src_row, const ColumnTable& table,
                                  const std::int16_t* kx4, int bits, std::int16_t* out) {
    const std::int32_t* const src_column = table.src_column;
    const std::int32_t n = table.n;
    // The shift count depends on the call, so it sits in a register for the sll form rather than
    // being an immediate.
    const __m128i shift = _mm_cvtsi32_si128(bits);
    std::int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i q0 = PairAsWords(src_row + std::size_t(src_column[i]) * 4);
        const __m128i q1 = PairAsWords(src_row + std::size_t(src_column[i + 1]) * 4);
        const __m128i q2 = PairAsWords(src_row + std::size_t(src_column[i + 2]) * 4);
        const __m128i q3 = PairAsWords(src_row + std::size_t(src_column[i + 3]) * 4);
        // Columns 0 and 2 share one vector and 1 and 3 the other because the unpacks below work
        // within each 128-bit half; this pairing leaves the columns in ascending order without a
        // permute.
        const __m256i x = _mm256_inserti128_si256(_mm256_castsi128_si256(q0), q2, 1);
        const __m256i y = _mm256_inserti128_si256(_mm256_castsi128_si256(q1), q3, 1);
        const __m256i p0 = _mm256_unpacklo_epi64(x, y);  // columns i, i+1 | i+2, i+3
        const __m256i p1 = _mm256_unpackhi_epi64(x, y);
        const __m256i kx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kx4 + 4 * i));
        // A negative difference or a wrapped product does no harm: the sums are right modulo 2^16,
        // and the final value fits. With bits 2 and kx 3, the bytes 200 and 100 give 800 - 300 =
        // 500, which is 125 * 4.
        const __m256i a = _mm256_add_epi16(_mm256_sll_epi16(p0, shift),
                                           _mm256_mullo_epi16(_mm256_sub_epi16(p1, p0), kx));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), a);
    }
    // The last one to three columns. The spare channel is blended here too, so that the tail fills
    // the same four lanes as the vector loop.
    for (; i < n; ++i) {
        const std::uint8_t* p0 = src_row + std::size_t(src_column[i]) * 4;
        const int kx = kx4[4 * i];
        for (int c = 0; c < 4; ++c) {
            out[4 * i + c] = static_cast<std::int16_t>((p0[c] << bits) + (p0[c + 4] - p0[c]) * kx);
        }
    }
}

// Blends one pair of row buffers into the rows of dest, which differ only in their fy. The vector
// loop takes eight columns at a time and goes down the rows inside, so a and b are loaded once for
// the whole group of rows.
VS_TARGET_AVX2 void BlendAcrossRows(const std::int16_t* a, const std::int16_t* b,
                                    const double* fy, int bits, core::View dest) {
    const std::int32_t rows = dest.height, n = dest.width;
    const int total = 2 * bits;
    const __m128i shift = _mm_cvtsi32_si128(bits);
    const __m128i total_shift = _mm_cvtsi32_si128(total);
    // V + (2^(total-1) - 1) + (1 if the quotient is odd), shifted: ties to even.
    const __m256i below_half =
        _mm256_set1_epi16(static_cast<short>(total ? (1 << (total - 1)) - 1 : 0));
    // With total 0 both constants are zero, and the rounding below leaves V as it is, matching the
    // early return in RoundShifted.
    const __m256i odd = _mm256_set1_epi16(static_cast<short>(total ? 1 : 0));
    const __m256i fourth_bytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    // One weight per row of dest, so dest.height must not exceed kMaxRowsPerPair or the loop below
    // writes past the array.
    std::int32_t ky[kMaxRowsPerPair];
    for (std::int32_t j = 0; j < rows; ++j) ky[j] = static_cast<std::int32_t>(fy[j] * (1 << bits));
    std::int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 4 * i));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 4 * i + 16));
        const __m256i d0 = _mm256_sub_epi16(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 4 * i)), a0);
        const __m256i d1 = _mm256_sub_epi16(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 4 * i + 16)), a1);
        // The scaled a and the difference b - a do not depend on the row, so they are worked out
        // before the row loop.
        const __m256i a0s = _mm256_sll_epi16(a0, shift);
        const __m256i a1s = _mm256_sll_epi16(a1, shift);
        std::uint8_t* d = dest.bits + 4 * std::size_t(i);
        for (std::int32_t j = 0; j < rows; ++j, d += dest.stride) {
            const __m256i k = _mm256_set1_epi16(static_cast<short>(ky[j]));
            // V is kept modulo 2^16 and read as unsigned. With bits 4 the largest V is 255 * 256 =
            // 65280, above the signed range, so the shifts below must be logical ones. Adding 127
            // + 1 gives 65408, which still fits; with bits 5 V itself could overflow the lane.
            const __m256i v0 = _mm256_add_epi16(a0s, _mm256_mullo_epi16(d0, k));
            const __m256i v1 = _mm256_add_epi16(a1s, _mm256_mullo_epi16(d1, k));
            const __m256i r0 = _mm256_srl_epi16(
                _mm256_add_epi16(_mm256_add_epi16(v0, below_half),
                                 _mm256_and_si256(_mm256_srl_epi16(v0, total_shift), odd)),
                total_shift);
            const __m256i r1 = _mm256_srl_epi16(
                _mm256_add_epi16(_mm256_add_epi16(v1, below_half),
                                 _mm256_and_si256(_mm256_srl_epi16(v1, total_shift), odd)),
                total_shift);
            // Pixels 0 1 4 5 | 2 3 6 7 after the pack; the permute puts them in order.
            const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(r0, r1), 0xD8);
            // The spare channel must not reach dest, so the old pixels are read first and the
            // blend takes the top byte of each from them.
            const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                                _mm256_blendv_epi8(bytes, old, fourth_bytes));
        }
    }
    // Up to seven columns remain. They use the same ky and the same rounding in 32-bit integers,
    // so a pixel's value does not depend on which loop reached it.
    for (; i < n; ++i) {
        for (std::int32_t j = 0; j < rows; ++j) {
            std::uint8_t* d = dest.Row(j) + 4 * std::size_t(i);
            for (int c = 0; c < 3; ++c) {
                const int v = (a[4 * i + c] << bits) + (b[4 * i + c] - a[4 * i + c]) * ky[j];
                d[c] = core::ClampToByte(RoundShifted(v, total));
            }
        }
    }
}

}  // namespace

const ShortRowKernels kShortAvx2Kernels = {BlendAlongRow, BlendAcrossRows};

}  // namespace zoomdemo
