// A per-input time budget for targets that decode with the platform's own
// limits. A picture at the size limit may rightly cost seconds in this build,
// so the budget is what such a picture costs here, measured once at start,
// three times over and a second more: an input that takes longer asks for
// more work than any picture within the limits (the same image decoded for
// every directory entry, a scan for every byte) and is reported as a crash.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace fuzz {

// 35 bytes: a GIF whose 16384 x 16384 screen holds a one-pixel frame, the
// cheapest file that makes a picture at the size limit.
inline constexpr std::uint8_t kScreenAtTheLimit[] = {
    'G', 'I', 'F', '8', '9', 'a', 0x00, 0x40, 0x00, 0x40, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
    ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0, ';'};

class TimeBudget {
public:
    using Clock = std::chrono::steady_clock;

    // `reference` does the work of one picture at the size limit.
    template <class Work>
    explicit TimeBudget(Work reference) {
        const auto t0 = Clock::now();
        reference();
        const double took = std::chrono::duration<double>(Clock::now() - t0).count();
        seconds_ = 3 * took + 1;
        std::fprintf(stderr, "time budget per input: %.2f s (a picture at the size limit took %.2f s)\n",
                     seconds_, took);
    }

    void Start() { start_ = Clock::now(); }
    void Check() const {
        if (std::chrono::duration<double>(Clock::now() - start_).count() > seconds_) {
            std::fprintf(stderr, "input over its time budget of %.2f s\n", seconds_);
            __builtin_trap();
        }
    }

private:
    double seconds_ = 0;
    Clock::time_point start_;
};

}  // namespace fuzz
