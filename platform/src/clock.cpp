#include "platform/clock.h"

#include <chrono>

namespace platform {

std::uint32_t timeGetTime() {
    // steady_clock never jumps; the 32-bit truncation gives the wrap-around
    // of the real call.
    static const auto start = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace platform
