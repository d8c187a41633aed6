// Method 2's AVX2 kernel. Where the divisors allow, it divides by a float
// multiply (ReciprocalDivider), one step per eight quotients instead of two
// 64-bit products, and it fetches the next destination row's source rows
// into the cache while working on the current one. Three ways, as the
// tables say:
//
// - Shuffled, wherever the pairs of four neighbouring destination bytes lie
//   within 16 bytes of the vertical row (enlarging, and shrinking by up to
//   about 3) and the weights fit 16 bits: the pairs come out of 16-byte
//   windows by byte shuffles, ready for one multiply-add per eight bytes,
//   and no per-pixel copy is made.
// - PairsGathered, for sharper shrinks: each pixel's pairs are read straight
//   from the source rows and weighed down and across in registers.
// - Otherwise the buffered rows of the baseline (bilinear_rows.h), with
//   vector loops for their two steps.
//
// In the first two, a row pair whose weight has an exact 16-bit multiplier
// (RowMultiplier) goes down the rows sixteen bytes per multiply-high
// instead of eight per float division; in the first, where every column's
// weight has one, so does the step across (AcrossByMultiplier).
#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "band_kernels.h"
#include "bilinear_rows.h"
#include "core/cpu_features.h"
#include "core/uninit_vector.h"

namespace scale {
namespace {

// Eight 32-bit numerators divided: the 64-bit products of the even and
// the odd lanes shifted apart and merged.
VS_TARGET_AVX2 inline __m256i DivideLanes(__m256i num, __m256i m, __m128i s) {
    const __m256i even = _mm256_srl_epi64(_mm256_mul_epu32(num, m), s);
    const __m256i odd = _mm256_srl_epi64(_mm256_mul_epu32(_mm256_srli_epi64(num, 32), m), s);
    return _mm256_or_si256(even, _mm256_slli_epi64(odd, 32));
}

// Sixteen quotients (each below 256) from two vectors of eight, in order.
VS_TARGET_AVX2 inline void StoreBytes16(__m256i q0, __m256i q1, std::uint8_t* out) {
    const __m256i words = _mm256_packus_epi32(q0, q1);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    const __m256i ordered = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(ordered));
}

// The same for a divider whose shift is 32 or more: the high halves of
// the products, shifted by the rest.
VS_TARGET_AVX2 inline __m256i DivideLanesHigh(__m256i num, __m256i m, __m128i rest) {
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(num, m), 32);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(num, 32), m);
    return _mm256_srl_epi32(_mm256_blend_epi32(even, odd, 0xAA), rest);
}

// Eight numerators divided, by the high halves of their products or by a
// float multiply; Scalar divides one the same way for the last bytes.
struct HighDivision {
    VS_TARGET_AVX2 explicit HighDivision(core::ExactDivider div)
        : scalar(div), m(_mm256_set1_epi64x(div.multiplier)),
          rest(_mm_cvtsi32_si128(int(div.shift - 32))) {}
    VS_TARGET_AVX2 __m256i operator()(__m256i num) const {
        return DivideLanesHigh(num, m, rest);
    }
    std::uint32_t Scalar(std::uint32_t n) const { return scalar.Divide(n); }
    core::ExactDivider scalar;
    __m256i m;
    __m128i rest;
};
struct ReciprocalDivision {
    VS_TARGET_AVX2 explicit ReciprocalDivision(core::ReciprocalDivider div)
        : scalar(div), r(_mm256_set1_ps(div.reciprocal)) {}
    VS_TARGET_AVX2 __m256i operator()(__m256i num) const {
        return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(num), r));
    }
    std::uint32_t Scalar(std::uint32_t n) const { return scalar.Divide(n); }
    core::ReciprocalDivider scalar;
    __m256 r;
};

