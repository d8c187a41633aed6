// LoadDIB on picture files of the user's choice: the scaler's open command
// without the window (reading the file, decoding, making the 24-bit
// surface). The files are named in the environment variable
// VS_BENCH_PICTURES, separated by ':', since a photo worth timing is too
// large to keep in the project; without it the case is skipped.
//
//   VS_BENCH_PICTURES=photo.jpg:scan.png vs_bench --benchmark_filter=LoadDIB
//
// Reports the median and the minimum of the repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "scale/surface.h"
#include "bench_statistics.h"

namespace {

std::vector<std::string> PicturesFromEnvironment() {
    std::vector<std::string> paths;
    const char* text = std::getenv("VS_BENCH_PICTURES");
    std::string rest = text != nullptr ? text : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string path = rest.substr(0, colon);
        if (!path.empty()) paths.push_back(path);
        if (colon == std::string::npos) break;
        rest.erase(0, colon + 1);
    }
    return paths;
}

void BM_LoadDIB(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        // A new surface each time, as the open command makes.
        scale::ClsDIB picture;
        std::string why;
        if (!scale::LoadDIB(picture, path, true, 24, &why)) {
            state.SkipWithError(("not loaded: " + why).c_str());
            break;
        }
        benchmark::DoNotOptimize(picture.DataPtr());
    }
}

const int kRegistered = [] {
    const std::vector<std::string> paths = PicturesFromEnvironment();
    if (paths.empty()) {
        benchmark::RegisterBenchmark("LoadDIB", [](benchmark::State& state) {
            state.SkipWithError("no pictures: set VS_BENCH_PICTURES to files separated by ':'");
        });
        return 0;
    }
    for (const std::string& path : paths) {
        const std::string name = path.substr(path.find_last_of('/') + 1);
        vs_bench::InMilliseconds(
            benchmark::RegisterBenchmark(("LoadDIB/" + name).c_str(), BM_LoadDIB, path), 7);
    }
    return 0;
}();

}  // namespace
