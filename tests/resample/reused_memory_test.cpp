// ScaleDIB writes every byte of its result: the destination's memory is not
// cleared when it is made, and a large one usually starts out holding the
// picture deleted just before. Whatever it held, the result is the same
// bytes, with zero padding.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>

#include <tbb/global_control.h>

#include "scale/resample.h"
#include "scale/resample_kernels.h"
#include "scale/surface.h"

namespace resample_test {
namespace {

using scale::ClsDIB;

// Leaves a deleted section of w x h behind, every byte `fill`, and tells
// where its memory was.
const std::uint8_t* LeaveDeletedSection(std::int32_t w, std::int32_t h, std::uint8_t fill) {
    ClsDIB left;
    if (!left.Create(w, h, 24, false)) return nullptr;
    std::memset(left.DataPtr(), fill, std::size_t(left.DataSize()));
    return left.DataPtr();
}

bool PaddingIsZero(const ClsDIB& dib) {
    for (std::int32_t y = 0; y < dib.Height(); ++y) {
        const std::uint8_t* row = dib.DataPtr() + std::ptrdiff_t{y} * dib.WidthBytes();
        for (std::int32_t b = 3 * dib.Width(); b < dib.WidthBytes(); ++b) {
            if (row[b] != 0) return false;
        }
    }
    return true;
}

TEST(ReusedMemory, ResultsDoNotDependOnWhatTheMemoryHeld) {
    scale::InitPtrs();
    ClsDIB src;
    ASSERT_TRUE(src.Create(700, 500, 24, false));
    std::mt19937 rng(7);
    for (std::int32_t n = 0; n < src.DataSize(); ++n) src.DataPtr()[n] = std::uint8_t(rng());

    // 1001 pixels a row leave one byte of padding; 2 MB is a large section.
    const struct {
        std::int32_t w, h;
    } sizes[] = {{1001, 700}, {700, 500}};
    for (const auto size : sizes) {
        for (std::int32_t mode = 0; mode <= 3; ++mode) {
            for (const bool plain : {false, true}) {
                for (const bool single : {false, true}) {
                    SCOPED_TRACE("size " + std::to_string(size.w) + " mode " + std::to_string(mode) +
                                 (plain ? " plain" : " fast") + (single ? " 1 thread" : " threads"));
                    scale::ForcePlainKernels(plain);
                    std::optional<tbb::global_control> one;
                    if (single) one.emplace(tbb::global_control::max_allowed_parallelism, 1);
                    LeaveDeletedSection(size.w, size.h, 0);
                    ClsDIB reference;
                    ASSERT_TRUE(scale::ScaleDIB(mode, reference, &src, size.w, size.h));

                    const std::uint8_t* dirty = LeaveDeletedSection(size.w, size.h, 0xEE);
                    ClsDIB result;
                    ASSERT_TRUE(scale::ScaleDIB(mode, result, &src, size.w, size.h));
                    ASSERT_EQ(result.DataPtr(), dirty) << "the test needs the memory reused";
                    ASSERT_EQ(result.DataSize(), reference.DataSize());
                    EXPECT_EQ(std::memcmp(result.DataPtr(), reference.DataPtr(),
                                          std::size_t(result.DataSize())), 0);
                    if (size.w != src.Width()) {
                        EXPECT_TRUE(PaddingIsZero(result));
                    }
                }
            }
        }
    }
    scale::ForcePlainKernels(false);
}

}  // namespace
}  // namespace resample_test
