// The timing line of the commands that time an engine call.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "commands.h"

namespace cli {

namespace {

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the middle two:
// 1, 2, 3, 10 gives 2.5. The list must not be empty; PrintTimes returns before that case.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace

void PrintTimes(const char* label, const std::vector<double>& times_ms) {
    if (times_ms.empty()) return;
    if (times_ms.size() == 1) {
        std::printf("%s: %.3f ms\n", label, times_ms[0]);
        return;
    }
    std::printf("%s: median %.3f ms, min %.3f ms over %zu runs\n", label, Median(times_ms),
                *std::min_element(times_ms.begin(), times_ms.end()), times_ms.size());
}

}  // namespace cli
