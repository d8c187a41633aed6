// Whether the sections' own allocator pays: making a 24-bit DIB section,
// writing every byte of it on all cores (as an engine writes its result in
// bands) and deleting it, over and over at one size, as showing one result
// after another does. Beside it the same cycle on plain calloc, malloc and
// fresh mmap (with and without the huge-page advice the allocator gives).
//
// ScaleDIBResult/<size>/kept|fresh is the whole cycle with a real result:
// ScaleDIB (bilinear, 2x) and deleting the result, with the deleted block
// kept for the next call (as the programs run) or mapped anew every time,
// which makes the engine pay the first touch of every page.
//
//   vs_bench --benchmark_filter='Section/|ScaleDIBResult/'
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include <sys/mman.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "core/pixel_memory.h"
#include "bench_statistics.h"
#include "platform/gdi.h"
#include "scale/resample.h"
#include "scale/surface.h"

namespace {

struct Size {
    const char* name;
    std::int32_t width, height;  // of the 24-bit section
};

// 288 MB: a 6000 x 4000 photo at 200 %; 24 MB: a 4000 x 2000 result; 1 MB:
// the smallest section the allocator maps on its own.
constexpr Size kSizes[] = {
    {"288MB", 12000, 8000},
    {"24MB", 4000, 2000},
    {"1MB", 600, 600},
};

std::size_t SectionBytes(const Size& size) {
    return (std::size_t(size.width) * 3 + 3) / 4 * 4 * std::size_t(size.height);
}

// Every byte written, in 256 KiB slices on all cores.
void FillOnAllCores(std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kSlice = std::size_t{256} << 10;
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, (size + kSlice - 1) / kSlice),
                      [data, size](const tbb::blocked_range<std::size_t>& r) {
                          const std::size_t begin = r.begin() * kSlice;
                          const std::size_t end = std::min(size, r.end() * kSlice);
                          std::memset(data + begin, 0x5a, end - begin);
                      });
}

enum class Memory { Section, SectionToOverwrite, Calloc, Malloc, Mmap, MmapHugePages };

constexpr const char* kMemoryNames[] = {"section", "section_to_overwrite", "calloc",
                                        "malloc", "mmap", "mmap_hugepage"};

// One block of `bytes`, had and given back the way `how` says.
class Block {
public:
    Block(Memory how, const Size& size) : how_(how), bytes_(SectionBytes(size)) {
        switch (how) {
        case Memory::Section:
        case Memory::SectionToOverwrite: {
            platform::BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(platform::BITMAPINFOHEADER);
            info.bmiHeader.biWidth = size.width;
            info.bmiHeader.biHeight = size.height;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 24;
            info.bmiHeader.biCompression = platform::BI_RGB;
            void* bits = nullptr;
            bitmap_ = how == Memory::Section
                          ? platform::CreateDIBSection(platform::kNullDC, &info, platform::DIB_RGB_COLORS,
                                                       &bits, nullptr, 0)
                          : platform::CreateDIBSectionToOverwrite(platform::kNullDC, &info,
                                                                  platform::DIB_RGB_COLORS, &bits);
            data_ = static_cast<std::uint8_t*>(bits);
            break;
        }
        case Memory::Calloc: data_ = static_cast<std::uint8_t*>(std::calloc(bytes_, 1)); break;
        case Memory::Malloc: data_ = static_cast<std::uint8_t*>(std::malloc(bytes_)); break;
        case Memory::Mmap:
        case Memory::MmapHugePages: {
            void* mapped = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped == MAP_FAILED) break;
            if (how == Memory::MmapHugePages) madvise(mapped, bytes_, MADV_HUGEPAGE);
            data_ = static_cast<std::uint8_t*>(mapped);
            break;
        }
        }
    }
    ~Block() {
        if (data_ == nullptr) return;
        switch (how_) {
        case Memory::Section:
        case Memory::SectionToOverwrite: platform::DeleteObject(bitmap_); break;
        case Memory::Calloc:
        case Memory::Malloc: std::free(data_); break;
        case Memory::Mmap:
        case Memory::MmapHugePages: munmap(data_, bytes_); break;
        }
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    std::uint8_t* Data() const { return data_; }
    std::size_t Bytes() const { return bytes_; }

private:
    Memory how_;
    std::size_t bytes_;
    platform::HBITMAP bitmap_ = platform::kNullBitmap;
    std::uint8_t* data_ = nullptr;
};

