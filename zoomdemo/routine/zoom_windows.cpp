#include "zoom_windows.h"

#include <algorithm>
#include <cmath>

namespace zoomdemo {

namespace {

// fx * 2^23 when it is a whole number in 0..2^23, else -1.
std::int32_t ScaleOf(double fx) {
    const double scaled = fx * 8388608.0;  // exact: a power of two
    if (!(scaled >= 0.0 && scaled <= 8388608.0) || scaled != std::floor(scaled)) return -1;
    return static_cast<std::int32_t>(scaled);
}

// The first byte of a window holding both pixels of every pair that source
// columns columns[first..last] read, or -1 when none does.
std::int32_t WindowStart(const std::vector<std::int32_t>& columns, std::int64_t first,
                         std::int64_t last, std::int32_t src_width) {
    std::int32_t lowest = columns[std::size_t(first)];
    std::int32_t highest = lowest;
    for (std::int64_t i = first + 1; i <= last; ++i) {
        lowest = std::min(lowest, columns[std::size_t(i)]);
        highest = std::max(highest, columns[std::size_t(i)]);
    }
    // Four pixels from the lowest pair's, kept inside the row.
    const std::int32_t start = std::min(lowest, src_width - 4);
    return highest + 1 - start <= 3 ? start : -1;
}

// The tables with one window per run, or per step of two runs (`shared`).
bool Fill(const ColumnSpan& span, std::int32_t src_width, bool shared, std::int64_t steps,
          WindowStore& store) {
    // Where a step's window is shared, its 32-bit lanes hold outputs 0 1 4 5 |
    // 2 3 6 7, the order in which interleaving them with a constant makes
    // doubles 0 to 3 and 4 to 7.
    static constexpr int kSharedOrder[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    for (std::int64_t g = 0; g < steps; ++g) {
        for (int run = 0; run < 2; ++run) {
            const std::int64_t q = 2 * g + run;
            // Outputs 8g .. 8g + 7 are channels of four columns at most,
            // those of one run of two.
            const std::int64_t first = shared ? 8 * g / 3 : 4 * q / 3;
            const std::int64_t last = shared ? (8 * g + 7) / 3 : (4 * q + 3) / 3;
            const std::int32_t start = WindowStart(span.src_column, first, last, src_width);
            if (start < 0) return false;
            store.window[std::size_t(q)] = 4 * start;
            for (int l = 0; l < 4; ++l) {
                const std::int64_t k = 8 * g + (shared ? kSharedOrder[4 * run + l] : 4 * run + l);
                const std::size_t i = std::size_t(k / 3);
                const std::int32_t scale = ScaleOf(span.fraction[i]);
                if (scale < 0) return false;
                const int at = 4 * (span.src_column[i] - start) + int(k % 3);
                std::uint8_t* control = &store.control[16 * std::size_t(q) + 4 * std::size_t(l)];
                control[0] = static_cast<std::uint8_t>(at);
                control[1] = 0x80;
                control[2] = static_cast<std::uint8_t>(at + 4);
                control[3] = 0x80;
                store.scale[4 * std::size_t(q) + std::size_t(l)] = scale;
            }
        }
    }
    store.shared = shared;
    return true;
}

}  // namespace

bool BuildWindows(const ColumnSpan& span, std::int32_t src_width, WindowStore& store) {
    store = WindowStore{};
    const std::int64_t steps = 3 * std::int64_t{span.Count()} / 8;
    if (steps < 1 || src_width < 4) return false;
    store.window.resize(2 * std::size_t(steps));
    store.control.resize(32 * std::size_t(steps));
    store.scale.resize(8 * std::size_t(steps));
    // One window a step where the step's pairs fit (magnifications from
    // about 2 up), else one a run.
    if (Fill(span, src_width, true, steps, store) || Fill(span, src_width, false, steps, store)) {
        return true;
    }
    store = WindowStore{};
    return false;
}

}  // namespace zoomdemo
