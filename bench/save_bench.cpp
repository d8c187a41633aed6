// The durable save beside an unsynced write of the same bytes: what making a
// 2x result of a 6000 x 4000 picture (288 MB) safe on the disk costs.
// VS_BENCH_SAVE_DIR names the folder written in (default: the current one),
// which chooses the disk; the disk is synced between runs, outside the time.
//
//   VS_BENCH_SAVE_DIR=/dev/shm vs_bench --benchmark_filter=Save
//       --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
// (one command line)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/replace_file.h"

namespace {

constexpr std::size_t kHeaderBytes = 54;
constexpr std::size_t kPixelBytes = std::size_t{12000} * 3 * 8000;

std::string SaveFolder() {
    const char* folder = std::getenv("VS_BENCH_SAVE_DIR");
    return folder != nullptr && *folder != '\0' ? folder : ".";
}

const std::vector<std::uint8_t>& Pixels() {
    static const std::vector<std::uint8_t> pixels = [] {
        std::vector<std::uint8_t> p(kPixelBytes);
        for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
        return p;
    }();
    return pixels;
}

// Written in one go, closed and renamed, with nothing asked of the disk.
bool WriteUnsynced(const std::string& path, const std::vector<std::uint8_t>& head,
                   const std::vector<std::uint8_t>& pixels) {
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (const auto* piece : {&head, &pixels}) {
        std::size_t at = 0;
        while (ok && at < piece->size()) {
            const ssize_t n = ::write(fd, piece->data() + at, piece->size() - at);
            ok = n > 0;
            at += ok ? static_cast<std::size_t>(n) : 0;
        }
    }
    return ::close(fd) == 0 && ok && ::rename(temp.c_str(), path.c_str()) == 0;
}

void BM_Save(benchmark::State& state, bool durable) {
    const std::string path = SaveFolder() + "/vs-bench-save.bmp";
    const std::vector<std::uint8_t> head(kHeaderBytes, 0x42);
    const std::vector<std::uint8_t>& pixels = Pixels();
    const platform::FilePiece pieces[] = {head, pixels};
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(path.c_str());
        ::sync();
        state.ResumeTiming();
        const bool saved = durable ? platform::ReplaceFile(path, pieces)
                                   : WriteUnsynced(path, head, pixels);
        if (!saved) {
            state.SkipWithError(("cannot write " + path).c_str());
            break;
        }
    }
    std::remove(path.c_str());
    ::sync();
    state.SetBytesProcessed(state.iterations() * std::int64_t(kHeaderBytes + kPixelBytes));
}

BENCHMARK_CAPTURE(BM_Save, durable, true)->Name("Save/durable")->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Save, unsynced, false)->Name("Save/unsynced")->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(3);

}  // namespace
