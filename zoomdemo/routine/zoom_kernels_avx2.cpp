// The row kernels with AVX2: four doubles a vector, so a column (blue,
// green, red and a spare lane) fills one vector when blending along a row,
// and eight pixels (twenty-four channels) fill six when blending across
// rows. Only the functions marked VS_TARGET_AVX2 are compiled for AVX2 (and
// nothing more: no fused multiply-add may enter the bit-exact path); the
// shared SSE2 bodies they call for the last columns of a row are compiled
// into them.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/avx2_pixels.h"
#include "core/cpu_features.h"
#include "core/rounding.h"
#include "zoom_blend.h"
#include "zoom_blend_sse2.h"
#include "zoom_kernels.h"

namespace zoomdemo {

namespace {

// One column's blue, green, red (and the spare lane) from its pair's doubles.
VS_TARGET_AVX2 inline __m256d BlendColumn(const double* pairs, std::ptrdiff_t slot,
                                          const double* fx) {
    const double* pair = pairs + slot;
    return _mm256_add_pd(_mm256_load_pd(pair),
                         _mm256_mul_pd(_mm256_load_pd(pair + 4), _mm256_broadcast_sd(fx)));
}

VS_TARGET_AVX2 void BlendAlongRow(const std::uint8_t* src_row, const ColumnTable& table,
                                  double* out, double* scratch) {
    // Locals: the stores to `out` could alias the table for all the compiler knows.
    const std::int32_t* const src_column = table.src_column;
    const std::int32_t* const pair_slot = table.pair_slot;
    const double* const fraction = table.fraction;
    const std::int32_t n = table.n;
    if (n < table.src_pixels || !table.ascending) {
        // Shrinking (fewer columns than source pixels), or columns that run
        // backwards: each column on its own, in one vector (the SSE2 body's
        // two vectors a column take 1.6 times as long at magnification 0.7).
        for (std::int32_t i = 0; i < n; ++i) {
            const std::uint8_t* p0 = src_row + std::size_t(src_column[i]) * 4;
            // The fourth byte rides along in lane 3 and is overwritten by the
            // next column's store (or lands in the row's spare last double).
            const __m256d q0 = core::FourBytesAsDoubles(p0);
            const __m256d q1 = core::FourBytesAsDoubles(p0 + 4);
            const __m256d fx = _mm256_broadcast_sd(fraction + i);
            _mm256_storeu_pd(out + 3 * i,
                             _mm256_add_pd(q0, _mm256_mul_pd(_mm256_sub_pd(q1, q0), fx)));
        }
        return;
    }
    // Enlarging: several columns share a pixel pair, so each source pixel
    // becomes doubles once, beside its difference to the next one, a chunk
    // of pairs at a time while the columns walk through them: a column's
    // pair lies at its slot less the chunk's first slot.
    const std::int32_t last_pair = table.src_lowest + table.src_pixels - 2;
    std::int32_t i = 0;
    while (i < n) {
        const std::int32_t chunk_first = src_column[i];
        const std::int32_t pairs_left = last_pair + 1 - chunk_first;
        const std::int32_t chunk_end =
            chunk_first + (pairs_left < kPairsPerChunk ? pairs_left : kPairsPerChunk);
        const std::uint8_t* p = src_row + std::size_t(chunk_first) * 4;
        const std::ptrdiff_t chunk_slot = pair_slot[i];
        __m256d q0 = core::FourBytesAsDoubles(p);
        for (std::int32_t k = 0; k < chunk_end - chunk_first; ++k) {
            const __m256d q1 = core::FourBytesAsDoubles(p + 4 * std::size_t(k + 1));
            _mm256_store_pd(scratch + 8 * k, q0);
            _mm256_store_pd(scratch + 8 * k + 4, _mm256_sub_pd(q1, q0));
            q0 = q1;
        }
        // Four columns a step, moved into place (B0 G0 R0 B1, G1 R1 B2 G2,
        // R2 B3 G3 R3) to be stored as three whole vectors.
        for (; i + 4 <= n && src_column[i + 3] < chunk_end; i += 4) {
            const std::int32_t* at = pair_slot + i;
            const __m256d h0 = BlendColumn(scratch, at[0] - chunk_slot, fraction + i);
            const __m256d h1 = BlendColumn(scratch, at[1] - chunk_slot, fraction + i + 1);
            const __m256d h2 = BlendColumn(scratch, at[2] - chunk_slot, fraction + i + 2);
            const __m256d h3 = BlendColumn(scratch, at[3] - chunk_slot, fraction + i + 3);
            _mm256_storeu_pd(out + 3 * i,
                             _mm256_blend_pd(h0, _mm256_permute4x64_pd(h1, 0x00), 0x8));
            _mm256_storeu_pd(out + 3 * i + 4,
                             _mm256_blend_pd(_mm256_permute4x64_pd(h1, 0x09),
                                             _mm256_permute4x64_pd(h2, 0x40), 0xC));
            _mm256_storeu_pd(out + 3 * i + 8,
                             _mm256_blend_pd(_mm256_permute4x64_pd(h2, 0x02),
                                             _mm256_permute4x64_pd(h3, 0x90), 0xE));
        }
        for (; i < n && src_column[i] < chunk_end; ++i) {
            _mm256_storeu_pd(out + 3 * i,
                             BlendColumn(scratch, pair_slot[i] - chunk_slot, fraction + i));
        }
    }
}

// a * 2^23 for the eight values of one step (two runs of the windows), in
// 32-bit integers, from the step's window bytes: the shuffle gives each
// value's p0 + p1 * 2^16, one multiply-add of the 16-bit halves p1 - p0,
// and p0 * 2^23 + (p1 - p0) * scale needs no rounding.
VS_TARGET_AVX2 inline __m256i ScaledStep(__m256i bytes, const std::uint8_t* control,
                                         const std::int32_t* scale) {
    const __m256i pairs =
        _mm256_shuffle_epi8(bytes, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(control)));
    const __m256i difference = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x0001FFFF));  // -1, 1
    const __m256i p0 = _mm256_and_si256(pairs, _mm256_set1_epi32(0xFFFF));
    return _mm256_add_epi32(
        _mm256_slli_epi32(p0, 23),
        _mm256_mullo_epi32(difference,
                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(scale))));
}

