// Method 3's AVX2 kernel. Four destination rows go together, one per lane:
// the column weights are then one broadcast for all four rows and three
// channels, and no lane is idle, where a pixel's three channels would leave
// a quarter of each vector unused. The four rows' sums are interleaved so
// that one load gives a channel of one buffer column for all four rows.
// Two or three rows left over fill the lanes by repeating their last row;
// a single row goes alone, three channels to a vector (RowsOneByOne with
// vector loops for its two steps).
#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "band_kernels.h"
#include "core/avx2_pixels.h"
#include "core/cpu_features.h"
#include "cubic_rows.h"

namespace scale {
namespace {

VS_TARGET_AVX2 void ColumnSums(const RowSources& rs,
                               const std::vector<CubicMethod::ByteRun>& runs, double* body,
                               std::size_t n) {
    const std::uint8_t *r0 = rs.r[0], *r1 = rs.r[1], *r2 = rs.r[2], *r3 = rs.r[3];
    const double w0 = rs.w[0], w1 = rs.w[1], w2 = rs.w[2], w3 = rs.w[3];
    const __m256d v0 = _mm256_set1_pd(w0), v1 = _mm256_set1_pd(w1);
    const __m256d v2 = _mm256_set1_pd(w2), v3 = _mm256_set1_pd(w3);
    for (const CubicMethod::ByteRun& run : runs) {
        std::size_t b = run.from;
        for (; b + 4 <= run.to; b += 4) {
            __m256d sum = _mm256_add_pd(_mm256_mul_pd(core::FourBytesAsDoubles(r1 + b), v1),
                                        _mm256_mul_pd(core::FourBytesAsDoubles(r0 + b), v0));
            sum = _mm256_add_pd(sum, _mm256_mul_pd(core::FourBytesAsDoubles(r2 + b), v2));
            sum = _mm256_add_pd(sum, _mm256_mul_pd(core::FourBytesAsDoubles(r3 + b), v3));
            _mm256_storeu_pd(body + b, _mm256_cvtps_pd(_mm256_cvtpd_ps(sum)));
        }
        for (; b < run.to; ++b) body[b] = ColumnSum(r0[b], r1[b], r2[b], r3[b], w0, w1, w2, w3);
    }
    RepeatEdgeSums(body, n);
}

// One destination pixel in lanes blue, green, red (and one unused): the
// four taps are four loads of the buffer, 3 entries apart.
VS_TARGET_AVX2 inline __m128i PixelLanes(const double* s, const double* w) {
    __m256d v = _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(s + 3), _mm256_broadcast_sd(w + 1)),
                              _mm256_mul_pd(_mm256_broadcast_sd(w + 0), _mm256_loadu_pd(s)));
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_loadu_pd(s + 6), _mm256_broadcast_sd(w + 2)));
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_loadu_pd(s + 9), _mm256_broadcast_sd(w + 3)));
    // Rounds to nearest, halves to even (the default mode); the packs
    // clamp to 0 .. 255.
    const __m128i words = _mm_packus_epi32(_mm256_cvtpd_epi32(v), _mm_setzero_si128());
    return _mm_packus_epi16(words, words);
}

// Four bytes a pixel; the fourth is the next pixel's first, written after
// it, so the last pixel goes the plain way.
VS_TARGET_AVX2 void PixelRow(const CubicMethod& method, const double* sums, std::uint8_t* out) {
    const std::int32_t last = method.Frame().DstMaxX();
    const CubicMethod::ColumnTaps* const cols = method.Columns().data();
    const double* const col_w = method.ColumnWeights().data();
    for (std::int32_t k = 0; k < last; ++k, out += 3) {
        const std::int32_t bytes = _mm_cvtsi128_si32(
            PixelLanes(sums + 3 * std::size_t(cols[k].ColX), col_w + 4 * std::size_t(k)));
        std::memcpy(out, &bytes, 4);
    }
    const double* s = sums + 3 * std::size_t(cols[last].ColX);
    for (int c = 0; c < 3; ++c) out[c] = PixelByte(s, col_w + 4 * std::size_t(last), c);
}

