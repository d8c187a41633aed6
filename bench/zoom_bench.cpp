// ZoomRoutine over the demo's two largest cases: a side of 819 at
// magnification 3 (the largest destination, 2457 x 2457) and 1024 at 2.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "zoomdemo/magnification.h"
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
    const float mag = zoomdemo::MagFromSlider(slider);
    const zoomdemo::DestSize size = zoomdemo::DestSizeFor(side, side, mag);
    auto dest = zoomdemo::PixelGrid::Zeroed(size.DestW, size.DestH);
    zoomdemo::ZoomParams block;

    for (auto _ : state) {
        zoomdemo::RunZoom(block, *src, *dest, mag);
        benchmark::DoNotOptimize(dest->Data());
        benchmark::ClobberMemory();
    }
    const std::int64_t pixels = std::int64_t{size.DestW} * size.DestH;
    state.SetItemsProcessed(state.iterations() * pixels);
    state.counters["dest_side"] = size.DestW;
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
