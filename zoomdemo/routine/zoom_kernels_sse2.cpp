// The row kernels with SSE2, the x86-64 baseline: two doubles a vector, so a
// column takes two vectors (blue and green, red and a spare lane) and four
// pixels take six.
#include <emmintrin.h>

#include <cstring>

#include "zoom_kernels.h"
#include "zoomdemo/zoom_mapping.h"

namespace zoomdemo {

namespace {

// The four bytes of a pixel as four 32-bit integers.
inline __m128i PixelAsInts(const std::uint8_t* p) {
    std::int32_t word;
    std::memcpy(&word, p, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
}

void BlendAlongRow(const std::uint8_t* src_row, const ColumnTable& table, double* out,
                   double* /*scratch*/) {
    for (std::int32_t i = 0; i < table.n; ++i) {
        const std::uint8_t* p0 = src_row + std::size_t(table.src_column[i]) * 4;
        const __m128i q0 = PixelAsInts(p0);
        const __m128i q1 = PixelAsInts(p0 + 4);
        const __m128d fx = _mm_set1_pd(table.fraction[i]);
        const __m128d q0_bg = _mm_cvtepi32_pd(q0), q1_bg = _mm_cvtepi32_pd(q1);
        const __m128d q0_rx = _mm_cvtepi32_pd(_mm_srli_si128(q0, 8));
        const __m128d q1_rx = _mm_cvtepi32_pd(_mm_srli_si128(q1, 8));
        // The fourth byte's lane is overwritten by the next column's store.
        _mm_storeu_pd(out + 3 * i, _mm_add_pd(q0_bg, _mm_mul_pd(_mm_sub_pd(q1_bg, q0_bg), fx)));
        _mm_storeu_pd(out + 3 * i + 2,
                      _mm_add_pd(q0_rx, _mm_mul_pd(_mm_sub_pd(q1_rx, q0_rx), fx)));
    }
}

// Two channels v = a + d * fy, rounded by the current mode (to nearest, ties
// to even), in the low two 32-bit lanes.
inline __m128i BlendAndRound(__m128d a, __m128d d, __m128d fy) {
    return _mm_cvtpd_epi32(_mm_add_pd(a, _mm_mul_pd(d, fy)));
}

void BlendAcrossRows(const double* a, const double* b, const double* fy, std::int32_t rows,
                     std::int32_t n, std::uint8_t* dest, std::size_t dest_stride) {
    // 16-bit lanes 0 to 2 of each half: one pixel's channels, lane 3 cleared.
    const __m128i three_words = _mm_set_epi32(0x0000FFFF, -1, 0x0000FFFF, -1);
    const __m128i fourth_bytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    std::int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        // Four pixels, six vectors; b - a once for all the rows of the pair.
        __m128d va[6], vd[6];
        for (int k = 0; k < 6; ++k) {
            va[k] = _mm_loadu_pd(a + 3 * i + 2 * k);
            vd[k] = _mm_sub_pd(_mm_loadu_pd(b + 3 * i + 2 * k), va[k]);
        }
        std::uint8_t* d = dest + 4 * std::size_t(i);
        for (std::int32_t j = 0; j < rows; ++j, d += dest_stride) {
            const __m128d vfy = _mm_set1_pd(fy[j]);
            const __m128i c0 = _mm_unpacklo_epi64(BlendAndRound(va[0], vd[0], vfy),
                                                  BlendAndRound(va[1], vd[1], vfy));  // B0 G0 R0 B1
            const __m128i c1 = _mm_unpacklo_epi64(BlendAndRound(va[2], vd[2], vfy),
                                                  BlendAndRound(va[3], vd[3], vfy));  // G1 R1 B2 G2
            const __m128i c2 = _mm_unpacklo_epi64(BlendAndRound(va[4], vd[4], vfy),
                                                  BlendAndRound(va[5], vd[5], vfy));  // R2 B3 G3 R3
            // Saturation to 16 bits here and to bytes below clamps to 0..255
            // exactly as the routine's clamp does.
            const __m128i w01 = _mm_packs_epi32(c0, c1);  // B0 G0 R0 B1 G1 R1 B2 G2
            const __m128i w2 = _mm_packs_epi32(c2, c2);   // R2 B3 G3 R3 ...
            const __m128i p0 = w01;
            const __m128i p1 = _mm_srli_si128(w01, 6);
            const __m128i p2 = _mm_or_si128(_mm_srli_si128(w01, 12), _mm_slli_si128(w2, 4));
            const __m128i p3 = _mm_srli_si128(w2, 2);
            const __m128i lo = _mm_and_si128(_mm_unpacklo_epi64(p0, p1), three_words);
            const __m128i hi = _mm_and_si128(_mm_unpacklo_epi64(p2, p3), three_words);
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
            const __m128i pixels =
                _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_and_si128(old, fourth_bytes));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), pixels);
        }
    }
    for (; i < n; ++i) {
        for (std::int32_t j = 0; j < rows; ++j) {
            std::uint8_t* d = dest + std::size_t(j) * dest_stride + 4 * std::size_t(i);
            for (int c = 0; c < 3; ++c) {
                const double v = a[3 * i + c] + (b[3 * i + c] - a[3 * i + c]) * fy[j];
                long value = RoundToEven(v);
                if (value > 255) value = 255;
                if (value < 0) value = 0;
                d[c] = static_cast<std::uint8_t>(value);
            }
        }
    }
}

}  // namespace

const RowKernels kSse2Kernels = {BlendAlongRow, BlendAcrossRows, nullptr};

}  // namespace zoomdemo
