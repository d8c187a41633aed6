// How to dispatch the vector kernels: today's AVX2 intrinsics (chosen once,
// compiled by target attribute or pragma) against the same kernels written
// with Google Highway (compiled for every target by foreach_target), and
// the plain C++ loop, on one destination row at a time:
//
//   BilinearPairs  the bilinear method's horizontal pass over its shuffle
//                  tables, divided by the high half of the product
//   BlockMeans     the halftone stretch's means of `taps` neighbouring
//                  pixels from the rows' 32-bit sums
//
// Highway runs as its AVX2 target called directly, as its SSE4 target (the
// 128-bit code that NEON would also run) and through its dynamic dispatch
// at every call (the best target this processor has). Every variant's bytes
// are checked against the intrinsics kernel before any case runs.
//
//   taskset -c 3 vs_dispatch_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../bench_statistics.h"
#include "kernels.h"
#include "highway_kernels.h"
#include "intrinsic_kernels.h"
#include "scale/resample_kernels.h"
#include "scale/surface.h"

namespace {

using vs_dispatch::HighwayKernels;

std::vector<std::uint8_t> RandomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> bytes(n);
    for (auto& b : bytes) b = std::uint8_t(rng());
    return bytes;
}

void Check(bool same, const std::string& what) {
    if (same) return;
    std::fprintf(stderr, "%s: bytes differ from the intrinsics kernel\n", what.c_str());
    std::abort();
}

// ---- The bilinear horizontal pass.

struct PairsCase {
    const char* name;
    std::int32_t src_width, dst_width;
};
constexpr PairsCase kPairsCases[] = {
    {"12000px_from_6000px", 6000, 12000},  // enlarging 2x
    {"4000px_from_6000px", 6000, 4000},    // shrinking 1.5x
};

// A method's tables between two rows of two pixels' height, and one
// vertically interpolated source row.
struct PairsRow {
    explicit PairsRow(const PairsCase& c) {
        if (!src.Create(c.src_width, 2, 24, false) || !dst.Create(c.dst_width, 2, 24, false))
            std::abort();
        method.emplace(scale::MakeScaleFrame(src, dst), scale::KernelSet::Avx2);
        const auto& t = method->Tables();
        if (!t.Shuffled || t.HighDivX.shift < 32) std::abort();
        vert = RandomBytes(3 * std::size_t(c.src_width) + 16, 1);
        n = 3 * std::size_t(c.dst_width);
        row = {vert.data(),       t.WindowStart.data(),       t.PairMask.data(),
               t.PairWeight.data(), t.HighDivX.multiplier, int(t.HighDivX.shift - 32),
               nullptr,           nullptr};
    }
    // What the engine's plain path gives: each byte the weighed pair of
    // its left and right source bytes.
    void Plain(std::uint8_t* out) const {
        const auto& t = method->Tables();
        const std::uint8_t* v = vert.data();
        for (std::size_t k = 0; k < n / 3; ++k)
            for (std::size_t c = 0; c < 3; ++c) {
                const std::size_t b = 3 * k + c;
                out[b] = std::uint8_t(t.DivX.Divide(std::uint32_t(v[t.Left[k] + c]) * t.LeftWeight[b] +
                                                    std::uint32_t(v[t.Right[k] + c]) * t.RightWeight[b]));
            }
    }
    scale::ClsDIB src, dst;
    std::optional<scale::BilinearMethod> method;
    std::vector<std::uint8_t> vert;
    std::size_t n = 0;
    vs_dispatch::ShuffleRow row{};
    std::size_t OutBytes() const { return n; }
};

enum class Variant { Intrinsics, HighwayAvx2, HighwaySse4, HighwayBest, Plain };

std::optional<HighwayKernels> KernelsOf(Variant v) {
    switch (v) {
        case Variant::HighwayAvx2: return vs_dispatch::HighwayTarget(vs_dispatch::Target::Avx2);
        case Variant::HighwaySse4: return vs_dispatch::HighwayTarget(vs_dispatch::Target::Sse4);
        case Variant::HighwayBest: return vs_dispatch::HighwayBest();
        default: return std::nullopt;
    }
}

void Run(const PairsRow& r, Variant v, const std::optional<HighwayKernels>& hwy,
              std::uint8_t* out) {
    switch (v) {
        case Variant::Intrinsics:
            vs_dispatch::IntrinsicShuffledPairs(r.vert.data(), r.method->Tables(), out, r.n);
            break;
        case Variant::Plain: r.Plain(out); break;
        default: hwy->shuffled_pairs(r.row, out, r.n); break;
    }
}

// ---- The halftone block means.

