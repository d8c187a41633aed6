// A plain copy of the zoom workloads' destination size (4-byte pixels) into
// fresh memory: the floor that any method writing that many bytes can
// approach. The 24-bit workloads' copies are in scale_bench.cpp.
//
//   vs_bench --benchmark_filter=Copy/zoom
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "bench_statistics.h"

namespace {

struct Output {
    const char* name;
    std::int64_t width, height, bytes_per_pixel;
};

constexpr Output kOutputs[] = {
    {"zoom819x3", 2457, 2457, 4},
    {"zoom1024x2", 2048, 2048, 4},
};

void BM_Copy(benchmark::State& state, Output out) {
    const std::size_t size = std::size_t(out.width * out.height * out.bytes_per_pixel);
    std::vector<std::uint8_t> from(size);
    for (std::size_t i = 0; i < size; ++i) from[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    for (auto _ : state) {
        // Fresh memory each time, as a resize's destination is.
        auto* to = static_cast<std::uint8_t*>(std::malloc(size));
        if (to == nullptr) {
            state.SkipWithError("out of memory");
            break;
        }
        std::memcpy(to, from.data(), size);
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
        state.PauseTiming();
        std::free(to);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(size));
}

const int kRegistered = [] {
    for (const Output& out : kOutputs)
        vs_bench::InMilliseconds(
            benchmark::RegisterBenchmark((std::string("Copy/") + out.name).c_str(), BM_Copy, out));
    return 0;
}();

}  // namespace