VS_TARGET_AVX2 inline __m256i Bytes8(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}
VS_TARGET_AVX2 inline __m256i Words8(const std::uint16_t* p) {
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
// out[b] = (r0[b] * w0 + r1[b] * w1) / d, truncated, sixteen bytes a step.
VS_TARGET_AVX2 void WeighPairs(const std::uint8_t* r0, const std::uint8_t* r1, std::uint32_t w0,
                               std::uint32_t w1, core::ExactDivider div, std::uint8_t* out,
                               std::size_t n) {
    std::size_t b = 0;
    const __m256i vm = _mm256_set1_epi64x(div.multiplier);
    const __m128i vs = _mm_cvtsi32_si128(int(div.shift));
    const __m256i vw0 = _mm256_set1_epi32(int(w0)), vw1 = _mm256_set1_epi32(int(w1));
    for (; b + 16 <= n; b += 16) {
        __m256i q[2];
        for (int h = 0; h < 2; ++h) {
            const __m256i num = _mm256_add_epi32(_mm256_mullo_epi32(Bytes8(r0 + b + 8 * h), vw0),
                                                 _mm256_mullo_epi32(Bytes8(r1 + b + 8 * h), vw1));
            q[h] = DivideLanes(num, vm, vs);
        }
        StoreBytes16(q[0], q[1], out + b);
    }
    WeighPairsFrom(b, r0, r1, w0, w1, div, out, n);
}

// The same with a weight pair per byte.
VS_TARGET_AVX2 void WeighPairsByByte(const std::uint8_t* left, const std::uint8_t* right,
                                     const std::uint16_t* w_left, const std::uint16_t* w_right,
                                     core::ExactDivider div, std::uint8_t* out, std::size_t n) {
    std::size_t b = 0;
    const __m256i vm = _mm256_set1_epi64x(div.multiplier);
    const __m128i vs = _mm_cvtsi32_si128(int(div.shift));
    for (; b + 16 <= n; b += 16) {
        __m256i q[2];
        for (int h = 0; h < 2; ++h) {
            const std::size_t at = b + 8 * h;
            const __m256i num =
                _mm256_add_epi32(_mm256_mullo_epi32(Bytes8(left + at), Words8(w_left + at)),
                                 _mm256_mullo_epi32(Bytes8(right + at), Words8(w_right + at)));
            q[h] = DivideLanes(num, vm, vs);
        }
        StoreBytes16(q[0], q[1], out + b);
    }
    WeighPairsByByteFrom(b, left, right, w_left, w_right, div, out, n);
}

// WeighPairs with 16-bit weights (w0 + w1 below 2^15) and a vector
// division: each byte of r0 beside its byte of r1 as a pair of
// words, one multiply-add per eight. The four vectors of a block hold
// bytes 0-3 | 16-19, 4-7 | 20-23, 8-11 | 24-27 and 12-15 | 28-31, which the
// in-lane packs put back in order.
template <class Division>
VS_TARGET_AVX2 void WeighPairsInWords(const std::uint8_t* r0, const std::uint8_t* r1,
                                      std::uint32_t w0, std::uint32_t w1, const Division& div,
                                      std::uint8_t* out, std::size_t n) {
    const __m256i weights = _mm256_set1_epi32(int(w0 | (w1 << 16)));
    const __m256i zero = _mm256_setzero_si256();
    std::size_t b = 0;
    for (; b + 32 <= n; b += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0 + b));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1 + b));
        const __m256i lo = _mm256_unpacklo_epi8(a, c), hi = _mm256_unpackhi_epi8(a, c);
        const __m256i q0 = div(_mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), weights));
        const __m256i q1 = div(_mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), weights));
        const __m256i q2 = div(_mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), weights));
        const __m256i q3 = div(_mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), weights));
        const __m256i bytes =
            _mm256_packus_epi16(_mm256_packus_epi32(q0, q1), _mm256_packus_epi32(q2, q3));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + b), bytes);
    }
    for (; b < n; ++b) out[b] = std::uint8_t(div.Scalar(std::uint32_t(r0[b]) * w0 + std::uint32_t(r1[b]) * w1));
}

// base + floor((other - base) * m / 2^16) in each 16-bit lane.
VS_TARGET_AVX2 inline __m256i DownByMultiplier(__m256i base, __m256i other, __m256i vm) {
    return _mm256_add_epi16(base, _mm256_mulhi_epi16(_mm256_sub_epi16(other, base), vm));
}

