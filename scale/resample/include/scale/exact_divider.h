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

}  // namespace scale
