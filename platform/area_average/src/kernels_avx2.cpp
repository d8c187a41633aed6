// The area average's kernels in AVX2: the SSE2 kernels' arithmetic on
// eight lanes. Only these functions are compiled for AVX2 (by attribute, not
// by a flag for the whole file); they run only when the processor has it.
#include <immintrin.h>

#include "core/cpu_features.h"
#include "kernels.h"

namespace area_average {
namespace {

VS_TARGET_AVX2 void VerticalSums(const std::uint8_t* const* rows, const std::int32_t* weights,
                                 int count, int lanes, std::uint32_t* sums) {
    int k = 0;
    for (; k + 32 <= lanes; k += 32) {
        __m256i acc[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(),
                          _mm256_setzero_si256(), _mm256_setzero_si256()};
        for (int r = 0; r < count; ++r) {
            const __m256i w = _mm256_set1_epi32(weights[r]);
            const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + k));
            const __m128i x1 =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + k + 16));
            const __m128i parts[4] = {x0, _mm_srli_si128(x0, 8), x1, _mm_srli_si128(x1, 8)};
            for (int v = 0; v < 4; ++v)
                acc[v] = _mm256_add_epi32(
                    acc[v], _mm256_madd_epi16(_mm256_cvtepu8_epi32(parts[v]), w));
        }
        for (int v = 0; v < 4; ++v)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + k + 8 * v), acc[v]);
    }
    VerticalSumsTail(rows, weights, count, k, lanes, sums);
}

VS_TARGET_AVX2 inline __m256i Divide(__m256i n, __m256i m, __m128i s) {
    const __m256i even = _mm256_srl_epi64(_mm256_mul_epu32(n, m), s);
    const __m256i odd = _mm256_srl_epi64(_mm256_mul_epu32(_mm256_srli_epi64(n, 32), m), s);
    return _mm256_or_si256(even, _mm256_slli_epi64(odd, 32));
}

VS_TARGET_AVX2 inline __m256i BlockSum(const std::uint32_t* sums, int taps) {
    __m256i sum = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums));
    for (int t = 1; t < taps; ++t)
        sum = _mm256_add_epi32(
            sum, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + 3 * t)));
    return sum;
}

VS_TARGET_AVX2 void BlockMeans(const std::uint32_t* sums, int taps, int lanes, std::uint32_t half,
                        LaneDivider divide, std::uint8_t* out) {
    const __m256i m = _mm256_set1_epi32(static_cast<int>(divide.m));
    const __m128i s = _mm_cvtsi32_si128(static_cast<int>(divide.s));
    const __m256i h = _mm256_set1_epi32(static_cast<int>(half));
    // The packs work within 128-bit halves; this puts the four vectors'
    // quarters back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int k = 0;
    for (; k + 32 <= lanes; k += 32) {
        __m256i q[4];
        for (int v = 0; v < 4; ++v)
            q[v] = Divide(_mm256_add_epi32(BlockSum(sums + k + 8 * v, taps), h), m, s);
        const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(q[0], q[1]),
                                                   _mm256_packs_epi32(q[2], q[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                            _mm256_permutevar8x32_epi32(packed, order));
    }
    BlockMeansTail(sums, taps, k, lanes, half, divide, out);
}

VS_TARGET_AVX2 void NarrowBlockMeans(const std::uint8_t* const* rows, const std::int32_t* weights,
                                     int count, int taps, int lanes, std::uint32_t half,
                                     NarrowDivider divide, std::uint8_t* out) {
    const int limit = lanes - 3 * (taps - 1);
    const __m256i h = _mm256_set1_epi16(static_cast<short>(half));
    const __m256i m = _mm256_set1_epi16(static_cast<short>(divide.m));
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(divide.shift));
    int k = 0;
    for (; k + 32 <= limit; k += 32) {
        __m256i lo = h, hi = h;
        for (int r = 0; r < count; ++r) {
            __m256i block_lo = _mm256_setzero_si256(), block_hi = _mm256_setzero_si256();
            for (int t = 0; t < taps; ++t) {
                const std::uint8_t* p = rows[r] + k + 3 * t;
                block_lo = _mm256_add_epi16(
                    block_lo,
                    _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
                block_hi = _mm256_add_epi16(
                    block_hi, _mm256_cvtepu8_epi16(
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16))));
            }
            const __m256i w = _mm256_set1_epi16(static_cast<short>(weights[r]));
            lo = _mm256_add_epi16(lo, _mm256_mullo_epi16(block_lo, w));
            hi = _mm256_add_epi16(hi, _mm256_mullo_epi16(block_hi, w));
        }
        lo = _mm256_srl_epi16(_mm256_mulhi_epu16(lo, m), shift);
        hi = _mm256_srl_epi16(_mm256_mulhi_epu16(hi, m), shift);
        // The pack interleaves the halves; 0xD8 puts the quarters in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                            _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8));
    }
    NarrowBlockMeansTail(rows, weights, count, taps, k, limit, half, divide, out);
}

// Sixteen bytes from p in the low half and sixteen from p + 12 in the high.
VS_TARGET_AVX2 inline __m256i LoadTwelveApart(const std::uint8_t* p) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
}

// Ssse3Box2x2Means' steps on both halves: four destination pixels from 24
// bytes of each row, each half pairing the bytes of two pixels.
VS_TARGET_AVX2 void Box2x2Means(const std::uint8_t* a, const std::uint8_t* b, int n,
                                std::uint8_t* out) {
    const __m256i pairs = _mm256_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1, 0,
                                           3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1);
    const __m256i ones = _mm256_set1_epi8(1);
    const __m256i two = _mm256_set1_epi16(2);
    int i = 0;
    // Each step reads bytes [6 i, 6 i + 28) of each row and stores 8 bytes
    // at 3 i and at 3 i + 6, two of each rewritten after: while five pixels
    // remain, all stay within the rows.
    for (; i + 5 <= n; i += 4) {
        const __m256i ra = LoadTwelveApart(a + 6 * i);
        const __m256i rb = LoadTwelveApart(b + 6 * i);
        const __m256i sum =
            _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(ra, pairs), ones),
                             _mm256_maddubs_epi16(_mm256_shuffle_epi8(rb, pairs), ones));
        const __m256i means = _mm256_srli_epi16(_mm256_add_epi16(sum, two), 2);
        const __m256i packed = _mm256_packus_epi16(means, means);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * i), _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * i + 6),
                         _mm256_extracti128_si256(packed, 1));
    }
    Box2x2MeansTail(a, b, i, n, out);
}

}  // namespace

const Kernels& Avx2Kernels() {
    static constexpr Kernels kernels{VerticalSums, BlockMeans, NarrowBlockMeans,
                                             Box2x2Means};
    return kernels;
}

}  // namespace area_average
