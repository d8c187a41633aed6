// The area average's kernels in SSE2, which every x86-64 processor has.
//
// Products are taken by _mm_madd_epi16 on 32-bit lanes whose upper 16 bits
// are zero: (a, 0) . (w, 0) = a * w, exact for a <= 255 and w < 2^15.
// Divisions are LaneDivider's, one 32 x 32 -> 64-bit multiply per lane.
#include <emmintrin.h>

#include "core/cpu_features.h"
#include "kernels.h"

namespace area_average {
namespace {

// Handles 16 lanes a step by widening bytes to 32 bits, scaling them by the row's weight and
// adding the rows up. The additions wrap at 2^32, so 255 times the sum of the weights has to stay
// below that. A byte of 200 under weight 300 adds 60000 to its lane.
void VerticalSums(const std::uint8_t* const* rows, const std::int32_t* weights, int count,
                  int lanes, std::uint32_t* sums) {
    const __m128i zero = _mm_setzero_si128();
    int k = 0;
    for (; k + 16 <= lanes; k += 16) {
        __m128i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
        for (int r = 0; r < count; ++r) {
            const __m128i w = _mm_set1_epi32(weights[r]);
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + k));
            // Unpacking keeps byte order: lo has bytes 0 to 7 and hi 8 to 15, so acc0 to acc3 end
            // up with consecutive groups of four lanes.
            const __m128i lo = _mm_unpacklo_epi8(x, zero);
            const __m128i hi = _mm_unpackhi_epi8(x, zero);
            acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(lo, zero), w));
            acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(lo, zero), w));
            acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi16(hi, zero), w));
            acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi16(hi, zero), w));
        }
        auto* out = reinterpret_cast<__m128i*>(sums + k);
        _mm_storeu_si128(out, acc0);
        _mm_storeu_si128(out + 1, acc1);
        _mm_storeu_si128(out + 2, acc2);
        _mm_storeu_si128(out + 3, acc3);
    }
    VerticalSumsTail(rows, weights, count, k, lanes, sums);
}

// Four lanes of divide(n).
inline __m128i Divide(__m128i n, __m128i m, __m128i s) {
    // The multiply reads only the low 32 bits of each 64-bit half, hence the even lanes here and
    // the odd ones shifted down for a second multiply.
    const __m128i even = _mm_srl_epi64(_mm_mul_epu32(n, m), s);
    const __m128i odd = _mm_srl_epi64(_mm_mul_epu32(_mm_srli_epi64(n, 32), m), s);
    // Quotients are below 256, so the even lanes' upper halves are zero.
    return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
}

// Taps lie 3 entries apart because B, G and R are interleaved. With 2 taps, lane 0 is sums[0] +
// sums[3], and seven entries are read.
inline __m128i BlockSum(const std::uint32_t* sums, int taps) {
    __m128i sum = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums));
    for (int t = 1; t < taps; ++t)
        sum = _mm_add_epi32(sum, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 3 * t)));
    return sum;
}

// Output k adds sums[k], sums[k + 3] and so on, so sums must hold lanes + 3 * (taps - 1) entries.
// Adding half first turns the truncating division into rounding: with divisor 4 and half 2, a sum
// of 11 gives 13 / 4 = 3.
void BlockMeans(const std::uint32_t* sums, int taps, int lanes, std::uint32_t half,
                LaneDivider divide, std::uint8_t* out) {
    const __m128i m = _mm_set1_epi32(static_cast<int>(divide.m));
    // The shift takes its count from the whole low 64 bits, so s is set in the lowest lane alone;
    // repeated in every lane, a nonzero s would make a huge count and clear the result.
    const __m128i s = _mm_cvtsi32_si128(static_cast<int>(divide.s));
    const __m128i h = _mm_set1_epi32(static_cast<int>(half));
    int k = 0;
    for (; k + 16 <= lanes; k += 16) {
        __m128i q[4];
        for (int v = 0; v < 4; ++v)
            q[v] = Divide(_mm_add_epi32(BlockSum(sums + k + 4 * v, taps), h), m, s);
        // Values below 256 pass the signed 16-bit pack unchanged.
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(q[0], q[1]),
                                                _mm_packs_epi32(q[2], q[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), packed);
    }
    BlockMeansTail(sums, taps, k, lanes, half, divide, out);
}

// Works straight from the rows in unsigned 16-bit lanes, so the weighted sum plus half must stay
// below 65536. With half as half the divisor, a divisor of 256 still fits: 255 * 256 + 128 =
// 65408.
void NarrowBlockMeans(const std::uint8_t* const* rows, const std::int32_t* weights, int count,
                      int taps, int lanes, std::uint32_t half, NarrowDivider divide,
                      std::uint8_t* out) {
    // Here lanes counts the bytes of a row, and the last tap reads 3 * (taps - 1) bytes ahead.
    // With 48 lanes and 2 taps the limit is 45: steps start at 0 and 16, and the tail does 32 to
    // 44.
    const int limit = lanes - 3 * (taps - 1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i h = _mm_set1_epi16(static_cast<short>(half));
    const __m128i m = _mm_set1_epi16(static_cast<short>(divide.m));
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(divide.shift));
    int k = 0;
    for (; k + 16 <= limit; k += 16) {
        __m128i lo = h, hi = h;
        for (int r = 0; r < count; ++r) {
            __m128i block_lo = zero, block_hi = zero;
            for (int t = 0; t < taps; ++t) {
                const __m128i x =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + k + 3 * t));
                block_lo = _mm_add_epi16(block_lo, _mm_unpacklo_epi8(x, zero));
                block_hi = _mm_add_epi16(block_hi, _mm_unpackhi_epi8(x, zero));
            }
            const __m128i w = _mm_set1_epi16(static_cast<short>(weights[r]));
            lo = _mm_add_epi16(lo, _mm_mullo_epi16(block_lo, w));
            hi = _mm_add_epi16(hi, _mm_mullo_epi16(block_hi, w));
        }
        // Taking the high half divides by 2^16 before the shift. With m = 43691 and shift 1, n =
        // 10 gives 436910, then 6, then 3, which is 10 / 3.
        lo = _mm_srl_epi16(_mm_mulhi_epu16(lo, m), shift);
        hi = _mm_srl_epi16(_mm_mulhi_epu16(hi, m), shift);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(lo, hi));
    }
    NarrowBlockMeansTail(rows, weights, count, taps, k, limit, half, divide, out);
}

}  // namespace

// The table is built once, on the first call. Its last entry is null on processors without SSSE3.
const Kernels& Sse2Kernels() {
    static const Kernels kernels{
        VerticalSums, BlockMeans, NarrowBlockMeans,
        core::ProcessorFeatures().ssse3 ? Ssse3Box2x2Means : nullptr};
    return kernels;
}

}  // namespace area_average
