// Small AVX2 steps that more than one engine's kernels take, for files whose
// functions are marked VS_TARGET_AVX2 (x86-64 only).
#pragma once

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "core/cpu_features.h"

namespace core {

// Four consecutive bytes (one 32-bit pixel, or four channels) as four
// doubles, lowest byte first; reads exactly four bytes.
VS_TARGET_AVX2 inline __m256d FourBytesAsDoubles(const std::uint8_t* p) {
    std::int32_t word;
    std::memcpy(&word, p, 4);
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(word)));
}

}  // namespace core

#endif
