// The row kernels' arithmetic with SSE2, the x86-64 baseline: two doubles a
// vector, so a column takes two vectors (blue and green, red and a spare
// lane) and four pixels take six. Plain inline functions like those of
// zoom_blend.h: the SSE2 kernels are these, and the AVX2 kernels call them
// where a wider vector gains nothing, compiled there with AVX2's encoding.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/bitmap.h"
#include "zoom_blend.h"
#include "zoom_kernels.h"

namespace zoomdemo {

// The four bytes of a pixel as four 32-bit integers.
inline __m128i PixelAsInts(const std::uint8_t* p) {
    std::int32_t word;
    std::memcpy(&word, p, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
}

// As BlendColumnsAlongRow (zoom_blend.h), a column in two vectors.
inline void BlendColumnsAlongRowSse2(std::int32_t first, const std::uint8_t* src_row,
                                     const ColumnTable& table, double* out) {
    for (std::int32_t i = first; i < table.n; ++i) {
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

// As BlendPixelsAcrossRows (zoom_blend.h), four pixels a step.
inline void BlendPixelsAcrossRowsSse2(std::int32_t first, const double* a, const double* b,
                                      const double* fy, core::View dest) {
    const std::int32_t rows = dest.height, n = dest.width;
    // 16-bit lanes 0 to 2 of each half: one pixel's channels, lane 3 cleared.
    const __m128i three_words = _mm_set_epi32(0x0000FFFF, -1, 0x0000FFFF, -1);
    const __m128i fourth_bytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    std::int32_t i = first;
    for (; i + 4 <= n; i += 4) {
        // Four pixels, six vectors; b - a once for all the rows of the pair.
        __m128d va[6], vd[6];
        for (int k = 0; k < 6; ++k) {
            va[k] = _mm_loadu_pd(a + 3 * i + 2 * k);
            vd[k] = _mm_sub_pd(_mm_loadu_pd(b + 3 * i + 2 * k), va[k]);
        }
        std::uint8_t* d = dest.bits + 4 * std::size_t(i);
        for (std::int32_t j = 0; j < rows; ++j, d += dest.stride) {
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
    BlendPixelsAcrossRows(i, a, b, fy, dest);
}

}  // namespace zoomdemo
