// The thread count of every case in this binary: all cores, unless the
// environment variable VS_BENCH_THREADS gives a number (bench/compare runs
// the binary with 1 and with all). It caps oneTBB for the whole process, so
// it covers every parallel loop the library runs; the count is told in the
// report's context.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <tbb/global_control.h>
#include <tbb/info.h>

namespace {

const int kThreadLimit = [] {
    static std::unique_ptr<tbb::global_control> limit;
    const char* text = std::getenv("VS_BENCH_THREADS");
    const int wanted = text != nullptr ? std::atoi(text) : 0;
    const int threads = wanted > 0 ? wanted : tbb::info::default_concurrency();
    if (wanted > 0)
        limit = std::make_unique<tbb::global_control>(
            tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(wanted));
    benchmark::AddCustomContext("threads", std::to_string(threads));
    return threads;
}();

}  // namespace