// Eight values a step in integers (see WindowTable), made doubles exactly.
// Against turning every pixel into doubles and moving columns into place,
// it needs no table of pairs and half the instructions.
VS_TARGET_AVX2 void BlendAlongRowByWindows(const std::uint8_t* src_row, const ColumnTable& table,
                                           const WindowTable& windows, double* out) {
    const std::int32_t* const window = windows.window;
    const std::uint8_t* const control = windows.control;
    const std::int32_t* const scale = windows.scale;
    const std::int32_t steps = windows.runs / 2;
    if (windows.shared) {
        // One window for both lanes, which hold values 0 1 4 5 | 2 3 6 7.
        // The low half a * 2^23 (below 2^31) under the high half 0x41C00000
        // is the double 2^29 + a, whose last place is 2^-23; taking 2^29
        // away leaves a, exactly. Interleaving puts values 0 to 3 in one
        // vector and 4 to 7 in the other.
        const __m256i high_half = _mm256_set1_epi32(0x41C00000);
        const __m256d offset = _mm256_set1_pd(536870912.0);  // 2^29
        for (std::int32_t g = 0; g < steps; ++g) {
            const __m256i bytes = _mm256_broadcastsi128_si256(_mm_loadu_si128(
                reinterpret_cast<const __m128i*>(src_row + std::ptrdiff_t(window[2 * g]))));
            const __m256i scaled = ScaledStep(bytes, control + 32 * g, scale + 8 * g);
            const __m256i low = _mm256_unpacklo_epi32(scaled, high_half);
            const __m256i high = _mm256_unpackhi_epi32(scaled, high_half);
            _mm256_storeu_pd(out + 8 * g, _mm256_sub_pd(_mm256_castsi256_pd(low), offset));
            _mm256_storeu_pd(out + 8 * g + 4, _mm256_sub_pd(_mm256_castsi256_pd(high), offset));
        }
    } else {
        // A window a lane, the values in order; conversion and scaling by
        // 2^-23 are exact.
        const __m256d unit = _mm256_set1_pd(1.0 / 8388608.0);
        for (std::int32_t g = 0; g < steps; ++g) {
            const __m128i low = _mm_loadu_si128(
                reinterpret_cast<const __m128i*>(src_row + std::ptrdiff_t(window[2 * g])));
            const __m128i high = _mm_loadu_si128(
                reinterpret_cast<const __m128i*>(src_row + std::ptrdiff_t(window[2 * g + 1])));
            const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
            const __m256i scaled = ScaledStep(bytes, control + 32 * g, scale + 8 * g);
            _mm256_storeu_pd(out + 8 * g, _mm256_mul_pd(_mm256_cvtepi32_pd(
                                                            _mm256_castsi256_si128(scaled)),
                                                        unit));
            _mm256_storeu_pd(out + 8 * g + 4, _mm256_mul_pd(_mm256_cvtepi32_pd(
                                                                _mm256_extracti128_si256(scaled, 1)),
                                                            unit));
        }
    }
    // The columns whose values the steps did not all make, again from their
    // first channel: the same values over again where they overlap.
    BlendColumnsAlongRow(8 * steps / 3, src_row, table, out);
}

// The low 32-bit halves of x's and y's doubles, in the order x0 x1 y0 y1 |
// x2 x3 y2 y3.
VS_TARGET_AVX2 inline __m256i LowHalves(__m256d x, __m256d y) {
    return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castpd_ps(x), _mm256_castpd_ps(y), 0x88));
}