// Makes, fills and deletes one block; false when it could not be had.
bool Cycle(const Size& size, Memory how) {
    const Block block(how, size);
    if (block.Data() == nullptr) return false;
    FillOnAllCores(block.Data(), block.Bytes());
    benchmark::DoNotOptimize(block.Data());
    benchmark::ClobberMemory();
    return true;
}

void BM_Section(benchmark::State& state, Size size, Memory how) {
    // From no kept block, then one untimed cycle: the figures are those of
    // the steady state, one result after another.
    core::DropKeptPixelMemory();
    if (!Cycle(size, how)) state.SkipWithError("out of memory");
    for (auto _ : state) {
        if (!Cycle(size, how)) {
            state.SkipWithError("out of memory");
            break;
        }
    }
    core::DropKeptPixelMemory();
    state.SetBytesProcessed(state.iterations() * std::int64_t(SectionBytes(size)));
}

// A photo-like source is not needed: every method writes every byte of its
// result whatever the source holds.
const scale::ClsDIB& HalfSizeSource(const Size& size) {
    static scale::ClsDIB sources[std::size(kSizes)];
    const std::size_t i = std::size_t(&size - kSizes);
    if (sources[i].DataPtr() == nullptr) {
        if (!sources[i].Create(size.width / 2, size.height / 2, 24, false)) std::abort();
        for (std::int32_t y = 0; y < sources[i].Height(); ++y) {
            std::uint8_t* row = sources[i].DataPtr() + std::ptrdiff_t{y} * sources[i].WidthBytes();
            for (std::int32_t x = 0; x < sources[i].Width() * 3; ++x) row[x] = std::uint8_t(x * 7 + y * 3);
        }
    }
    return sources[i];
}

// One result made and deleted. Without the kept block the next result is
// mapped anew, as by a plain allocator, and this delete unmaps it.
bool ScaleAndDelete(const scale::ClsDIB& src, const Size& size, bool keep) {
    scale::ClsDIB dest;
    if (!scale::ScaleDIB(scale::kModeBilinear, dest, &src, size.width, size.height)) return false;
    benchmark::DoNotOptimize(dest.DataPtr());
    benchmark::ClobberMemory();
    dest.Free();
    if (!keep) core::DropKeptPixelMemory();
    return true;
}

void BM_ScaleDIBResult(benchmark::State& state, const Size* size, bool keep) {
    const scale::ClsDIB& src = HalfSizeSource(*size);
    scale::InitPtrs();
    core::DropKeptPixelMemory();
    if (!ScaleAndDelete(src, *size, keep)) state.SkipWithError("ScaleDIB refused the request");
    for (auto _ : state) {
        if (!ScaleAndDelete(src, *size, keep)) {
            state.SkipWithError("ScaleDIB refused the request");
            break;
        }
    }
    core::DropKeptPixelMemory();
    state.SetBytesProcessed(state.iterations() * std::int64_t(SectionBytes(*size)));
}

using vs_bench::InMilliseconds;

const int kRegistered = [] {
    for (const Size& size : kSizes) {
        for (int m = 0; m < int(std::size(kMemoryNames)); ++m) {
            const std::string name = std::string("Section/") + size.name + "/" + kMemoryNames[m];
            InMilliseconds(benchmark::RegisterBenchmark(name.c_str(), BM_Section, size, Memory(m)));
        }
        for (const bool keep : {true, false}) {
            const std::string name =
                std::string("ScaleDIBResult/") + size.name + (keep ? "/kept" : "/fresh");
            InMilliseconds(
                benchmark::RegisterBenchmark(name.c_str(), BM_ScaleDIBResult, &size, keep));
        }
    }
    return 0;
}();

}  // namespace