// out[b] = base[b] + floor((other[b] - base[b]) * m / 2^16) for b < n, 32
// bytes a step (RowMultiplier).
VS_TARGET_AVX2 void WeighRowsByMultiplier(const std::uint8_t* base, const std::uint8_t* other,
                                          std::int16_t m, std::uint8_t* out, std::size_t n) {
    const __m256i vm = _mm256_set1_epi16(m);
    const __m256i zero = _mm256_setzero_si256();
    std::size_t b = 0;
    for (; b + 32 <= n; b += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + b));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(other + b));
        const __m256i xl = _mm256_unpacklo_epi8(x, zero), xh = _mm256_unpackhi_epi8(x, zero);
        const __m256i yl = _mm256_unpacklo_epi8(y, zero), yh = _mm256_unpackhi_epi8(y, zero);
        const __m256i low = DownByMultiplier(xl, yl, vm), high = DownByMultiplier(xh, yh, vm);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + b), _mm256_packus_epi16(low, high));
    }
    for (; b < n; ++b) {
        const std::int32_t d = std::int32_t(other[b]) - std::int32_t(base[b]);
        out[b] = std::uint8_t(std::int32_t(base[b]) + ((d * m) >> 16));
    }
}

// The bytes [ahead, end), the next row's source rows, fetched into the
// cache while a row is made, spread evenly over its blocks of 32 bytes:
// without it the next vertical pass waits on them.
class FetchAhead {
public:
    FetchAhead(const std::uint8_t* ahead, const std::uint8_t* end, std::size_t row_bytes)
        : ahead_(ahead), end_(end) {
        const std::ptrdiff_t blocks = std::ptrdiff_t((row_bytes + 31) / 32);
        lines_per_block_ = ((end - ahead) / kLine + blocks) / blocks;
    }
    VS_TARGET_AVX2 void Block() {
        for (std::ptrdiff_t j = 0; j < lines_per_block_ && ahead_ < end_; ++j, ahead_ += kLine) {
            _mm_prefetch(reinterpret_cast<const char*>(ahead_), _MM_HINT_T0);
        }
    }

private:
    static constexpr std::ptrdiff_t kLine = 64;
    const std::uint8_t* ahead_;
    const std::uint8_t* end_;
    std::ptrdiff_t lines_per_block_;
};

// The 16-byte windows of `vert` at start[0] and start[1], one in each half.
VS_TARGET_AVX2 inline __m256i WindowPair(const std::uint8_t* vert, const std::int32_t* start) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(vert + start[0]));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(vert + start[1]));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

VS_TARGET_AVX2 inline __m256i Load32(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

// Block b of a row of n bytes; the last one may be short, and the padding
// and the next row after it are not ours.
VS_TARGET_AVX2 inline void StoreBlock(__m256i bytes, std::uint8_t* out, std::size_t b,
                                      std::size_t n) {
    if (b + 32 <= n) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + b), bytes);
    } else {
        alignas(32) std::uint8_t last[32];
        _mm256_store_si256(reinterpret_cast<__m256i*>(last), bytes);
        std::memcpy(out + b, last, n - b);
    }
}

// Rows destination rows from their vertically interpolated rows `vert`
// (each readable 16 bytes past every window start) through the shuffle
// tables, read once for all of them, the next rows fetched meanwhile.
template <int Rows, class Division>
VS_TARGET_AVX2 void WeighShuffledPairs(const std::uint8_t* const* vert,
                                       const BilinearMethod::RowTables& t, const Division& div,
                                       std::uint8_t* const* out, std::size_t n,
                                       FetchAhead fetch) {
    const std::int32_t* start = t.WindowStart.data();
    const std::uint8_t* mask = t.PairMask.data();
    const std::int16_t* weight = t.PairWeight.data();
    for (std::size_t b = 0; b < n; b += 32) {
        fetch.Block();
        __m256i q[Rows][4];
        for (int e = 0; e < 4; ++e, start += 2, mask += 32, weight += 16) {
            const __m256i pair_mask = Load32(mask), pair_weight = Load32(weight);
            for (int r = 0; r < Rows; ++r) {
                const __m256i pairs = _mm256_shuffle_epi8(WindowPair(vert[r], start), pair_mask);
                q[r][e] = div(_mm256_madd_epi16(pairs, pair_weight));
            }
        }
        for (int r = 0; r < Rows; ++r) {
            StoreBlock(_mm256_packus_epi16(_mm256_packus_epi32(q[r][0], q[r][1]),
                                           _mm256_packus_epi32(q[r][2], q[r][3])),
                       out[r], b, n);
        }
    }
}

