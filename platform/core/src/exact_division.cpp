/*
 * Finds constants that replace division by d with a multiplication and a shift, or with a float
 * reciprocal. The integer multipliers are 2^s / d rounded up. The two For functions check their
 * constants for numerators up to n_max and return nothing if none will do, while the constructors
 * derive s from d alone and need d to be at least 1.
 */
#include "core/exact_division.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace core {

std::optional<ExactDivider> ExactDivider::For(std::uint32_t d, std::uint32_t n_max) {
    if (d == 0) return std::nullopt;
    for (std::uint32_t s = 0; s < 64; ++s) {
        const unsigned __int128 power = static_cast<unsigned __int128>(1) << s;
        const unsigned __int128 m = (power + d - 1) / d;
        if (m >> 32) return std::nullopt;  // larger shifts only grow m
        const unsigned __int128 e = m * d - power;
        // Rounding m up adds n * e / (d * 2^s) to the quotient, harmless while n * e < 2^s: d = 3
        // with n_max = 255 stops at s = 9, m = 171, e = 1.
        if (static_cast<unsigned __int128>(n_max) * e < power) {
            return ExactDivider{std::uint32_t(m), s};
        }
    }
    return std::nullopt;
}

LaneDivider::LaneDivider(std::uint32_t d) {
    // The least s with 2^s >= 256 d^2.
    const std::uint64_t square = std::uint64_t{d} * d;
    s = 8 + (square <= 1 ? 0 : 64 - std::countl_zero(square - 1));
    m = static_cast<std::uint32_t>(((std::uint64_t{1} << s) + d - 1) / d);
}

NarrowDivider::NarrowDivider(std::uint32_t d) {
    const std::uint32_t square = d * d;
    // At least 16, so that shift cannot go negative: d = 3 would need only 12, d = 20 gives 17.
    const unsigned s = std::max(16, 8 + (32 - std::countl_zero(square - 1)));
    shift = s - 16;
    m = static_cast<std::uint32_t>(((std::uint64_t{1} << s) + d - 1) / d);
}

WideDivider::WideDivider(std::uint64_t d) {
    const unsigned log2_ceil = d <= 1 ? 0 : 64 - std::countl_zero(d - 1);
    s_ = 8 + 2 * log2_ceil;
    const unsigned __int128 power = static_cast<unsigned __int128>(1) << s_;
    m_ = static_cast<std::uint64_t>((power + d - 1) / d);
}

std::optional<ReciprocalDivider> ReciprocalDivider::For(std::uint32_t d, std::uint32_t n_max) {
    constexpr std::uint32_t kExactFloats = 1u << 24;
    if (d == 0 || n_max >= kExactFloats) return std::nullopt;
    float r = 1.0f / float(d);
    if (double(r) < 1.0 / double(d)) r = std::nextafter(r, 2.0f);
    const ReciprocalDivider div{r};
    // Checking both ends of each quotient's run is enough as long as Divide never falls when n
    // grows.
    for (std::uint32_t q = 0; q <= n_max / d; ++q) {
        const std::uint32_t first = q * d;
        const std::uint32_t last = first + (d - 1) < n_max ? first + (d - 1) : n_max;
        if (div.Divide(first) != q || div.Divide(last) != q) return std::nullopt;
    }
    return div;
}

}  // namespace core
