// The one main of vs_bench; each *_bench.cpp registers its own cases.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
