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

}  // namespace

bool BuildWindows(const ColumnSpan& span, std::int32_t src_width, WindowStore& store) {
    store = WindowStore{};
    const std::int64_t outputs = 3 * std::int64_t{span.Count()};
    // Runs in pairs: a kernel takes two a step.
    const std::int64_t runs = outputs / 8 * 2;
    if (runs < 2 || src_width < 4) return false;
    store.window.resize(std::size_t(runs));
    store.control.resize(16 * std::size_t(runs));
    store.scale.resize(4 * std::size_t(runs));
    for (std::int64_t q = 0; q < runs; ++q) {
        // The run's columns: outputs 4q .. 4q + 3 are channels of two at most.
        const std::int64_t first_column = 4 * q / 3, last_column = (4 * q + 3) / 3;
        std::int32_t lowest = span.src_column[std::size_t(first_column)];
        std::int32_t highest = lowest;
        for (std::int64_t i = first_column + 1; i <= last_column; ++i) {
            lowest = std::min(lowest, span.src_column[std::size_t(i)]);
            highest = std::max(highest, span.src_column[std::size_t(i)]);
        }
        // Four pixels from the lowest pair's, kept inside the row.
        const std::int32_t start = std::min(lowest, src_width - 4);
        if (highest + 1 - start > 3) {
            store = WindowStore{};
            return false;
        }
        store.window[std::size_t(q)] = 4 * start;
        for (int l = 0; l < 4; ++l) {
            const std::int64_t k = 4 * q + l;
            const std::size_t i = std::size_t(k / 3);
            const std::int32_t scale = ScaleOf(span.fraction[i]);
            if (scale < 0) {
                store = WindowStore{};
                return false;
            }
            const int at = 4 * (span.src_column[i] - start) + int(k % 3);
            std::uint8_t* control = &store.control[16 * std::size_t(q) + 4 * std::size_t(l)];
            control[0] = static_cast<std::uint8_t>(at);
            control[1] = 0x80;
            control[2] = static_cast<std::uint8_t>(at + 4);
            control[3] = 0x80;
            store.scale[4 * std::size_t(q) + std::size_t(l)] = scale;
        }
    }
    return true;
}

}  // namespace zoomdemo
