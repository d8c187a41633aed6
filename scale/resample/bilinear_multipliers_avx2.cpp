// The 16-bit multipliers of the AVX2 bilinear kernel (RowMultiplier):
// the check of one weight, and every weight of a divisor found once and
// kept for the calls after it.
#include <immintrin.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "bilinear_rows.h"
#include "core/bands.h"
#include "core/cpu_features.h"

namespace scale {
namespace {

// e * w mod den in each lane, for e * w below 2^18: the float quotient is
// the floor or, on a multiple of den, one less.
VS_TARGET_AVX2 inline __m256i Remainders(__m256i e, std::int32_t w, std::int32_t den) {
    const __m256i vden = _mm256_set1_epi32(den);
    const __m256i n = _mm256_mullo_epi32(e, _mm256_set1_epi32(w));
    const __m256i q = _mm256_cvttps_epi32(
        _mm256_mul_ps(_mm256_cvtepi32_ps(n), _mm256_set1_ps(1.0f / float(den))));
    const __m256i r = _mm256_sub_epi32(n, _mm256_mullo_epi32(q, vden));
    return _mm256_sub_epi32(r, _mm256_and_si256(vden, _mm256_cmpgt_epi32(r, _mm256_set1_epi32(den - 1))));
}

// Whether m = floor(w * 2^16 / den) or m + 1 stands for w / den
// (RowMultiplier), 0 < w <= den / 2 <= 16383. Write e * m / 2^16 as
// e * w / den + e * delta / (den * 2^16), delta = m * den - w * 2^16, and
// rho = e * w mod den. For e = 1 .. 255, d = e and d = -e both come out
// right exactly when
// - delta < 0 (m): e * |delta| < rho * 2^16, that is
//   floor(e * |delta| / 2^16) < rho;
// - delta > 0 (m + 1): rho != 0 and floor(e * delta / 2^16) < den - rho;
// - and always when delta = 0 (w / den is m / 2^16 itself).
// The e go sixteen to a vector, rho stepping by 16 * w mod den.
VS_TARGET_AVX2 std::optional<std::int16_t> WordMultiplier(std::int32_t den, std::int32_t w) {
    const std::uint32_t scaled = std::uint32_t(w) << 16;
    const std::uint32_t m0 = scaled / std::uint32_t(den);
    const auto below = std::int32_t(scaled - m0 * std::uint32_t(den));  // -delta of m
    if (below == 0) {
        if (m0 > std::uint32_t(std::numeric_limits<std::int16_t>::max())) return std::nullopt;
        return std::int16_t(m0);
    }
    const std::int32_t above = den - below;  // delta of m + 1

    // rho of e = 1 .. 16, in the lane order of the 32-bit packs.
    const __m256i e_first = _mm256_setr_epi16(1, 2, 3, 4, 9, 10, 11, 12, 5, 6, 7, 8, 13, 14, 15, 16);
    __m256i vrho = _mm256_packs_epi32(Remainders(_mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8), w, den),
                                      Remainders(_mm256_setr_epi32(9, 10, 11, 12, 13, 14, 15, 16), w, den));
    const std::int32_t step = std::int32_t((std::uint32_t(w) << 4) % std::uint32_t(den));