struct MeansCase {
    const char* name;
    int src_width, taps;
    std::vector<std::uint32_t> row_weights;
};
// Totals above what the 16-bit kernel takes, as when the rows' weights
// are fractions of source rows.
const MeansCase kMeansCases[] = {
    {"4000px_from_12000px", 12000, 3, {40, 60, 40}},  // shrinking 3x
    {"12000px_from_24000px", 24000, 2, {70, 70}},      // shrinking 2x
};

// One destination row's vertical sums over a source row's lanes (the
// means of every lane are made, then every taps-th pixel kept) and the
// divider of its total.
struct MeansRow {
    explicit MeansRow(const MeansCase& c)
        : taps(c.taps), lanes(3 * c.src_width), half(Total(c) / 2), divide(Total(c)) {
        sums.assign(std::size_t(lanes + 3 * (taps - 1)), 0);
        for (std::size_t r = 0; r < c.row_weights.size(); ++r) {
            const auto row = RandomBytes(sums.size(), 2 + std::uint32_t(r));
            for (std::size_t k = 0; k < sums.size(); ++k) sums[k] += row[k] * c.row_weights[r];
        }
    }
    static std::uint32_t Total(const MeansCase& c) {
        std::uint32_t total = 0;
        for (std::uint32_t w : c.row_weights) total += w;
        return total * std::uint32_t(c.taps);
    }
    int taps, lanes;
    std::uint32_t half;
    area_average::LaneDivider divide;
    std::vector<std::uint32_t> sums;
    std::size_t OutBytes() const { return std::size_t(lanes); }
};

void Run(const MeansRow& r, Variant v, const std::optional<HighwayKernels>& hwy,
              std::uint8_t* out) {
    switch (v) {
        case Variant::Intrinsics:
            area_average::Avx2Kernels().block_means(r.sums.data(), r.taps, r.lanes, r.half,
                                                    r.divide, out);
            break;
        case Variant::Plain:
            area_average::BlockMeansTail(r.sums.data(), r.taps, 0, r.lanes, r.half, r.divide, out);
            break;
        default:
            hwy->block_means(r.sums.data(), r.taps, r.lanes, r.half, r.divide.m, r.divide.s, out);
            break;
    }
}

// ---- Registration, after every variant's bytes are checked.

void Configure(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMicrosecond)
        ->Repetitions(10)
        ->ComputeStatistics("min", vs_bench::Min)
        ->ReportAggregatesOnly(true);
}

struct Named {
    Variant variant;
    std::string name;
};

std::vector<Named> Variants() {
    std::vector<Named> v{{Variant::Intrinsics, "intrinsics_avx2"}};
    if (KernelsOf(Variant::HighwayAvx2)) v.push_back({Variant::HighwayAvx2, "highway_avx2"});
    if (KernelsOf(Variant::HighwaySse4)) v.push_back({Variant::HighwaySse4, "highway_sse4"});
    v.push_back({Variant::HighwayBest, std::string("highway_best_") + vs_dispatch::HighwayBestTarget()});
    v.push_back({Variant::Plain, "plain"});
    return v;
}

template <class Row>
void BM_Row(benchmark::State& state, const Row* r, Variant v) {
    const auto hwy = KernelsOf(v);
    std::vector<std::uint8_t> out(r->OutBytes());
    for (auto _ : state) {
        Run(*r, v, hwy, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

template <class Row, class Case, std::size_t kCases>
void RegisterRows(const char* kernel, const Case (&cases)[kCases],
                  const std::vector<Named>& variants) {
    for (const Case& c : cases) {
        const auto* r = new Row(c);  // lives as long as the cases
        std::vector<std::uint8_t> want(r->OutBytes()), got(want.size());
        Run(*r, Variant::Intrinsics, std::nullopt, want.data());
        for (const Named& v : variants) {
            const std::string name = std::string("Dispatch/") + kernel + "/" + c.name + "/" + v.name;
            std::memset(got.data(), 0xA5, got.size());
            Run(*r, v.variant, KernelsOf(v.variant), got.data());
            Check(got == want, name);
            Configure(benchmark::RegisterBenchmark(name.c_str(), BM_Row<Row>, r, v.variant));
        }
    }
}

const int kRegistered = [] {
    benchmark::AddCustomContext("highway_best_target", vs_dispatch::HighwayBestTarget());
    const std::vector<Named> variants = Variants();
    RegisterRows<PairsRow>("BilinearPairs", kPairsCases, variants);
    RegisterRows<MeansRow>("BlockMeans", kMeansCases, variants);
    return 0;
}();

}  // namespace
