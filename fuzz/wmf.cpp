// libFuzzer target for the metafile check that runs inside the program:
// headers, the record walk and the size decision. (The player itself runs
// in a helper process and is not fuzzed here.)

#include <cstddef>
#include <cstdint>

#include "wmf_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform::wmf;
    Layout layout;
    const ScanResult result = Scan(data, size, layout);
    if (result.error != ScanError::None) return 0;
    // What passes must be what the player is then given safely.
    if (layout.width < 1 || layout.height < 1) __builtin_trap();
    if (layout.records_offset > layout.records_end || layout.records_end > size) __builtin_trap();
    if (layout.max_record_words < 3 || layout.max_record_words > size / 2) __builtin_trap();
    if (layout.window.ext_x == 0 || layout.window.ext_y == 0) __builtin_trap();
    return 0;
}