// The same through the multiplier tables (RowTables::AcrossByMultiplier),
// for Rows destination rows at once so that the tables are read once for
// all of them: two windows' shuffles fill one register with the (base,
// other) byte pairs of eight destination bytes in each half, one
// unsigned-by-signed multiply-add gives their differences and one
// multiply-high weighs them.
template <int Rows>
VS_TARGET_AVX2 void AcrossByMultipliers(const std::uint8_t* const* vert,
                                        const BilinearMethod::RowTables& t,
                                        std::uint8_t* const* out, std::size_t n,
                                        FetchAhead fetch) {
    const std::int32_t* start = t.WindowStart.data();
    const std::uint8_t* mask = t.BaseOtherMask.data();
    const std::int16_t* mult = t.AcrossMultiplier.data();
    const __m256i signs = _mm256_set1_epi16(0x01FF);  // -1 for the base, +1 for the other
    const __m256i low_bytes = _mm256_set1_epi16(0x00FF);
    for (std::size_t b = 0; b < n; b += 32) {
        fetch.Block();
        __m256i q[Rows][2];
        for (int g = 0; g < 2; ++g, start += 4, mask += 64, mult += 16) {
            const __m256i first = Load32(mask), second = Load32(mask + 32), m = Load32(mult);
            for (int r = 0; r < Rows; ++r) {
                const __m256i pairs =
                    _mm256_or_si256(_mm256_shuffle_epi8(WindowPair(vert[r], start), first),
                                    _mm256_shuffle_epi8(WindowPair(vert[r], start + 2), second));
                const __m256i diff = _mm256_maddubs_epi16(pairs, signs);
                q[r][g] = _mm256_add_epi16(_mm256_and_si256(pairs, low_bytes),
                                           _mm256_mulhi_epi16(diff, m));
            }
        }
        for (int r = 0; r < Rows; ++r) {
            StoreBlock(_mm256_packus_epi16(q[r][0], q[r][1]), out[r], b, n);
        }
    }
}

// The divisions of the shuffled rows, made once per band.
struct ShuffledDivisions {
    VS_TARGET_AVX2 explicit ShuffledDivisions(const BilinearMethod::RowTables& t)
        : high_x(t.HighDivX), high_y(t.HighDivY),
          x(t.RecipX.value_or(core::ReciprocalDivider{})),
          y(t.RecipY.value_or(core::ReciprocalDivider{})) {}
    HighDivision high_x, high_y;
    ReciprocalDivision x, y;
};

// The vertical values of one destination row's source rows into `vert`.
VS_TARGET_AVX2 void DownShuffledRow(const BilinearMethod::RowTables& t, const SourceRows& rows,
                                    const ShuffledDivisions& div, std::uint8_t* vert,
                                    std::size_t n) {
    const auto [sy, row0, row1, ry0, ry] = rows;
    const auto mult = t.RowMultipliers ? t.RowMultipliers->Of(ry) : std::nullopt;
    if (mult) {
        WeighRowsByMultiplier(mult->swap ? row1 : row0, mult->swap ? row0 : row1, mult->m, vert, n);
    } else if (t.RowPairsInWords && t.RecipY) {
        WeighPairsInWords(row0, row1, ry0, ry, div.y, vert, n);
    } else if (t.RowPairsInWords) {
        WeighPairsInWords(row0, row1, ry0, ry, div.high_y, vert, n);
    } else {
        WeighPairs(row0, row1, ry0, ry, t.DivY, vert, n);
    }
}

