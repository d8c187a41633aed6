// Benchmarks of ScaleDIB, every method at four workloads on photo-like
// pictures (smooth gradients with noise). Each case times what the window's
// caption times: making the destination and resampling. Sources are built
// once, outside the timed loops; the per-call tables are timed on their own.
//
//   vs_bench --benchmark_filter=ScaleDIB
//
// Every method runs on one thread (threads:1) and on all cores
// (threads:all); methods 0, 2 and 3 also with the plain reference kernels on
// one thread (plain). Copy/<workload> is ScaleDIB at the destination's own
// size: making a surface of that size and copying a picture into it, the
// least any method can cost; it too runs on one thread and on all cores,
// since the copy is spread over the cores like the methods' rows.
//
// Reports the median and the minimum of the repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <tbb/global_control.h>
#include <tbb/info.h>

#include "scale/resample.h"
#include "scale/resample_kernels.h"
#include "scale/surface.h"
#include "bench_statistics.h"

namespace {

// Whether this binary measures an optimised build; told in the report's
// context so a debug figure is never mistaken for a real one.
#if defined(NDEBUG) && defined(__OPTIMIZE__)
constexpr const char* kBuild = "optimised";
#else
constexpr const char* kBuild = "NOT OPTIMISED: timings are not representative";
#endif

struct Workload {
    const char* name;
    std::int32_t src_w, src_h, dst_w, dst_h;
};

constexpr Workload kWorkloads[] = {
    {"enlarge2x", 3000, 2000, 6000, 4000},
    {"shrink0.5x", 3000, 2000, 1500, 1000},
    {"enlarge8x", 640, 480, 5120, 3840},
    {"shrink1/8", 4000, 3000, 500, 375},
};

constexpr const char* kMethodNames[] = {"nearest", "halftone", "bilinear", "cubic"};

// Gradients in three directions, a slow ripple and a little noise per byte.
void PaintPhoto(scale::ClsDIB& dib) {
    std::uint32_t noise = 12345;
    for (std::int32_t y = 0; y < dib.Height(); ++y) {
        std::uint8_t* row = dib.DataPtr() + std::ptrdiff_t{y} * dib.WidthBytes();
        for (std::int32_t x = 0; x < dib.Width(); ++x) {
            const double u = double(x) / dib.Width(), v = double(y) / dib.Height();
            const double ripple = 30.0 * std::sin(x / 41.0) * std::cos(y / 57.0);
            const double base[3] = {40 + 150 * u, 60 + 120 * v, 200 - 150 * (u * v)};
            for (int c = 0; c < 3; ++c) {
                noise = noise * 1664525u + 1013904223u;
                const double value = base[c] + ripple + double(noise >> 28) - 8.0;
                row[3 * x + c] = std::uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, value))));
            }
        }
    }
}

const scale::ClsDIB& Source(std::int32_t w, std::int32_t h) {
    static std::map<std::pair<std::int32_t, std::int32_t>, std::unique_ptr<scale::ClsDIB>> cache;
    auto& slot = cache[{w, h}];
    if (!slot) {
        slot = std::make_unique<scale::ClsDIB>();
        if (!slot->Create(w, h, 24, false)) std::abort();
        PaintPhoto(*slot);
    }
    return *slot;
}

enum class Run { OneThread, AllThreads, PlainOneThread };

// oneTBB capped at one thread, or at every core, for as long as it lives.
tbb::global_control ThreadLimit(Run run) {
    const std::size_t threads =
        run == Run::AllThreads ? std::size_t(tbb::info::default_concurrency()) : 1;
    return tbb::global_control(tbb::global_control::max_allowed_parallelism, threads);
}

