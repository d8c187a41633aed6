// Exact integer division by a per-call constant, as a multiply and a shift.
// Every engine divides by the same few quantities for every pixel (a side
// less one, a pixel's total weight), so the divisor is known before the row
// loops and the quotient floor(n / d) is had by a multiply.
//
// The argument common to all of them: with m = ceil(2^s / d), the error
// e = m d - 2^s is below d, and n m / 2^s exceeds n / d by n e / (d 2^s).
// While n e < 2^s that excess stays below 1 / d, so the product never
// reaches the next integer above n / d and the shifted product is exactly
// floor(n / d). Each divider below picks s for its own range of numerators
// and the width of the lanes that use it.
#pragma once

#include <cstdint>
#include <optional>

namespace core {

// Numerators up to a stated n_max, 32-bit multiplier: For(d, n_max) picks
// the smallest shift for which n_max e < 2^s holds, so the product fits in
// 64 bits.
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

// Means of byte values: numerators below 256 d in 32-bit lanes, for
// 1 <= d <= kMaxDivisor. 2^s >= 256 d^2 gives n e < 256 d * d <= 2^s, and
// m < 512 d + 1 stays below 2^32 while d < 2^23.
struct LaneDivider {
    static constexpr std::uint32_t kMaxDivisor = (1u << 23) - 1;
    explicit LaneDivider(std::uint32_t d);
    std::uint32_t operator()(std::uint32_t n) const {
        return static_cast<std::uint32_t>((std::uint64_t{n} * m) >> s);
    }
    std::uint32_t m = 0;
    unsigned s = 0;
};

// The same in 16-bit lanes: floor(n / d) = (n * m / 2^16) >> shift for
// 0 <= n < 256 d, 2 <= d <= kMaxDivisor, with 2^(16 + shift) >= 256 d^2 as
// above and the total shift raised to at least 16 so that m stays below 2^16.
struct NarrowDivider {
    static constexpr std::uint32_t kMaxDivisor = 127;
    explicit NarrowDivider(std::uint32_t d);
    std::uint32_t operator()(std::uint32_t n) const { return ((n * m) >> 16) >> shift; }
    std::uint32_t m = 0;
    unsigned shift = 0;
};

// Means of byte values with 64-bit totals: numerators below 256 d for
// 1 <= d <= kMaxDivisor, by one 128-bit multiply, with 2^s >= 256 d^2 as
// above.
class WideDivider {
public:
    static constexpr std::uint64_t kMaxDivisor = std::uint64_t{1} << 40;
    explicit WideDivider(std::uint64_t d);
    std::uint64_t operator()(std::uint64_t n) const {
        return static_cast<std::uint64_t>((static_cast<unsigned __int128>(n) * m_) >> s_);
    }

private:
    std::uint64_t m_ = 0;
    unsigned s_ = 0;
};

// Division as one single-precision multiply by the reciprocal rounded up,
// truncated, for numerators below 2^24 (exact as floats). float(n) * r is
// rounded monotonically in n, so the quotient is floor(n / d) for every n
// of [q d, q d + d - 1] as soon as it is at both ends; For checks the two
// ends of every quotient up to n_max / d (512 products for the bilinear
// range) and gives none where one is off, which happens from d = 28994 on
// for numerators up to 255 d.
struct ReciprocalDivider {
    float reciprocal = 1.0f;

    static std::optional<ReciprocalDivider> For(std::uint32_t d, std::uint32_t n_max);

    std::uint32_t Divide(std::uint32_t n) const {
        return std::uint32_t(float(n) * reciprocal);
    }
};

}  // namespace core