// Four rows' buffers interleaved: entry b of row l goes to 4 b + l, so one
// aligned load holds entry b of all four rows.
VS_TARGET_AVX2 void Interleave4(const double* const rows[4], double* quad, std::size_t n) {
    std::size_t b = 0;
    for (; b + 4 <= n; b += 4) {
        const __m256d a = _mm256_loadu_pd(rows[0] + b), c = _mm256_loadu_pd(rows[1] + b);
        const __m256d e = _mm256_loadu_pd(rows[2] + b), g = _mm256_loadu_pd(rows[3] + b);
        const __m256d lo01 = _mm256_unpacklo_pd(a, c), hi01 = _mm256_unpackhi_pd(a, c);
        const __m256d lo23 = _mm256_unpacklo_pd(e, g), hi23 = _mm256_unpackhi_pd(e, g);
        _mm256_store_pd(quad + 4 * b, _mm256_permute2f128_pd(lo01, lo23, 0x20));
        _mm256_store_pd(quad + 4 * b + 4, _mm256_permute2f128_pd(hi01, hi23, 0x20));
        _mm256_store_pd(quad + 4 * b + 8, _mm256_permute2f128_pd(lo01, lo23, 0x31));
        _mm256_store_pd(quad + 4 * b + 12, _mm256_permute2f128_pd(hi01, hi23, 0x31));
    }
    for (; b < n; ++b) {
        for (int l = 0; l < 4; ++l) quad[4 * b + l] = rows[l][b];
    }
}

// One channel of destination column k for four rows: the method's sum over
// the four interleaved buffer columns from s, rounded by adding 1.5 * 2^52,
// which leaves the nearest integer (halves to even, the default mode) in
// the low 32 bits of each lane, in two's complement: the sums stay far
// inside the 2^31 this needs.
VS_TARGET_AVX2 inline __m256i QuadChannel(const double* s, __m256d w0, __m256d w1, __m256d w2,
                                          __m256d w3) {
    __m256d v = _mm256_add_pd(_mm256_mul_pd(_mm256_load_pd(s + 12), w1),
                              _mm256_mul_pd(w0, _mm256_load_pd(s)));
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_load_pd(s + 24), w2));
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_load_pd(s + 36), w3));
    return _mm256_castpd_si256(_mm256_add_pd(v, _mm256_set1_pd(core::kRoundingBias)));
}

// The three channels of destination column kk for four rows.
struct Channels3 {
    __m256i b, g, r;
};

VS_TARGET_AVX2 inline Channels3 QuadColumn(const CubicMethod::ColumnTaps* cols, const double* col_w,
                            const double* quad, std::size_t kk) {
    const double* w = col_w + 4 * kk;
    const __m256d w0 = _mm256_broadcast_sd(w), w1 = _mm256_broadcast_sd(w + 1);
    const __m256d w2 = _mm256_broadcast_sd(w + 2), w3 = _mm256_broadcast_sd(w + 3);
    const double* s = quad + 12 * std::size_t(cols[kk].ColX);
    return {QuadChannel(s, w0, w1, w2, w3), QuadChannel(s + 4, w0, w1, w2, w3),
            QuadChannel(s + 8, w0, w1, w2, w3)};
}

// Items a and b side by side in 32-bit lanes: a b of rows 0, 1, then (upper
// half) of rows 2, 3.
VS_TARGET_AVX2 inline __m256i Pair(__m256i a, __m256i b) {
    return _mm256_blend_epi32(a, _mm256_slli_epi64(b, 32), 0xAA);
}

// Destination columns k .. k + 3 of four rows: for each row, the twelve
// bytes of its four pixels, rows 0 and 2 in the low 12 bytes of each half
// of rows02, rows 1 and 3 in rows13. Columns past `last` repeat it. The
// twelve items (3 * column + channel) are paired as they come, which keeps
// them in registers.
VS_TARGET_AVX2 inline void QuadPixels4(const CubicMethod::ColumnTaps* cols, const double* col_w,
                                       const double* quad, std::int32_t k, std::int32_t last,
                                       __m256i& rows02, __m256i& rows13) {
    const Channels3 c0 = QuadColumn(cols, col_w, quad, std::size_t(std::min(k, last)));
    const __m256i pair0 = Pair(c0.b, c0.g);
    const Channels3 c1 = QuadColumn(cols, col_w, quad, std::size_t(std::min(k + 1, last)));
    const __m256i pair1 = Pair(c0.r, c1.b), pair2 = Pair(c1.g, c1.r);
    const Channels3 c2 = QuadColumn(cols, col_w, quad, std::size_t(std::min(k + 2, last)));
    const __m256i pair3 = Pair(c2.b, c2.g);
    const Channels3 c3 = QuadColumn(cols, col_w, quad, std::size_t(std::min(k + 3, last)));
    const __m256i pair4 = Pair(c2.r, c3.b), pair5 = Pair(c3.g, c3.r);
    // Saturating packs clamp to 0 .. 255. Each half of `low` then holds
    // items 0 .. 7 of two rows, in pairs by row, and each of `high` items
    // 8 .. 11; the shuffles put each row's bytes together.
    const __m256i words0 = _mm256_packs_epi32(pair0, pair1);
    const __m256i words1 = _mm256_packs_epi32(pair2, pair3);
    const __m256i words2 = _mm256_packs_epi32(pair4, pair5);
    const __m256i by_row_low = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15,
                                                0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
    const __m256i by_row_high = _mm256_setr_epi8(0, 1, 4, 5, 0, 1, 4, 5, 2, 3, 6, 7, 2, 3, 6, 7,
                                                 0, 1, 4, 5, 0, 1, 4, 5, 2, 3, 6, 7, 2, 3, 6, 7);
    const __m256i low = _mm256_shuffle_epi8(_mm256_packus_epi16(words0, words1), by_row_low);
    const __m256i high = _mm256_shuffle_epi8(_mm256_packus_epi16(words2, words2), by_row_high);
    rows02 = _mm256_unpacklo_epi64(low, high);
    rows13 = _mm256_unpackhi_epi64(low, high);
}

