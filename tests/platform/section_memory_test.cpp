// Section memory: every block comes out zeroed, also when it is the block
// the last deleted section left behind, and a kept block is only handed to
// a size it fits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <tbb/global_control.h>

#include "gdi_test_support.h"
#include "core/pixel_memory.h"

namespace platform {
namespace {

using namespace core;

bool AllZero(const BYTE* data, std::size_t size) {
    return std::all_of(data, data + size, [](BYTE b) { return b == 0; });
}

constexpr std::size_t kLarge = (std::size_t{3} << 20) + 12;  // not a whole number of pages

TEST(PixelMemory, ReusedBlocksAreClearedAtAnyThreadCount) {
    for (const std::size_t threads : {std::size_t{1}, std::size_t{4}}) {
        SCOPED_TRACE(threads);
        const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        DropKeptPixelMemory();
        PixelMemory first = AcquirePixelMemory(kLarge);
        ASSERT_NE(first.data, nullptr);
        EXPECT_GE(first.capacity, kLarge);
        EXPECT_TRUE(AllZero(first.data, kLarge));
        std::memset(first.data, 0xA5, kLarge);
        BYTE* const address = first.data;
        ReleasePixelMemory(first);

        // The same size, and a little smaller: the kept block, zeroed.
        for (const std::size_t size : {kLarge, kLarge - 100000}) {
            PixelMemory again = AcquirePixelMemory(size);
            ASSERT_NE(again.data, nullptr);
            EXPECT_EQ(again.data, address);
            EXPECT_EQ(again.capacity, first.capacity) << "the mapping keeps its own length";
            EXPECT_TRUE(AllZero(again.data, size));
            std::memset(again.data, 0x5A, size);
            ReleasePixelMemory(again);
        }
    }
    DropKeptPixelMemory();
}

TEST(PixelMemory, KeptBlockIsNotPinnedByMuchSmallerOrLargerSizes) {
    DropKeptPixelMemory();
    PixelMemory big = AcquirePixelMemory(4 * kLarge);
    ASSERT_NE(big.data, nullptr);
    std::memset(big.data, 0xFF, big.size);
    ReleasePixelMemory(big);

    for (const std::size_t size : {kLarge, 8 * kLarge, std::size_t{1000}}) {
        SCOPED_TRACE(size);
        PixelMemory other = AcquirePixelMemory(size);
        ASSERT_NE(other.data, nullptr);
        EXPECT_TRUE(AllZero(other.data, size));
        std::memset(other.data, 0xFF, size);
        ReleasePixelMemory(other);
    }
    DropKeptPixelMemory();
}

TEST(PixelMemory, NewSectionsAreBlankAfterALargeOneIsDeleted) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const testing_support::Section section(1500, 1000, 24);  // 4.5 MB
        ASSERT_TRUE(section.ok());
        const std::size_t size = std::size_t(section.size());
        EXPECT_TRUE(AllZero(section.bits(), size));
        std::memset(section.bits(), 0x77, size);
    }
}

#if defined(__SANITIZE_ADDRESS__)
// Kernels are tested under the sanitizer: a write past the last row of a
// mapped section, or into a kept block, must still be reported.
TEST(SectionMemoryDeathTest, SanitizerSeesPastTheEndAndKeptBlocks) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PixelMemory memory = AcquirePixelMemory(kLarge);
    ASSERT_NE(memory.data, nullptr);
    volatile BYTE* const bytes = memory.data;
    EXPECT_DEATH(bytes[kLarge] = 1, "use-after-poison");
    ReleasePixelMemory(memory);
    EXPECT_DEATH(bytes[0] = 1, "use-after-poison");
    DropKeptPixelMemory();
}
#endif

// Resident memory now, in bytes (Linux's VmRSS).
std::size_t ResidentBytes() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 0;
    char line[256];
    std::size_t kib = 0;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "VmRSS: %zu kB", &kib) == 1) break;
    std::fclose(status);
    return kib * 1024;
}

TEST(PixelMemory, TheKeptBlockGoesBackToTheSystemWhenAsked) {
    DropKeptPixelMemory();
    constexpr std::size_t kBlock = std::size_t{64} << 20;
    PixelMemory block = AcquirePixelMemory(kBlock, PixelFill::kOverwritten);
    ASSERT_NE(block.data, nullptr);
    std::memset(block.data, 0x77, kBlock);  // resident
    ReleasePixelMemory(block);            // kept, still resident
    const std::size_t kept = ResidentBytes();
    ReleaseSpareSectionMemory();
    EXPECT_LT(ResidentBytes() + kBlock / 2, kept);
}

TEST(PixelMemory, ALimitRefusesLargerSectionsOnly) {
    LimitPixelMemory(kLarge);
    for (const std::size_t size : {std::size_t{1000}, kLarge, kLarge + 1}) {
        PixelMemory memory = AcquirePixelMemory(size);
        EXPECT_EQ(memory.data != nullptr, size <= kLarge) << size;
        ReleasePixelMemory(memory);
    }
    LimitPixelMemory(SIZE_MAX);
    PixelMemory unlimited = AcquirePixelMemory(kLarge + 1);
    EXPECT_NE(unlimited.data, nullptr);
    ReleasePixelMemory(unlimited);
    DropKeptPixelMemory();
}

}  // namespace
}  // namespace platform
