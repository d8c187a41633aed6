/*
 * Tries shifts upward from 0 until the rounded-up multiplier's error is small enough for n_max, in
 * 128 bits so no product overflows.
 */
#include "scale/exact_divider.h"

namespace scale {

std::optional<ExactDivider> ExactDivider::For(std::uint32_t d, std::uint32_t n_max) {
    if (d == 0) return std::nullopt;
    for (std::uint32_t s = 0; s < 64; ++s) {
        const unsigned __int128 power = static_cast<unsigned __int128>(1) << s;
        const unsigned __int128 m = (power + d - 1) / d;
        if (m >> 32) return std::nullopt;  // larger shifts only grow m
        const unsigned __int128 e = m * d - power;
        // For d = 3, n_max = 255, shift 8 fails (e = 2, 510 >= 256); shift 9 gives m = 171, e = 1.
        if (static_cast<unsigned __int128>(n_max) * e < power) {
            return ExactDivider{std::uint32_t(m), s};
        }
    }
    return std::nullopt;
}

}  // namespace scale