// Eight pixels' twenty-four channels, already rounded by the bias (each
// integer in its double's low 32 bits), clamped and spread over the eight
// pixels with the destination's own fourth bytes put back. r0..r5 hold
// B0 G0 R0 B1 | G1 R1 B2 G2 | R2 B3 G3 R3 | B4 G4 R4 B5 | G5 R5 B6 G6 |
// R6 B7 G7 R7.
VS_TARGET_AVX2 inline void StoreEightPixels(__m256d r0, __m256d r1, __m256d r2, __m256d r3,
                                            __m256d r4, __m256d r5, std::uint8_t* dest) {
    // Dwords of bytes, low lane: B0 G0 G1 R1, R2 B3 B4 G4, G5 R5 R6 B7;
    // high lane: R0 B1 B2 G2, G3 R3 R4 B5, B6 G6 G7 R7.
    const __m256i words = _mm256_packs_epi32(LowHalves(r0, r1), LowHalves(r2, r3));
    const __m256i last = LowHalves(r4, r5);
    const __m256i bytes = _mm256_packus_epi16(words, _mm256_packs_epi32(last, last));
    // Each lane gets the four dwords that hold its four pixels.
    const __m256i gathered =
        _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 1, 5, 2, 6));
    const __m256i spread = _mm256_setr_epi8(0, 1, 4, -128, 5, 2, 3, -128, 6, 7, 8, -128, 9, 12, 13,
                                            -128, 2, 3, 6, -128, 7, 8, 9, -128, 12, 13, 10, -128,
                                            11, 14, 15, -128);
    const __m256i fourth_bytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest),
                        _mm256_blendv_epi8(_mm256_shuffle_epi8(gathered, spread), old, fourth_bytes));
}

VS_TARGET_AVX2 void BlendAcrossRows(const double* a, const double* b, const double* fy,
                                    core::View dest) {
    const std::int32_t rows = dest.height, n = dest.width;
    // Rows with fy 0 or 1 (every third at magnification 3) need no
    // arithmetic: a + (b - a) * 0 is a, and a + (b - a) * 1 is b, exactly,
    // since b - a is exact and so is a sum whose value is b.
    enum Kind { kBlend, kJustA, kJustB };
    Kind kind[kMaxRowsPerPair];
    for (std::int32_t j = 0; j < rows; ++j) {
        kind[j] = fy[j] == 0.0 ? kJustA : fy[j] == 1.0 ? kJustB : kBlend;
    }
    const __m256d bias = _mm256_set1_pd(core::kRoundingBias);
    // The same columns of the next pair's rows, asked for while this pair's
    // arithmetic runs: the destination's reads and writes, not the
    // arithmetic, set the pace on one core. An address, not a pointer: the
    // last pair's may lie past the grid, which a prefetch may name.
    const std::uintptr_t ahead = std::uintptr_t(std::int64_t{rows} * dest.stride);
    std::int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // b - a once for all the rows of the pair. Each row reads a (or b)
        // again from the first-level cache: a held beside b - a would not
        // fit the sixteen registers, and its spills cost 8 % at
        // magnification 3.
        const double* const a8 = a + 3 * i;
        const double* const b8 = b + 3 * i;
        __m256d dv[6];
        for (int k = 0; k < 6; ++k) {
            dv[k] = _mm256_sub_pd(_mm256_loadu_pd(b8 + 4 * k), _mm256_loadu_pd(a8 + 4 * k));
        }
        std::uint8_t* d = dest.bits + 4 * std::size_t(i);
        for (std::int32_t j = 0; j < rows; ++j, d += dest.stride) {
            __m256d r[6];
            if (kind[j] == kJustA) {
                for (int k = 0; k < 6; ++k) {
                    r[k] = _mm256_add_pd(_mm256_loadu_pd(a8 + 4 * k), bias);
                }
            } else if (kind[j] == kJustB) {
                for (int k = 0; k < 6; ++k) {
                    r[k] = _mm256_add_pd(_mm256_loadu_pd(b8 + 4 * k), bias);
                }
            } else {
                // v exactly as the routine evaluates it; then the rounding.
                const __m256d w = _mm256_broadcast_sd(fy + j);
                for (int k = 0; k < 6; ++k) {
                    const __m256d v =
                        _mm256_add_pd(_mm256_loadu_pd(a8 + 4 * k), _mm256_mul_pd(dv[k], w));
                    r[k] = _mm256_add_pd(v, bias);
                }
            }
            __builtin_prefetch(reinterpret_cast<const void*>(std::uintptr_t(d) + ahead), 1);
            StoreEightPixels(r[0], r[1], r[2], r[3], r[4], r[5], d);
        }
    }
    // The last seven pixels at most.
    BlendPixelsAcrossRowsSse2(i, a, b, fy, dest);
}

}  // namespace

const RowKernels kAvx2Kernels = {BlendAlongRow, BlendAcrossRows, &kShortAvx2Kernels,
                                  BlendAlongRowByWindows};

}  // namespace zoomdemo
