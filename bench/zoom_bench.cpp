// ZoomRoutine over the demo's two largest cases: a side of 819 at
// magnification 3 (the largest destination, 2457 x 2457) and 1024 at 2, at
// one thread and at all of them, by the default path and by the plain one.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/info.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "zoomdemo/pixel_grid.h"
#include "zoomdemo/run_zoom.h"
#include "zoomdemo/zoom_paths.h"
#include "bench_statistics.h"

namespace {

#ifdef NDEBUG
// This goes by NDEBUG alone, so a build that optimises but keeps its asserts is labelled as
// unoptimised too.
constexpr bool kOptimisedBuild = true;
#else
constexpr bool kOptimisedBuild = false;
#endif

struct Workload {
    zoomdemo::PixelGrid src;
    zoomdemo::PixelGrid dest;
    float mag;
};

// The slider counts tenths of magnification: side 819 with slider 30 gives mag 3.0 and a
// destination of 2457 x 2457. Both grids are square.
Workload MakeWorkload(std::int32_t side, std::int32_t slider) {
    Workload w;
    w.src = *zoomdemo::PixelGrid::Zeroed(side, side);
    // A fixed seed gives the same source bytes in every run and for both paths, so their times can
    // be compared. The cast keeps the low 8 bits of each 32-bit draw.
    std::mt19937 rng(1);
    for (std::uint8_t& b : w.src.Bytes()) b = static_cast<std::uint8_t>(rng());
    // The demo's magnification and destination size for the slider value.
    w.mag = static_cast<float>(slider) / 10.0f;
    // The product is rounded to the nearest whole pixel, not cut off: side 819 at slider 11 comes
    // to about 900.9 and gives 901.
    const auto dest_side = static_cast<std::int32_t>(std::lrint(side * double{w.mag}));
    w.dest = *zoomdemo::PixelGrid::Zeroed(dest_side, dest_side);
    return w;
}

std::string Label(zoomdemo::ZoomPath path) {
    std::string label(zoomdemo::ZoomPathName(path));
    if (!kOptimisedBuild) label += ", unoptimised build: numbers mean little";
    return label;
}

// Arguments: side, slider value, threads (0 = all that oneTBB has, which
// VS_BENCH_THREADS may cap for the whole binary).
void ZoomBy(benchmark::State& state, zoomdemo::ZoomPath path) {
    Workload w = MakeWorkload(std::int32_t(state.range(0)), std::int32_t(state.range(1)));
    const auto threads = static_cast<std::size_t>(state.range(2));
    const std::size_t all = std::size_t(tbb::info::default_concurrency());
    // The limit holds until this function returns. When several such controls are alive oneTBB
    // obeys the smallest, so passing `all` for 0 does not lift a lower cap set elsewhere.
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                                    threads > 0 ? threads : all);
    // The path outlasts this call, so it is put back after the loop. BM_ZoomTables sets no path of
    // its own and would otherwise measure whichever was left here.
    const zoomdemo::ZoomPath before = zoomdemo::CurrentZoomPath();
    zoomdemo::SetZoomPath(path);
    state.SetLabel(Label(zoomdemo::CurrentZoomPath()));
    zoomdemo::ZoomParams block;
    for (auto _ : state) {
        zoomdemo::RunZoom(block, w.src, w.dest, w.mag);
        // Nothing reads the destination, so these two calls keep the compiler from treating the
        // writes to it as dead.
        benchmark::DoNotOptimize(w.dest.Data());
        benchmark::ClobberMemory();
    }
    zoomdemo::SetZoomPath(before);
    // Widened before the multiplication. The rate counts destination pixels, 2457 * 2457 = 6036849
    // for each iteration of the largest case.
    const std::int64_t pixels = std::int64_t{w.dest.Width()} * w.dest.Height();
    state.SetItemsProcessed(state.iterations() * pixels);
    state.counters["dest_side"] = w.dest.Width();
}

void BM_ZoomRoutine(benchmark::State& state) { ZoomBy(state, zoomdemo::DefaultZoomPath()); }
void BM_ZoomRoutinePlain(benchmark::State& state) { ZoomBy(state, zoomdemo::ZoomPath::Plain); }

// The tables alone (the written columns, their fractions, the rows' short
// fractions): the part of each call that no thread shares.
void BM_ZoomTables(benchmark::State& state) {
    Workload w = MakeWorkload(std::int32_t(state.range(0)), std::int32_t(state.range(1)));
    zoomdemo::ZoomParams block;
    // The block is filled by hand because PrepareZoom is called directly here, without RunZoom. It
    // points into the grids of `w`, which therefore has to stay alive.
    block.DestWidth = w.dest.Width();
    block.DestHeight = w.dest.Height();
    block.SrcBits = w.src.Data();
    block.DestBits = w.dest.Data();
    block.SrcWidth = w.src.Width();
    block.SrcHeight = w.src.Height();
    // Prepared once, outside the loop, so that its cost stays out of the times.
    const zoomdemo::ZoomFrame frame = zoomdemo::PrepareZoom(
        block, 0.0f, float(block.DestHeight), zoomdemo::MagTenthsOf(w.mag));
    const zoomdemo::ZoomPath path = zoomdemo::CurrentZoomPath();
    for (auto _ : state) {
        // The tables go at the end of each pass, so the time includes freeing them as well as
        // building them.
        std::optional<zoomdemo::ZoomTables> tables = zoomdemo::ZoomTables::For(path, frame);
        benchmark::DoNotOptimize(tables);
        benchmark::ClobberMemory();
    }
    state.SetLabel(Label(zoomdemo::CurrentZoomPath()));
}

// A plain copy of a destination-sized grid: the floor that memory sets.
void BM_ZoomOutputCopy(benchmark::State& state) {
    Workload w = MakeWorkload(std::int32_t(state.range(0)), std::int32_t(state.range(1)));
    const zoomdemo::PixelGrid from = w.dest;
    for (auto _ : state) {
        std::memcpy(w.dest.Data(), from.Data(), from.Bytes().size());
        benchmark::DoNotOptimize(w.dest.Data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(kOptimisedBuild ? "memcpy" : "memcpy, unoptimised build");
}


// Real time is used because CPU time would by default count the calling thread alone and miss the
// work of the others. A thread argument of 0 stands for all of them.
BENCHMARK(BM_ZoomRoutine)
    ->ArgNames({"side", "slider", "threads"})
    ->Args({819, 30, 1})
    ->Args({819, 30, 0})
    ->Args({1024, 20, 1})
    ->Args({1024, 20, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", vs_bench::Min)
    ->DisplayAggregatesOnly(true);

// One thread only, to be set against the rows of BM_ZoomRoutine whose thread argument is 1.
BENCHMARK(BM_ZoomRoutinePlain)
    ->ArgNames({"side", "slider", "threads"})
    ->Args({819, 30, 1})
    ->Args({1024, 20, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ComputeStatistics("min", vs_bench::Min)
    ->DisplayAggregatesOnly(true);

BENCHMARK(BM_ZoomOutputCopy)
    ->ArgNames({"side", "slider"})
    ->Args({819, 30})
    ->Args({1024, 20})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", vs_bench::Min)
    ->DisplayAggregatesOnly(true);

// Without UseRealTime the iteration count follows the calling thread's CPU time.
BENCHMARK(BM_ZoomTables)
    ->ArgNames({"side", "slider"})
    ->Args({819, 30})
    ->Args({1024, 20})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", vs_bench::Min)
    ->DisplayAggregatesOnly(true);

}  // namespace