// Method 2 through the shuffle tables, two rows a step.
VS_TARGET_AVX2 void ShuffledRows(const BilinearMethod& method, std::int32_t y0,
                                 std::int32_t y1) {
    const ScaleFrame& f = method.Frame();
    const BilinearMethod::RowTables& t = method.Tables();
    const std::size_t row_bytes = std::size_t(f.Dst.PixelBytes());
    const std::size_t src_row_bytes = std::size_t(f.Src.PixelBytes());
    // Each row's values are written before they are read; only the 16
    // bytes after it, which the last windows reach into, are zeroed.
    core::UninitVector<std::uint8_t> verts(2 * (src_row_bytes + 16));
    std::uint8_t* const vert[2] = {verts.data(), verts.data() + src_row_bytes + 16};
    for (std::uint8_t* v : vert) std::memset(v + src_row_bytes, 0, 16);
    const ShuffledDivisions div(t);

    for (std::int32_t i = y0; i < y1; i += 2) {
        const std::int32_t rows = std::min(2, y1 - i);
        std::int64_t last_sy = 0;
        for (std::int32_t r = 0; r < rows; ++r) {
            const SourceRows sources = SourceRowsOf(f, i + r);
            DownShuffledRow(t, sources, div, vert[r], src_row_bytes);
            last_sy = sources.sy;
        }
        // The next step's sources, past the band's end too: the thread that
        // ends a band most often takes the band after it next.
        const std::uint8_t* ahead = nullptr;
        const std::uint8_t* ahead_end = nullptr;
        if (i + rows < f.Dst.height) {
            const SourceRows next = SourceRowsOf(f, i + rows);
            const SourceRows last = SourceRowsOf(f, std::min(i + 2 * rows, f.Dst.height) - 1);
            if (last.sy != last_sy) {
                ahead = next.sy != last_sy ? next.row0 : next.row1;
                ahead_end = last.row1 + f.Src.stride;
            }
        }
        const FetchAhead fetch(ahead, ahead_end, row_bytes);
        std::uint8_t* const dst[2] = {f.Dst.Row(i), rows == 2 ? f.Dst.Row(i + 1) : nullptr};
        if (t.AcrossByMultiplier) {
            if (rows == 2) {
                AcrossByMultipliers<2>(vert, t, dst, row_bytes, fetch);
            } else {
                AcrossByMultipliers<1>(vert, t, dst, row_bytes, fetch);
            }
        } else if (t.RecipX) {
            if (rows == 2) {
                WeighShuffledPairs<2>(vert, t, div.x, dst, row_bytes, fetch);
            } else {
                WeighShuffledPairs<1>(vert, t, div.x, dst, row_bytes, fetch);
            }
        } else if (rows == 2) {
            WeighShuffledPairs<2>(vert, t, div.high_x, dst, row_bytes, fetch);
        } else {
            WeighShuffledPairs<1>(vert, t, div.high_x, dst, row_bytes, fetch);
        }
    }
}
// The 8 bytes at each of two addresses, one in each half.
VS_TARGET_AVX2 inline __m128i Windows2(const std::uint8_t* first, const std::uint8_t* second) {
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(first));
    return _mm_castps_si128(
        _mm_loadh_pi(_mm_castsi128_ps(low), reinterpret_cast<const __m64*>(second)));
}

// The 8 bytes of `row` from each of the four offsets at[0 .. 3], two in
// each lane.
VS_TARGET_AVX2 inline __m256i Windows4(const std::uint8_t* row, const std::int32_t* at) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(Windows2(row + at[0], row + at[1])),
                                   Windows2(row + at[2], row + at[3]), 1);
}

// The shuffle that orders a lane's two 8-byte windows as (left, right)
// byte pairs, the left and the right pixel of each window.
VS_TARGET_AVX2 inline __m256i GatherOrder() {
    return _mm256_setr_epi8(0, 3, 1, 4, 2, 5, 8, 11, 9, 12, 10, 13, -1, -1, -1, -1,  //
                            0, 3, 1, 4, 2, 5, 8, 11, 9, 12, 10, 13, -1, -1, -1, -1);
}

// The source bytes of another row's step at the same windows, fetched into
// the cache.
VS_TARGET_AVX2 inline void FetchStep(const SourceRows& rows, const std::int32_t* at) {
    _mm_prefetch(reinterpret_cast<const char*>(rows.row0 + at[0]), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(rows.row0 + at[2]), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(rows.row1 + at[0]), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(rows.row1 + at[2]), _MM_HINT_T0);
}

// One destination row's values down its source rows at a step's four
// windows, as the (left, right) word pairs of the step across: in each
// lane, `first` holds the three channels of the lane's first pixel and the
// first channel of its second, the low half of `second` the other two
// channels of the second.
struct GatheredWords {
    __m256i first, second;
};

// Down a row pair by the float division of its weighted sums.
struct DownByDivision {
    const std::uint8_t* row0;
    const std::uint8_t* row1;
    __m256i weights;  // DstMaxY - ry in the low word of each pair, ry in the high
    const ReciprocalDivision* div_y;

    VS_TARGET_AVX2 GatheredWords operator()(const std::int32_t* at, __m256i order) const {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i a = _mm256_shuffle_epi8(Windows4(row0, at), order);
        const __m256i c = _mm256_shuffle_epi8(Windows4(row1, at), order);
        // The 12 (row0, row1) pairs of each lane.
        const __m256i lo = _mm256_unpacklo_epi8(a, c), hi = _mm256_unpackhi_epi8(a, c);
        const __m256i v0 = (*div_y)(_mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), weights));
        const __m256i v1 = (*div_y)(_mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), weights));
        const __m256i v2 = (*div_y)(_mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), weights));
        return {_mm256_packus_epi32(v0, v1), _mm256_packus_epi32(v2, v2)};
    }
};

