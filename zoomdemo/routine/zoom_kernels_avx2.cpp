// The row kernels with AVX2: four doubles a vector, so blending along a row
// does one column (blue, green, red and a spare lane) a step, and blending
// across rows does four pixels (twelve channels, three vectors) a step.
// Compiled with -mavx2 only: no fused multiply-add may enter.
//
// Everything here stays in this file's anonymous namespace and no inline
// function of a shared header is used: the linker keeps one copy of such a
// function for the whole program, and a copy compiled for AVX2 would then
// run on processors without it.
#include <immintrin.h>

#include <cstring>

#include "zoom_kernels.h"

namespace zoomdemo {

namespace {

inline long RoundToEven(double v) { return _mm_cvtsd_si64(_mm_set_sd(v)); }

inline __m256d PixelAsDoubles(const std::uint8_t* p) {
    std::int32_t word;
    std::memcpy(&word, p, 4);
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(word)));
}

void BlendAlongRow(const std::uint8_t* src_row, const std::size_t* src_offset,
                   const double* fraction, std::int32_t n, double* out) {
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint8_t* p0 = src_row + src_offset[i];
        // The fourth byte rides along in lane 3 and is overwritten by the
        // next column's store (or lands in the row's spare last double).
        const __m256d q0 = PixelAsDoubles(p0);
        const __m256d q1 = PixelAsDoubles(p0 + 4);
        const __m256d fx = _mm256_broadcast_sd(fraction + i);
        _mm256_storeu_pd(out + 3 * i, _mm256_add_pd(q0, _mm256_mul_pd(_mm256_sub_pd(q1, q0), fx)));
    }
}

inline __m128i BlendAndRound(const double* a, const double* b, __m256d fy) {
    const __m256d va = _mm256_loadu_pd(a);
    const __m256d vb = _mm256_loadu_pd(b);
    // Rounds by the current mode: to nearest, ties to even.
    return _mm256_cvtpd_epi32(_mm256_add_pd(va, _mm256_mul_pd(_mm256_sub_pd(vb, va), fy)));
}

void BlendAcrossRows(const double* a, const double* b, double fy, std::int32_t n,
                     std::uint8_t* dest) {
    const __m256d vfy = _mm256_set1_pd(fy);
    // Twelve channel bytes spread to four pixels, the fourth byte of each
    // left zero for the destination's own to be put back.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
    const __m128i fourth_bytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    std::int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i c0 = BlendAndRound(a + 3 * i, b + 3 * i, vfy);      // B0 G0 R0 B1
        const __m128i c1 = BlendAndRound(a + 3 * i + 4, b + 3 * i + 4, vfy);  // G1 R1 B2 G2
        const __m128i c2 = BlendAndRound(a + 3 * i + 8, b + 3 * i + 8, vfy);  // R2 B3 G3 R3
        // Saturating packs clamp to 0..255 exactly as the routine's clamp does.
        const __m128i bytes =
            _mm_packus_epi16(_mm_packs_epi32(c0, c1), _mm_packs_epi32(c2, c2));
        std::uint8_t* d = dest + 4 * i;
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        const __m128i pixels =
            _mm_or_si128(_mm_shuffle_epi8(bytes, spread), _mm_and_si128(old, fourth_bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), pixels);
    }
    for (; i < n; ++i) {
        for (int c = 0; c < 3; ++c) {
            const double v = a[3 * i + c] + (b[3 * i + c] - a[3 * i + c]) * fy;
            long value = RoundToEven(v);
            if (value > 255) value = 255;
            if (value < 0) value = 0;
            dest[4 * i + c] = static_cast<std::uint8_t>(value);
        }
    }
}

}  // namespace

const RowKernels kAvx2Kernels = {BlendAlongRow, BlendAcrossRows};

}  // namespace zoomdemo
