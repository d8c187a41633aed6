// Plays a checked metafile in the helper process (vs_wmf_player) onto a
// canvas of a size already decided and checked, and takes the pixels back
// only when the helper exits cleanly.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "picture_formats.h"

namespace platform::wmf {

// How long the helper may take before its process group is killed.
inline constexpr int kHelperDeadlineMs = 4000;

// The helper's file name; it is looked for beside the running program, then
// in ../libexec/varnok_sorvel/ from there.
inline constexpr const char* kHelperName = "vs_wmf_player";

// Hooks for the tests: another helper, a shorter deadline, and what was
// started. Not for use by the programs.
struct HelperTesting {
    std::string helper_path;  // empty: the helper found beside the program
    int deadline_ms = 0;      // 0: kHelperDeadlineMs
    std::atomic<int> spawns{0};
    std::atomic<int> last_pid{0};  // also the helper's process group
};
HelperTesting& Testing();

// Plays `data` (the whole file) onto a zeroed width x height canvas.
picture::ReadStatus PlayInHelper(const std::uint8_t* data, std::size_t size, std::int32_t width,
                                 std::int32_t height, picture::Canvas& canvas);

}  // namespace platform::wmf