// Down a row pair whose weight has a multiplier (WeighRowsByMultiplier),
// in 16-bit lanes straight as the word pairs.
struct DownByRowMultiplier {
    const std::uint8_t* base;
    const std::uint8_t* other;
    __m256i m;

    VS_TARGET_AVX2 GatheredWords operator()(const std::int32_t* at, __m256i order) const {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i x = _mm256_shuffle_epi8(Windows4(base, at), order);
        const __m256i y = _mm256_shuffle_epi8(Windows4(other, at), order);
        return {DownByMultiplier(_mm256_unpacklo_epi8(x, zero), _mm256_unpacklo_epi8(y, zero), m),
                DownByMultiplier(_mm256_unpackhi_epi8(x, zero), _mm256_unpackhi_epi8(y, zero), m)};
    }
};

// Calls fn with the way down of one destination row's source rows.
template <class Fn>
VS_TARGET_AVX2 void WithWayDown(const BilinearMethod::RowTables& t, const SourceRows& rows,
                                const ReciprocalDivision& div_y, Fn&& fn) {
    const auto mult = t.RowMultipliers ? t.RowMultipliers->Of(rows.w1) : std::nullopt;
    if (mult) {
        fn(DownByRowMultiplier{mult->swap ? rows.row1 : rows.row0,
                               mult->swap ? rows.row0 : rows.row1, _mm256_set1_epi16(mult->m)});
    } else {
        fn(DownByDivision{rows.row0, rows.row1, _mm256_set1_epi32(int(rows.w0 | (rows.w1 << 16))),
                          &div_y});
    }
}

// The step across of the gathering kernel by the float division: the
// windows' bytes in (left, right) order, weighed by the pixels' weights.
struct AcrossByDivision {
    const std::uint32_t* pixel_weights;  // 4 a step
    ReciprocalDivision div_x;

    VS_TARGET_AVX2 __m256i Order(std::size_t) const { return GatherOrder(); }
    VS_TARGET_AVX2 __m128i Weights(std::size_t g) const {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel_weights + 4 * g));
    }
    VS_TARGET_AVX2 __m256i Weigh(__m256i pairs, __m256i weights) const {
        return div_x(_mm256_madd_epi16(pairs, weights));
    }
};

using GatheredMultiplierStep = BilinearMethod::RowTables::GatheredMultiplierStep;

// The same by those steps: a (base, other) word pair is the 32-bit
// base + 2^16 * other, so the multiply-add by (-m, m) plus the pair shifted
// up by 16 bits is 2^16 * base + (other - base) * m, which shifted down
// by 16 is base + floor((other - base) * m / 2^16).
struct AcrossByColumnMultipliers {
    const GatheredMultiplierStep* steps;

    VS_TARGET_AVX2 __m256i Order(std::size_t g) const { return Load32(steps[g].order); }
    VS_TARGET_AVX2 __m128i Weights(std::size_t g) const {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(steps[g].weights));
    }
    VS_TARGET_AVX2 __m256i Weigh(__m256i pairs, __m256i weights) const {
        const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(pairs, weights),
                                             _mm256_slli_epi32(pairs, 16));
        return _mm256_srli_epi32(sum, 16);
    }
};

