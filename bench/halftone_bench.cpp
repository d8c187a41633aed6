// The area average (the halftone stretch) alone, between 24-bit pictures
// made once outside the timed loop: what ScaleDIB's halftone cases cost
// without making the destination, at one thread and at all of them.
//
//   vs_bench --benchmark_filter=Halftone/
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/info.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "area_average/area_average.h"
#include "bench_statistics.h"

namespace {

// A bottom-up 24-bit picture's bytes, rows padded to four bytes, and the
// engine's top-down view of them.
struct Picture {
    Picture(int width, int height)
        : stride(*core::PaddedStride(width, core::PixelFormat::Bgr24)),
          bytes(std::size_t(stride * height)),
          rows(core::View{bytes.data(), width, height, stride, core::PixelFormat::Bgr24}
                   .Flipped()) {}
    std::int64_t stride;
    std::vector<std::uint8_t> bytes;
    core::View rows;
};

struct Workload {
    const char* name;
    int src_w, src_h, dst_w, dst_h;
};

constexpr Workload kWorkloads[] = {
    {"enlarge2x", 3000, 2000, 6000, 4000},
    {"shrink0.5x", 3000, 2000, 1500, 1000},
    {"enlarge8x", 640, 480, 5120, 3840},
    {"shrink1/8", 4000, 3000, 500, 375},
};

void BM_Stretch(benchmark::State& state, Workload load, bool all_threads) {
    Picture src(load.src_w, load.src_h);
    std::mt19937 rng(3);
    for (std::uint8_t& b : src.bytes) b = static_cast<std::uint8_t>(rng());
    Picture dst(load.dst_w, load.dst_h);
    const area_average::Source from{src.rows, 0, load.src_h, nullptr};
    const area_average::Destination to{dst.rows, 0, load.dst_h, nullptr};
    const std::size_t threads = all_threads ? std::size_t(tbb::info::default_concurrency()) : 1;
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    for (auto _ : state) {
        area_average::Stretch(area_average::Sampling::Area, to, {0, 0, load.dst_w, load.dst_h},
                              from, {0, 0, load.src_w, load.src_h});
        benchmark::DoNotOptimize(dst.bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{load.dst_w} * load.dst_h);
}


// A shared machine's load moves the medians: VS_BENCH_REPETITIONS asks for
// more repetitions than the default 5.
const int kRepetitions = [] {
    const char* text = std::getenv("VS_BENCH_REPETITIONS");
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 5;
}();

const int kRegistered = [] {
    for (const Workload& load : kWorkloads)
        for (const bool all : {false, true})
            benchmark::RegisterBenchmark(
                (std::string("Halftone/") + load.name + (all ? "/threads:all" : "/threads:1"))
                    .c_str(),
                BM_Stretch, load, all)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Repetitions(kRepetitions)
                ->ComputeStatistics("min", vs_bench::Min)
                ->ReportAggregatesOnly(true);
    return 0;
}();

}  // namespace
