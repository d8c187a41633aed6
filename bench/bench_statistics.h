// Statistics the benchmarks report beside Google Benchmark's own.
#pragma once

#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

namespace vs_bench {

// The fastest repetition: the figure least touched by other work on the
// machine.
inline double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// What most cases share: wall-clock milliseconds over `repetitions` runs,
// reported as their mean, median, deviation and fastest only.
inline benchmark::internal::Benchmark* InMilliseconds(benchmark::internal::Benchmark* b,
                                                      int repetitions = 5) {
    return b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(repetitions)
        ->ComputeStatistics("min", Min)
        ->ReportAggregatesOnly(true);
}

}  // namespace vs_bench
