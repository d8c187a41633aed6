// Pixel memory: small blocks from calloc; large ones mapped on their own,
// with one block kept after its section is deleted.
//
// A program that shows one result at a time deletes the old result just
// before it makes the next, very often at the same size. Handing the kept
// block out again skips mapping and faulting in its pages. It is zeroed in
// slices on all cores, which is far cheaper than calloc clearing reused
// heap memory on the calling thread, unless the caller will overwrite every
// byte anyway.
#include "core/pixel_memory.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <sys/mman.h>

#include "core/bands.h"
#include "core/page_size.h"

#if defined(__SANITIZE_ADDRESS__)
#define VS_SECTION_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VS_SECTION_ASAN 1
#endif
#endif
#ifdef VS_SECTION_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace core {
namespace {

constexpr std::size_t kLargeFrom = std::size_t{1} << 20;
// Huge pages: the first write to a fresh page then costs one fault per
// 2 MiB instead of one per 4 KiB.
constexpr std::size_t kHugeAdviceFrom = std::size_t{4} << 20;

bool IsLargeSectionSize(std::size_t size) { return size >= kLargeFrom; }

// Addressable for the sanitizer: only the bytes a section owns, so that a
// kernel writing past its rows, or anyone writing into a kept block, is
// caught as it would be on the heap.
void MarkOwned(std::uint8_t* data, std::size_t size, std::size_t capacity) {
#ifdef VS_SECTION_ASAN
    ASAN_UNPOISON_MEMORY_REGION(data, size);
    ASAN_POISON_MEMORY_REGION(data + size, capacity - size);
#else
    (void)data, (void)size, (void)capacity;
#endif
}
void MarkKept(std::uint8_t* data, std::size_t capacity) {
#ifdef VS_SECTION_ASAN
    ASAN_POISON_MEMORY_REGION(data, capacity);
#else
    (void)data, (void)capacity;
#endif
}

void ClearOnAllCores(std::uint8_t* data, std::size_t size) {
    auto clear = [data](std::int64_t begin, std::int64_t end) {
        std::memset(data + begin, 0, std::size_t(end - begin));
    };
    ForEachSlice(size, clear);
}

struct Block {
    std::uint8_t* data = nullptr;
    std::size_t capacity = 0;  // bytes mapped
};

void Unmap(const Block& block) {
#ifdef VS_SECTION_ASAN
    ASAN_UNPOISON_MEMORY_REGION(block.data, block.capacity);
#endif
    munmap(block.data, block.capacity);
}

struct KeptBlock {
    std::mutex lock;
    Block block;

    // Empties the slot. The block comes back as `fitting` when it holds
    // `wanted` bytes with at most a quarter more, so a much smaller picture
    // does not pin a large block, and as `unfit` otherwise.
    void Take(std::size_t wanted, Block& fitting, Block& unfit) {
        std::lock_guard<std::mutex> hold(lock);
        const bool fits = block.capacity >= wanted && block.capacity - wanted <= wanted / 4;
        (fits ? fitting : unfit) = block;
        block = {};
    }

    // Keeps `given` and hands back the block it replaces.
    Block Exchange(Block given) {
        std::lock_guard<std::mutex> hold(lock);
        const Block older = block;
        block = given;
        return older;
    }
};

KeptBlock& TheKeptBlock() {
    static KeptBlock kept;
    return kept;
}

std::atomic<std::size_t>& SizeLimit() {
    static std::atomic<std::size_t> limit{SIZE_MAX};
    return limit;
}

std::atomic<std::size_t>& GrantsLeft() {
    static std::atomic<std::size_t> left{SIZE_MAX};
    return left;
}

// Takes one of the grants left, if they are counted.
bool Granted() {
    std::size_t left = GrantsLeft().load(std::memory_order_relaxed);
    while (left != SIZE_MAX) {
        if (left == 0) return false;
        if (GrantsLeft().compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
            return true;
        }
    }
    return true;
}

}  // namespace

PixelMemory AcquirePixelMemory(std::size_t size, PixelFill fill) {
    PixelMemory memory;
    if (size > SizeLimit().load(std::memory_order_relaxed) || !Granted()) return memory;
    if (!IsLargeSectionSize(size)) {
        memory.data = static_cast<std::uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
        memory.size = memory.capacity = memory.data != nullptr ? size : 0;
        return memory;
    }
    const std::size_t page = PageSize();
    if (size > SIZE_MAX - page) return memory;
    const std::size_t capacity = (size + page - 1) / page * page;

    Block fitting, unfit;
    TheKeptBlock().Take(capacity, fitting, unfit);
    if (fitting.data != nullptr) {
        memory = {fitting.data, size, fitting.capacity};
        MarkOwned(memory.data, size, memory.capacity);
        if (fill == PixelFill::kZeroed) ClearOnAllCores(memory.data, size);
        return memory;
    }
    // A block that does not fit goes back before the new one is mapped.
    if (unfit.data != nullptr) Unmap(unfit);

    void* mapped = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return memory;
    if (capacity >= kHugeAdviceFrom) madvise(mapped, capacity, MADV_HUGEPAGE);
    memory = {static_cast<std::uint8_t*>(mapped), size, capacity};
    MarkOwned(memory.data, size, capacity);
    return memory;
}

void ReleasePixelMemory(const PixelMemory& memory) {
    if (memory.data == nullptr || memory.lent) return;
    if (!IsLargeSectionSize(memory.size)) {
        std::free(memory.data);
        return;
    }
    MarkKept(memory.data, memory.capacity);
    const Block older = TheKeptBlock().Exchange({memory.data, memory.capacity});
    if (older.data != nullptr) Unmap(older);
}

void LimitPixelMemory(std::size_t bytes) {
    SizeLimit().store(bytes, std::memory_order_relaxed);
}

void LimitPixelMemoryGrants(std::size_t grants) {
    GrantsLeft().store(grants, std::memory_order_relaxed);
}

void DropKeptPixelMemory() {
    const Block kept = TheKeptBlock().Exchange({});
    if (kept.data != nullptr) Unmap(kept);
}

}  // namespace core
