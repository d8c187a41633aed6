// libFuzzer target for the picture decoder with the platform's own limits,
// as the programs call it, each input held to a time budget: the place where
// inputs that ask for far more work than their picture's size show up.

#include <cstddef>
#include <cstdint>

#include "platform/picture.h"
#include "time_budget.h"

namespace {

fuzz::TimeBudget* g_budget = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static fuzz::TimeBudget budget([] {
        platform::LoadPictureFromMemory(fuzz::kScreenAtTheLimit, sizeof fuzz::kScreenAtTheLimit);
    });
    g_budget = &budget;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    g_budget->Start();
    const platform::DecodeResult result = platform::LoadPictureFromMemory(data, size);
    if ((result.error == platform::DecodeError::None) != (result.picture != nullptr)) __builtin_trap();
    g_budget->Check();
    return 0;
}
