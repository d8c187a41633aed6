// The Highway versions of two kernels (highway_kernels.cpp), by target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vs_dispatch {

// One destination row of the bilinear horizontal pass over the shuffle
// tables, divided by the high half of the product with `multiplier`
// shifted by `rest` more (a divider with a shift of 32 + rest).
struct ShuffleRow {
    const std::uint8_t* vert;  // readable 16 bytes past every window start
    const std::int32_t* window_start;
    const std::uint8_t* pair_mask;
    const std::int16_t* pair_weight;
    std::uint32_t multiplier;
    int rest;
    const std::uint8_t* ahead;  // bytes to fetch into the cache meanwhile
    const std::uint8_t* ahead_end;
};

struct HighwayKernels {
    void (*shuffled_pairs)(const ShuffleRow& row, std::uint8_t* out, std::size_t n);
    // out[k] = (sums[k] + sums[k + 3] + ... + sums[k + 3 (taps - 1)] + half) * m >> s
    void (*block_means)(const std::uint32_t* sums, int taps, int lanes, std::uint32_t half,
                        std::uint32_t m, unsigned s, std::uint8_t* out);
};

enum class Target { Sse4, Avx2 };

// The best target this processor runs, through Highway's dispatch at every
// call, and its name.
HighwayKernels HighwayBest();
const char* HighwayBestTarget();
// One target's kernels called directly, where built and supported.
std::optional<HighwayKernels> HighwayTarget(Target target);

}  // namespace vs_dispatch
