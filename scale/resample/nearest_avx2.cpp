// Method 0's AVX2 kernel: rows 32 bytes a step by byte shuffles from two
// 16-byte windows of the source row (NearestMethod::ShuffleTables), where
// the pixels allow and the windows stay inside the source; other rows are
// made as the baseline makes them.
#include <immintrin.h>

#include "band_kernels.h"
#include "core/cpu_features.h"
#include "nearest_rows.h"

namespace scale {
namespace {

VS_TARGET_AVX2 void ShuffleRow(const std::uint8_t* src, const NearestMethod::ShuffleTables& t,
                               std::size_t row_bytes, std::uint8_t* out) {
    const std::size_t blocks = t.WindowStart.size() / 2;
    const std::int32_t* start = t.WindowStart.data();
    const std::uint8_t* mask = t.Mask.data();
    for (std::size_t j = 0; j < blocks; ++j, start += 2, mask += 32) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + start[0]));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + start[1]));
        const __m256i window = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        const __m256i bytes = _mm256_shuffle_epi8(
            window, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask)));
        const std::size_t block = j + 1 < blocks ? 32 * j : row_bytes - 32;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + block), bytes);
    }
}

VS_TARGET_AVX2 void ShuffledOrMovedRow(const NearestMethod& method, const std::uint8_t* src,
                                       std::uint8_t* out) {
    const NearestMethod::ShuffleTables& shuffles = method.Shuffles();
    const ScaleFrame& f = method.Frame();
    if (shuffles.Usable && shuffles.ReadEnd <= f.SrcEnd() - src) {
        ShuffleRow(src, shuffles, std::size_t(f.Dst.PixelBytes()), out);
    } else {
        NearestRowByMoves(method, src, out);
    }
}

}  // namespace

VS_TARGET_AVX2 void NearestRowsAvx2(const NearestMethod& method, std::int32_t y0,
                                    std::int32_t y1) {
    NearestRows(method, y0, y1, ShuffledOrMovedRow);
}

}  // namespace scale
