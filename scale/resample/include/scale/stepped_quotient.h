// floor(a * k / d) and its remainder for k = 0, 1, 2, ... in turn, by adding
// the quotient and the remainder of a / d at each step and carrying one
// when the remainders reach d. Exact like the division it replaces, with no
// division per step: the maps of a row are built this way.
#pragma once

#include <cstdint>

namespace scale {

class SteppedQuotient {
public:
    // 0 <= a, 0 < d; the quotients fit 32 bits for k <= d.
    SteppedQuotient(std::int32_t a, std::int32_t d) : step_q_(a / d), step_r_(a % d), d_(d) {}

    std::int32_t Quotient() const { return std::int32_t(q_); }
    std::int32_t Remainder() const { return std::int32_t(r_); }
    void Next() {
        q_ += step_q_;
        r_ += step_r_;
        if (r_ >= d_) {
            r_ -= d_;
            ++q_;
        }
    }

private:
    // 64 bits: the sum of two remainders may pass 2^31, and so may the
    // quotient one step past k = d, where a loop's last Next() leaves it.
    std::int64_t step_q_;
    std::int64_t step_r_;
    std::int64_t d_;
    std::int64_t q_ = 0;
    std::int64_t r_ = 0;
};

}  // namespace scale
