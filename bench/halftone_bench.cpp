// The halftone stretch alone, between 24-bit bitmaps made once outside the
// timed loop: what ScaleDIB's halftone cases cost without making the
// destination, at one thread and at all of them.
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

#include "../platform/src/halftone.h"
#include "bench_statistics.h"

namespace {

using namespace platform;
using namespace platform::gdi;

// A bottom-up 24-bit bitmap's bytes and its view.
struct Bitmap {
    Bitmap(int width, int height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        layout = *ReadDibLayout(&info, DIB_RGB_COLORS);
        bytes.resize(std::size_t(layout.size));
        view = MakeView(bytes.data(), layout, 0, height);
    }
    DibLayout layout;
    std::vector<BYTE> bytes;
    PixelView view;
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

void BM_StretchAll(benchmark::State& state, Workload load, bool all_threads) {
    Bitmap src(load.src_w, load.src_h);
    std::mt19937 rng(3);
    for (BYTE& b : src.bytes) b = static_cast<BYTE>(rng());
    Bitmap dst(load.dst_w, load.dst_h);
    const std::size_t threads = all_threads ? std::size_t(tbb::info::default_concurrency()) : 1;
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    for (auto _ : state) {
        const StretchPlan plan = PlanStretch(Sampling::Area, dst.view, 0, 0, load.dst_w,
                                             load.dst_h, src.view, 0, 0, load.src_w, load.src_h);
        StretchAll(plan);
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
                BM_StretchAll, load, all)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Repetitions(kRepetitions)
                ->ComputeStatistics("min", vs_bench::Min)
                ->ReportAggregatesOnly(true);
    return 0;
}();

}  // namespace
