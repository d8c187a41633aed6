// Statistics the benchmarks report beside Google Benchmark's own.
#pragma once

#include <algorithm>
#include <vector>

namespace vs_bench {

// The fastest repetition: the figure least touched by other work on the
// machine.
inline double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace vs_bench
