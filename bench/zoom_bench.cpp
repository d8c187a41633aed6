// ZoomRoutine over the demo's two largest cases: a side of 819 at
// magnification 3 (the largest destination, 2457 x 2457) and 1024 at 2.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#include <random>

#include "zoomdemo/pixel_grid.h"
#include "zoomdemo/run_zoom.h"

namespace {

#ifdef NDEBUG
constexpr bool kOptimisedBuild = true;
#else
constexpr bool kOptimisedBuild = false;
#endif

void BM_ZoomRoutine(benchmark::State& state) {
    const auto side = static_cast<std::int32_t>(state.range(0));
    const auto slider = static_cast<std::int32_t>(state.range(1));
    if (!kOptimisedBuild) state.SetLabel("unoptimised build: numbers mean little");

    auto src = zoomdemo::PixelGrid::Zeroed(side, side);
    std::mt19937 rng(1);
    for (std::uint8_t& b : src->Bytes()) b = static_cast<std::uint8_t>(rng());
    // The demo's magnification and destination size for the slider value.
    const float mag = static_cast<float>(slider) / 10.0f;
    const auto dest_side = static_cast<std::int32_t>(std::lrint(side * double{mag}));
    auto dest = zoomdemo::PixelGrid::Zeroed(dest_side, dest_side);
    zoomdemo::ZoomParams block;

    for (auto _ : state) {
        zoomdemo::RunZoom(block, *src, *dest, mag);
        benchmark::DoNotOptimize(dest->Data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{dest_side} * dest_side);
    state.counters["dest_side"] = dest_side;
}

BENCHMARK(BM_ZoomRoutine)
    ->ArgNames({"side", "slider"})
    ->Args({819, 30})
    ->Args({1024, 20})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
    })
    ->DisplayAggregatesOnly(true);

}  // namespace
