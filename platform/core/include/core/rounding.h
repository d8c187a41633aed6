// The roundings every engine shares. Results are exact, so these are part
// of what the bytes are: round to nearest with ties to even, and clamping to
// a byte only after rounding.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace core {

// 1.5 * 2^52. In [2^52, 2^53) the doubles are exactly the integers, so
// adding this to a double of magnitude below 2^51 rounds it to an integer by
// the current mode (to nearest, ties to even: the constant is even). The
// integer is then also the low 32 bits of the sum, as a conversion
// instruction would give it; vector kernels use that with one addition
// instead of two conversion steps.
inline constexpr double kRoundingBias = 6755399441055744.0;

// v rounded to the nearest integer, ties to even, for |v| < 2^51.
inline double RoundHalfEven(double v) { return (v + kRoundingBias) - kRoundingBias; }

// The same as an integer.
inline std::int64_t RoundHalfEvenToInt(double v) {
    return static_cast<std::int64_t>(RoundHalfEven(v));
}

// Any double rounded to nearest, ties to even, as std::lrint gives it but
// without the library call (it may set errno, so it is not inlined): one
// conversion instruction under the current rounding mode, with the same
// answer for values out of range or NaN (the lowest long).
inline long RoundToEven(double v) {
#if defined(__x86_64__)
    return _mm_cvtsd_si64(_mm_set_sd(v));
#else
    return std::lrint(v);
#endif
}

// A rounded value held to 0..255.
inline std::uint8_t ClampToByte(std::int64_t value) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 0, 255));
}

// Any double rounded half to even and held to 0..255. Clamping to
// [-1, 256] first keeps the rounding in its range, whatever v is, and
// gives the same byte as rounding first would.
inline std::uint8_t RoundToByte(double v) {
    return ClampToByte(RoundHalfEvenToInt(std::clamp(v, -1.0, 256.0)));
}

}  // namespace core
