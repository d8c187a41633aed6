// The area average's 2 x 2 means in SSSE3: each destination channel is
// the sum of two neighbouring bytes of two rows, so a byte shuffle puts the
// two bytes of each channel side by side and one multiply-add by ones per
// row sums them into 16-bit lanes.
//
// Compiled for SSSE3 by attribute, like the AVX2 kernels, and called only
// where the processor has it.
#include <tmmintrin.h>

#include "core/cpu_features.h"
#include "kernels.h"

namespace area_average {

VS_TARGET_SSSE3 void Ssse3Box2x2Means(const std::uint8_t* a, const std::uint8_t* b, int n,
                                                        std::uint8_t* out) {
    // Two destination pixels (six channels) from 12 source bytes: channel
    // 3 i + c pairs bytes 6 i + c and 6 i + 3 + c; the last two words zero.
    const __m128i pairs = _mm_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1);
    const __m128i ones = _mm_set1_epi8(1);
    const __m128i two = _mm_set1_epi16(2);
    int i = 0;
    // Each step reads 16 bytes of each row and stores 8, the last two
    // rewritten by the next step: while three pixels remain, both stay
    // within the rows.
    for (; i + 3 <= n; i += 2) {
        const __m128i ra = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 6 * i));
        const __m128i rb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 6 * i));
        const __m128i sum = _mm_add_epi16(_mm_maddubs_epi16(_mm_shuffle_epi8(ra, pairs), ones),
                                          _mm_maddubs_epi16(_mm_shuffle_epi8(rb, pairs), ones));
        const __m128i means = _mm_srli_epi16(_mm_add_epi16(sum, two), 2);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * i), _mm_packus_epi16(means, means));
    }
    Box2x2MeansTail(a, b, i, n, out);
}

}  // namespace area_average