// Row l (0 .. 3) of a step's results.
VS_TARGET_AVX2 inline __m128i RowOf(__m256i rows02, __m256i rows13, int l) {
    const __m256i both = (l & 1) ? rows13 : rows02;
    return l < 2 ? _mm256_castsi256_si128(both) : _mm256_extracti128_si256(both, 1);
}

VS_TARGET_AVX2 inline void StoreRow(std::uint8_t* out, __m256i rows02, __m256i rows13, int l) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), RowOf(rows02, rows13, l));
}

// The first n_rows (2 .. 4) of four destination rows from their
// interleaved sums (quad starts at the lead column).
VS_TARGET_AVX2 void QuadPixelRows(const CubicMethod& method, const double* quad, std::uint8_t* dst,
                                  int n_rows) {
    const ScaleFrame& f = method.Frame();
    const std::int32_t last = f.DstMaxX();
    const CubicMethod::ColumnTaps* const cols = method.Columns().data();
    const double* const col_w = method.ColumnWeights().data();
    const std::int64_t stride = f.Dst.stride;
    const std::int32_t width = last + 1;
    __m256i rows02, rows13;
    std::int32_t k = 0;
    // Sixteen bytes a row, the last four of which the next step writes
    // again, while all sixteen lie within the row's pixels.
    for (; 3 * k + 16 <= 3 * width; k += 4) {
        QuadPixels4(cols, col_w, quad, k, last, rows02, rows13);
        std::uint8_t* out = dst + 3 * std::ptrdiff_t{k};
        StoreRow(out, rows02, rows13, 0);
        StoreRow(out + stride, rows02, rows13, 1);
        if (n_rows == 4) {
            StoreRow(out + 2 * stride, rows02, rows13, 2);
            StoreRow(out + 3 * stride, rows02, rows13, 3);
        } else if (n_rows == 3) {
            StoreRow(out + 2 * stride, rows02, rows13, 2);
        }
    }
    for (; k < width; k += 4) {
        QuadPixels4(cols, col_w, quad, k, last, rows02, rows13);
        const std::size_t bytes = 3 * std::size_t(std::min(4, width - k));
        std::uint8_t* out = dst + 3 * std::ptrdiff_t{k};
        for (int l = 0; l < n_rows; ++l) {
            alignas(16) std::uint8_t tmp[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(tmp), RowOf(rows02, rows13, l));
            std::memcpy(out + l * stride, tmp, bytes);
        }
    }
}
}  // namespace

// A step of two or three rows also goes four lanes wide, the last row
// standing in for the missing ones; one row alone goes the row's way.
// Where the destination is narrower than the source, the column sums
// outweigh the pixels, and interleaving them costs more than the lanes
// save.
VS_TARGET_AVX2 void CubicRowsAvx2(const CubicMethod& method, std::int32_t y0, std::int32_t y1) {
    const ScaleFrame& f = method.Frame();
    std::int32_t i = y0;
    if (y1 - i >= 2 && f.DstMaxX() >= f.SrcMaxX()) {
        const std::size_t src_bytes = std::size_t(f.Src.PixelBytes());
        const std::size_t row_entries = RowEntries(f);
        const std::vector<CubicMethod::ByteRun>& runs = method.BytesRead();
        const std::size_t quad_entries = 4 * (row_entries - 1);
        // Four row buffers, then the interleaved one, 32-byte aligned.
        std::vector<double> space(4 * row_entries + quad_entries + 4);
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(space.data() + 4 * row_entries);
        double* const quad = reinterpret_cast<double*>((at + 31) & ~std::uintptr_t{31});
        while (y1 - i >= 2) {
            const int n = std::min(4, y1 - i);
            const double* rows[4];
            for (int l = 0; l < 4; ++l) {
                double* buffer = space.data() + std::min(l, n - 1) * row_entries;
                if (l < n) {
                    ColumnSums(SourcesOf(method, i + l), runs, buffer + 3 * kLeadColumns, src_bytes);
                }
                rows[l] = buffer;
            }
            Interleave4(rows, quad, row_entries - 1);
            QuadPixelRows(method, quad, f.Dst.Row(i), n);
            i += n;
        }
    }
    RowsOneByOne(method, i, y1, ColumnSums, PixelRow);
}

}  // namespace scale
