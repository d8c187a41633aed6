// The picture decoder on small files made to cost it far more than their
// size: the work bombs it must answer quickly, and, for scale, a picture at
// the size limit that it must decode in full. The goal is every crafted
// file answered in well under 2 s.
//
//   vs_bench --benchmark_filter=Hostile
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "crafted_files.h"
#include "platform/picture.h"

namespace {

struct Case {
    const char* name;
    std::function<crafted::Bytes()> make;
    platform::DecodeLimits limits;
};

platform::DecodeLimits SorvelLimits() {
    platform::DecodeLimits limits;
    limits.max_side = 1024;
    limits.max_pixels = 1024 * 1024;
    return limits;
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"ico_65535_entries_one_damaged_png4096", [] {
             return crafted::IconOfOneImage(crafted::BlackPng(4096, 4096, true), 65535);
         }, {}},
        {"jpeg_100_empty_scans_16384", [] { return crafted::EmptyProgressiveJpeg(16384, 16384, 1, 100); }, {}},
        {"jpeg_16384_for_sorvel", [] { return crafted::EmptyProgressiveJpeg(16384, 16384, 3, 10); },
         SorvelLimits()},
        {"gif_screen_16384_for_sorvel", [] { return crafted::GifWithOnePixelFrame(16384, 16384); },
         SorvelLimits()},
        // A picture at the size limit, decoded in full: the cost every
        // bomb above is held under.
        {"gif_screen_16384", [] { return crafted::GifWithOnePixelFrame(16384, 16384); }, {}},
    };
    return cases;
}

void BM_Hostile(benchmark::State& state, const Case* c) {
    const crafted::Bytes file = c->make();
    for (auto _ : state) {
        platform::DecodeResult result = platform::LoadPictureFromMemory(file.data(), file.size(), c->limits);
        benchmark::DoNotOptimize(result.picture.get());
    }
}

const int kRegistered = [] {
    for (const Case& c : Cases())
        benchmark::RegisterBenchmark((std::string("Hostile/") + c.name).c_str(), BM_Hostile, &c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    return 0;
}();

}  // namespace
