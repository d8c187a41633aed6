#include "zoom_windows.h"

#include <algorithm>
#include <limits>

namespace zoomdemo {

namespace {

// fx * 2^23 when it is a whole number in 0..2^23, else -1.
std::int32_t ScaleOf(double fx) {
    const double scaled = fx * 8388608.0;  // exact: a power of two
    if (!(scaled >= 0.0 && scaled <= 8388608.0)) return -1;
    const auto whole = static_cast<std::int32_t>(scaled);
    return static_cast<double>(whole) == scaled ? whole : -1;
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
bool Fill(const ColumnSpan& span, const std::vector<std::int32_t>& scales,
          std::int32_t src_width, bool shared, std::int64_t steps, WindowStore& store) {
    // Where a step's window is shared, its 32-bit lanes hold outputs 0 1 4 5 |
    // 2 3 6 7, the order in which interleaving them with a constant makes
    // doubles 0 to 3 and 4 to 7.
    static constexpr int kSharedOrder[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    static constexpr int kRunOrder[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const int* order = shared ? kSharedOrder : kRunOrder;
    for (std::int64_t g = 0; g < steps; ++g) {
        // Outputs 8g .. 8g + 7 are channels of four columns at most, those
        // of each run of four of two.
        std::int32_t start[2];
        if (shared) {
            start[0] = start[1] = WindowStart(span.src_column, 8 * g / 3, (8 * g + 7) / 3, src_width);
        } else {
            start[0] = WindowStart(span.src_column, 8 * g / 3, (8 * g + 3) / 3, src_width);
            start[1] = WindowStart(span.src_column, (8 * g + 4) / 3, (8 * g + 7) / 3, src_width);
        }
        if (start[0] < 0 || start[1] < 0) return false;
        store.window[2 * std::size_t(g)] = 4 * start[0];
        store.window[2 * std::size_t(g) + 1] = 4 * start[1];
        for (int lane = 0; lane < 8; ++lane) {
            const std::int64_t k = 8 * g + order[lane];
            const std::size_t i = std::size_t(k / 3);
            const int at = 4 * (span.src_column[i] - start[lane / 4]) + int(k - 3 * std::int64_t(i));
            std::uint8_t* control = &store.control[32 * std::size_t(g) + 4 * std::size_t(lane)];
            control[0] = static_cast<std::uint8_t>(at);
            control[1] = 0x80;
            control[2] = static_cast<std::uint8_t>(at + 4);
            control[3] = 0x80;
            store.scale[8 * std::size_t(g) + std::size_t(lane)] = scales[i];
        }
    }
    store.shared = shared;
    return true;
}

}  // namespace

bool BuildWindows(const ColumnSpan& span, std::int32_t src_width, WindowStore& store) {
    store = WindowStore{};
    const std::int64_t steps = 3 * std::int64_t{span.Count()} / 8;
    // A kernel counts the values of a row in 32 bits.
    if (steps < 1 || steps > std::numeric_limits<std::int32_t>::max() / 8 || src_width < 4) {
        return false;
    }
    std::vector<std::int32_t> scales(span.fraction.size());
    for (std::size_t i = 0; i < scales.size(); ++i) {
        scales[i] = ScaleOf(span.fraction[i]);
        if (scales[i] < 0) return false;
    }
    store.window.resize(2 * std::size_t(steps));
    store.control.resize(32 * std::size_t(steps));
    store.scale.resize(8 * std::size_t(steps));
    // One window a step where the step's pairs fit (magnifications from
    // about 2 up), else one a run.
    if (Fill(span, scales, src_width, true, steps, store) ||
        Fill(span, scales, src_width, false, steps, store)) {
        return true;
    }
    store = WindowStore{};
    return false;
}

}  // namespace zoomdemo
