// The millisecond clock.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary fixed point (the first call in the
// process), in 32 bits: wraps after 49.7 days, so take differences in
// unsigned arithmetic.
std::uint32_t timeGetTime();

}  // namespace platform