    const __m256i vden = _mm256_set1_epi16(std::int16_t(den));
    // rho + step and rho + step - den, unsigned, the lesser is the next
    // rho: both stay below 2^16.
    const __m256i vstep = _mm256_set1_epi16(std::int16_t(step));
    const __m256i step_less_den = _mm256_set1_epi16(std::int16_t(step - den));
    const __m256i vbelow = _mm256_set1_epi16(std::int16_t(below));
    const __m256i vabove = _mm256_set1_epi16(std::int16_t(above));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i sixteen = _mm256_set1_epi16(16);
    // The last lane of the last step is e = 256, past the bytes' differences.
    const __m256i past = _mm256_setr_epi16(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1);
    __m256i e = e_first;
    __m256i ok_low = _mm256_set1_epi16(-1), ok_high = ok_low;
    for (int j = 0; j < 16; ++j) {
        // e * delta stays below 2^8 * 2^15: the high halves are below 2^7.
        __m256i low = _mm256_cmpgt_epi16(vrho, _mm256_mulhi_epu16(e, vbelow));
        __m256i high = _mm256_andnot_si256(
            _mm256_cmpeq_epi16(vrho, zero),
            _mm256_cmpgt_epi16(_mm256_sub_epi16(vden, vrho), _mm256_mulhi_epu16(e, vabove)));
        if (j == 15) {
            low = _mm256_or_si256(low, past);
            high = _mm256_or_si256(high, past);
        }
        ok_low = _mm256_and_si256(ok_low, low);
        ok_high = _mm256_and_si256(ok_high, high);
        e = _mm256_add_epi16(e, sixteen);
        vrho = _mm256_min_epu16(_mm256_add_epi16(vrho, vstep),
                                _mm256_add_epi16(vrho, step_less_den));
    }
    if (_mm256_movemask_epi8(ok_low) == -1) return std::int16_t(m0);
    if (_mm256_movemask_epi8(ok_high) == -1 && m0 < std::uint32_t(std::numeric_limits<std::int16_t>::max())) {
        return std::int16_t(m0 + 1);
    }
    return std::nullopt;
}

}  // namespace

VS_TARGET_AVX2 std::optional<RowMultiplier> RowMultiplierAvx2(std::uint32_t den,
                                                              std::uint32_t r) {
    if (den > std::uint32_t(std::numeric_limits<std::int16_t>::max()) || r > den) {
        return std::nullopt;
    }
    const bool swap = r > den - r;
    const std::uint32_t w = swap ? den - r : r;
    if (w == 0) return RowMultiplier{swap, 0};
    const auto m = WordMultiplier(std::int32_t(den), std::int32_t(w));
    if (!m) return std::nullopt;
    return RowMultiplier{swap, *m};
}

// A table costs about 80 ns a weight, and den / 2 + 1 weights; the calls
// for one picture share one or two divisors (its width and height less
// one), which a few kept tables cover in at most 32 KiB each. The table is
// made outside the lock: its bands may run on a thread that, waiting for
// them, takes up another call's band, which may want the lock.
VS_TARGET_AVX2 std::shared_ptr<const WeightMultipliers> WeightMultipliersAvx2(std::uint32_t den) {
    constexpr std::size_t kKept = 8;
    static std::mutex lock;
    static std::vector<std::shared_ptr<const WeightMultipliers>> kept;  // the latest last
    if (den == 0 || den > std::uint32_t(std::numeric_limits<std::int16_t>::max())) return nullptr;
    const auto take = [den]() -> std::shared_ptr<const WeightMultipliers> {
        const auto found = std::find_if(kept.begin(), kept.end(),
                                        [den](const auto& table) { return table->Den() == den; });
        if (found == kept.end()) return nullptr;
        std::rotate(found, found + 1, kept.end());
        return kept.back();
    };
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (auto table = take()) return table;
    }
    std::vector<std::int16_t> by_weight(den / 2 + 1);
    auto fill = [&](std::int64_t w0, std::int64_t w1) {
        for (std::int64_t w = w0; w < w1; ++w) {
            const auto mult = RowMultiplierAvx2(den, std::uint32_t(w));
            by_weight[std::size_t(w)] = mult ? mult->m : WeightMultipliers::kNone;
        }
    };
    core::ForEachBand(0, std::int64_t(by_weight.size()), 256, fill);
    auto made = std::make_shared<const WeightMultipliers>(den, std::move(by_weight));

    const std::lock_guard<std::mutex> hold(lock);
    if (auto table = take()) return table;  // made meanwhile by another call
    if (kept.size() == kKept) kept.erase(kept.begin());
    kept.push_back(std::move(made));
    return kept.back();
}

}  // namespace scale