// The steps of Rows destination rows across (Rows 1 or 2; with one, `b`
// repeats `a` and only out_a is written). The column offsets and weights
// are read and spread once for both rows, and the last two channels of
// each lane's second pixel share one multiply-add and division for both:
// the low half of their words holds those of `a`, the high half those of
// `b`. Each lane stores 8 bytes, of which the last 2 are the next step's.
template <int Rows, class DownA, class DownB, class Across>
VS_TARGET_AVX2 void GatheredSteps(const DownA down_a, const DownB down_b, const Across across,
                                  const std::int32_t* left, const SourceRows (&ahead)[2],
                                  std::uint8_t* out_a, std::uint8_t* out_b,
                                  const std::size_t steps) {
    // Locals, so that the byte stores, which may alias anything, do not
    // make the compiler load them again every step.
    const SourceRows ahead0 = ahead[0], ahead1 = ahead[1];
    const __m256i spread_first = _mm256_setr_epi32(0, 0, 0, 1, 2, 2, 2, 3);
    const __m256i spread_second = _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3);
    for (std::size_t g = 0; g < steps; ++g) {
        const std::int32_t* at = left + 4 * g;
        FetchStep(ahead0, at);
        FetchStep(ahead1, at);
        const __m256i order = across.Order(g);
        const GatheredWords a = down_a(at, order);
        const GatheredWords b = Rows == 2 ? down_b(at, order) : a;

        const __m256i w = _mm256_castsi128_si256(across.Weights(g));
        const __m256i w_first = _mm256_permutevar8x32_epi32(w, spread_first);
        const __m256i w_second = _mm256_permutevar8x32_epi32(w, spread_second);
        const __m256i first_a = across.Weigh(a.first, w_first);
        const __m256i first_b = across.Weigh(b.first, w_first);
        // (a's two, b's two) in each lane, and (b's two, a's two).
        const __m256i second =
            across.Weigh(_mm256_unpacklo_epi64(a.second, b.second), w_second);
        const __m256i words_a = _mm256_packus_epi32(first_a, second);
        const __m256i words_b =
            _mm256_packus_epi32(first_b, _mm256_shuffle_epi32(second, _MM_SHUFFLE(1, 0, 3, 2)));
        // a's six bytes of each lane in its low 8, b's in its high 8.
        const __m256i bytes = _mm256_packus_epi16(words_a, words_b);
        const __m128i low = _mm256_castsi256_si128(bytes);
        const __m128i high = _mm256_extracti128_si256(bytes, 1);
        std::uint8_t* const dst_a = out_a + 12 * g;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst_a), low);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst_a + 6), high);
        if (Rows == 2) {
            std::uint8_t* const dst_b = out_b + 12 * g;
            _mm_storeh_pi(reinterpret_cast<__m64*>(dst_b), _mm_castsi128_ps(low));
            _mm_storeh_pi(reinterpret_cast<__m64*>(dst_b + 6), _mm_castsi128_ps(high));
        }
    }
}

// Pixels [from, width) of one destination row, a byte at a time.
void GatheredTail(const BilinearMethod::RowTables& t, const SourceRows& rows,
                  const ReciprocalDivision& div_x, const ReciprocalDivision& div_y,
                  std::size_t from, std::size_t width, std::uint8_t* dst) {
    const auto [sy, row0, row1, ry0, ry] = rows;
    for (std::size_t k = from; k < width; ++k) {
        const std::uint32_t wl = t.PixelWeights[k] & 0xFFFF, wr = t.PixelWeights[k] >> 16;
        for (int c = 0; c < 3; ++c) {
            const std::int32_t l = t.Left[k] + c, r = t.Right[k] + c;
            const std::uint32_t vl = div_y.Scalar(row0[l] * ry0 + row1[l] * ry);
            const std::uint32_t vr = div_y.Scalar(row0[r] * ry0 + row1[r] * ry);
            dst[3 * k + c] = std::uint8_t(div_x.Scalar(vl * wl + vr * wr));
        }
    }
}