void BM_ScaleDIB(benchmark::State& state, std::int32_t mode, Workload load, Run run) {
    const scale::ClsDIB& src = Source(load.src_w, load.src_h);
    const tbb::global_control limit = ThreadLimit(run);
    scale::InitPtrs();
    scale::ForcePlainKernels(run == Run::PlainOneThread);
    for (auto _ : state) {
        scale::ClsDIB dest;
        if (!scale::ScaleDIB(mode, dest, &src, load.dst_w, load.dst_h)) {
            state.SkipWithError("ScaleDIB refused the request");
            break;
        }
        benchmark::DoNotOptimize(dest.DataPtr());
        benchmark::ClobberMemory();
        state.PauseTiming();  // releasing the result is not part of the call
        dest.Free();
        state.ResumeTiming();
    }
    scale::ForcePlainKernels(false);
    // Destination pixels per second.
    state.SetItemsProcessed(state.iterations() * std::int64_t{load.dst_w} * load.dst_h);
}

// ScaleDIB at the source's own size: Create and one copy of the pixels.
void BM_Copy(benchmark::State& state, Workload load, Run run) {
    const scale::ClsDIB& src = Source(load.dst_w, load.dst_h);
    const tbb::global_control limit = ThreadLimit(run);
    scale::InitPtrs();
    for (auto _ : state) {
        scale::ClsDIB dest;
        if (!scale::ScaleDIB(scale::kModeNearest, dest, &src, load.dst_w, load.dst_h)) {
            state.SkipWithError("ScaleDIB refused the request");
            break;
        }
        benchmark::DoNotOptimize(dest.DataPtr());
        benchmark::ClobberMemory();
        state.PauseTiming();
        dest.Free();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{load.dst_w} * load.dst_h);
}

// Building a method's per-call tables, without any pixel work.
template <class Method>
void BM_Tables(benchmark::State& state, Workload load) {
    const scale::ClsDIB& src = Source(load.src_w, load.src_h);
    scale::ClsDIB dest;
    if (!dest.Create(load.dst_w, load.dst_h, 24, false)) std::abort();
    const scale::ScaleFrame frame = scale::MakeScaleFrame(src, dest);
    for (auto _ : state) {
        Method method(frame);
        // Tables that the bands would otherwise fill, here on this thread.
        if constexpr (requires { method.Prepare(); }) method.Prepare();
        benchmark::DoNotOptimize(&method);
    }
}


using vs_bench::InMilliseconds;

const int kRegistered = [] {
    benchmark::AddCustomContext("build", kBuild);
    benchmark::AddCustomContext("kernels", scale::KernelSetName(scale::DefaultKernelSet()));
    for (const Workload& load : kWorkloads) {
        for (std::int32_t mode = 0; mode <= 3; ++mode) {
            const std::string name = std::string("ScaleDIB/") + kMethodNames[mode] + "/" + load.name;
            InMilliseconds(benchmark::RegisterBenchmark((name + "/threads:1").c_str(), BM_ScaleDIB,
                                                        mode, load, Run::OneThread));
            InMilliseconds(benchmark::RegisterBenchmark((name + "/threads:all").c_str(),
                                                        BM_ScaleDIB, mode, load, Run::AllThreads));
            if (mode != scale::kModeHalftone) {
                InMilliseconds(benchmark::RegisterBenchmark((name + "/plain").c_str(),
                                                            BM_ScaleDIB, mode, load,
                                                            Run::PlainOneThread));
            }
        }
        const std::string copy = std::string("Copy/") + load.name;
        InMilliseconds(benchmark::RegisterBenchmark((copy + "/threads:1").c_str(), BM_Copy, load,
                                                    Run::OneThread));
        InMilliseconds(benchmark::RegisterBenchmark((copy + "/threads:all").c_str(), BM_Copy,
                                                    load, Run::AllThreads));
        const std::string tables = std::string("Tables/") + load.name;
        InMilliseconds(benchmark::RegisterBenchmark((tables + "/nearest").c_str(),
                                                    BM_Tables<scale::NearestMethod>, load));
        InMilliseconds(benchmark::RegisterBenchmark((tables + "/bilinear").c_str(),
                                                    BM_Tables<scale::BilinearMethod>, load));
        InMilliseconds(benchmark::RegisterBenchmark((tables + "/cubic").c_str(),
                                                    BM_Tables<scale::CubicMethod>, load));
    }
    return 0;
}();

}  // namespace

