// Division by a per-call constant as a multiply and a shift, exact over a
// stated range of numerators. For a divisor d, m = ceil(2^s / d) overshoots
// 1 / d by e / (d 2^s), e = m d - 2^s < d; n m / 2^s then stays below the
// next integer above n / d while n e < 2^s, so for every n up to the bound
// the shifted product is floor(n / d). For(d, n_max) picks the smallest
// shift for which that holds, with m below 2^32 so the product fits in
// 64 bits.
#pragma once

#include <cstdint>
#include <optional>

namespace scale {

struct ExactDivider {
    std::uint32_t multiplier = 1;
    std::uint32_t shift = 0;

    // Exact for 0 <= n <= n_max; none when no 32-bit multiplier will do.
    static std::optional<ExactDivider> For(std::uint32_t d, std::uint32_t n_max);

    std::uint32_t Divide(std::uint32_t n) const {
        return std::uint32_t((std::uint64_t{n} * multiplier) >> shift);
    }

    // The same quotients with a shift of at least 32 (the multiplier scaled
    // up by as much), so a vector kernel can take the high halves of its
    // 32 x 32-bit products; none when the multiplier would not fit.
    std::optional<ExactDivider> WithHighShift() const {
        if (shift >= 32) return *this;
        const std::uint64_t m = std::uint64_t{multiplier} << (32 - shift);
        if (m >> 32) return std::nullopt;
        return ExactDivider{std::uint32_t(m), 32};
    }
};

// Division by a per-call constant as one single-precision multiply by the
// reciprocal rounded up, truncated, for numerators below 2^24 (exact as
// floats). float(n) * r is rounded monotonically in n, so the quotient is
// floor(n / d) for every n of [q d, q d + d - 1] as soon as it is at both
// ends; For checks the two ends of every quotient up to n_max / d (512
// products for the bilinear range) and gives none where one is off, which
// happens from d = 28994 on for numerators up to 255 d.
struct ReciprocalDivider {
    float reciprocal = 1.0f;

    static std::optional<ReciprocalDivider> For(std::uint32_t d, std::uint32_t n_max);

    std::uint32_t Divide(std::uint32_t n) const {
        return std::uint32_t(float(n) * reciprocal);
    }
};

}  // namespace scale