// Method 2 for the gathering tables (RowTables::PairsGathered), two
// destination rows a pass and four pixels a step, two in each 128-bit
// lane. A pixel's window is the 8 source bytes from its left pixel, of
// which the first three are the left pixel and the next three the right
// one (or anything, under a right weight of 0); one shuffle orders a
// lane's two windows as (left, right) byte pairs, so the quotients down
// the rows come out as the (left, right) word pairs of the multiply-add
// across. The pixels whose windows would reach past the source, and those
// the 8-byte stores would overrun, are done one byte at a time. The next
// pass's source rows are fetched into the cache along the way.
VS_TARGET_AVX2 void GatheredRows(const BilinearMethod& method, std::int32_t y0,
                                 std::int32_t y1) {
    const ScaleFrame& f = method.Frame();
    const BilinearMethod::RowTables& t = method.Tables();
    const std::size_t width = std::size_t(f.Dst.width);
    const std::size_t row_bytes = 3 * width;
    const std::uint8_t* const src_end = f.SrcEnd();
    const ReciprocalDivision div_x(*t.RecipX), div_y(*t.RecipY);
    const std::int32_t* left = t.Left.data();
    const std::uint32_t* pixel_weights = t.PixelWeights.data();
    const std::size_t store_steps = GatheredStoreSteps(row_bytes);
    // Across by multiplier, the pixels in (base, other) order, where every
    // column's weight has one: no float conversions, which bound this loop.
    const auto& multiplier_steps = t.GatheredMultiplierSteps;

    for (std::int32_t i = y0; i < y1; i += 2) {
        const int rows = std::min(2, y1 - i);
        const SourceRows a = SourceRowsOf(f, i);
        const SourceRows b = rows == 2 ? SourceRowsOf(f, i + 1) : a;
        // The next pass's rows; at the band's end, these rows again.
        const SourceRows ahead[2] = {i + 2 < y1 ? SourceRowsOf(f, i + 2) : a,
                                     i + 3 < y1 ? SourceRowsOf(f, i + 3) : b};

        // A window reaches 2 bytes past its right pixel. Shrinking by more
        // than 2 leaves at least two columns after the last pair, so this
        // never cuts a step; it is checked all the same, since the last
        // row's windows would otherwise read past the source.
        std::size_t steps = store_steps;
        const std::uint8_t* const lowest = std::max(a.row1, b.row1);
        while (steps > 0 && lowest + left[4 * steps - 1] + 8 > src_end) --steps;
        std::uint8_t* const out_a = f.Dst.Row(i);
        std::uint8_t* const out_b = rows == 2 ? f.Dst.Row(i + 1) : out_a;
        const auto pass = [&](const auto& across) {
            WithWayDown(t, a, div_y, [&](const auto& down_a) {
                if (rows == 1) {
                    GatheredSteps<1>(down_a, down_a, across, left, ahead, out_a, out_b, steps);
                    return;
                }
                WithWayDown(t, b, div_y, [&](const auto& down_b) {
                    GatheredSteps<2>(down_a, down_b, across, left, ahead, out_a, out_b, steps);
                });
            });
        };
        if (multiplier_steps.size() >= steps) {
            pass(AcrossByColumnMultipliers{multiplier_steps.data()});
        } else {
            pass(AcrossByDivision{pixel_weights, div_x});
        }
        GatheredTail(t, a, div_x, div_y, 4 * steps, width, out_a);
        if (rows == 2) GatheredTail(t, b, div_x, div_y, 4 * steps, width, out_b);
    }
}
VS_TARGET_AVX2 void DownRows(const BilinearMethod::RowTables& t, const std::uint8_t* r0,
                             const std::uint8_t* r1, std::uint32_t w0, std::uint32_t w1,
                             std::uint8_t* out, std::size_t n) {
    WeighPairs(r0, r1, w0, w1, t.DivY, out, n);
}

// The gathered pixels go down as 16-bit pairs where the row weights allow.
VS_TARGET_AVX2 void DownGathered(const BilinearMethod::RowTables& t, const std::uint8_t* r0,
                                 const std::uint8_t* r1, std::uint32_t w0, std::uint32_t w1,
                                 std::uint8_t* out, std::size_t n) {
    if (t.RowPairsInWords) {
        WeighPairsInWords(r0, r1, w0, w1, HighDivision(t.HighDivY), out, n);
    } else {
        WeighPairs(r0, r1, w0, w1, t.DivY, out, n);
    }
}

VS_TARGET_AVX2 void Across(const BilinearMethod::RowTables& t, const std::uint8_t* left,
                           const std::uint8_t* right, std::uint8_t* out, std::size_t n) {
    WeighPairsByByte(left, right, t.LeftWeight.data(), t.RightWeight.data(), t.DivX, out, n);
}

constexpr BufferedSteps kAvx2Steps = {DownRows, DownGathered, Across};

}  // namespace

VS_TARGET_AVX2 void ShuffledPairsAvx2(const std::uint8_t* vert,
                                      const BilinearMethod::RowTables& t, std::uint8_t* out,
                                      std::size_t n) {
    const std::uint8_t* const verts[1] = {vert};
    std::uint8_t* const outs[1] = {out};
    WeighShuffledPairs<1>(verts, t, HighDivision(t.HighDivX), outs, n,
                          FetchAhead(nullptr, nullptr, n));
}

VS_TARGET_AVX2 void BilinearRowsAvx2(const BilinearMethod& method, std::int32_t y0,
                                     std::int32_t y1) {
    const BilinearMethod::RowTables& t = method.Tables();
    if (t.Shuffled) {
        ShuffledRows(method, y0, y1);
    } else if (t.PairsGathered) {
        GatheredRows(method, y0, y1);
    } else {
        BufferedRows(method, y0, y1, kAvx2Steps);
    }
}

}  // namespace scale
