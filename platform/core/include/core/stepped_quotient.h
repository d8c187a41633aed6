// floor(n / d) and its remainder while n grows by a fixed step: one
// division to start, then additions, carrying one when the remainders reach
// d. Exact like the divisions it replaces, with no division per step: the
// maps and tables of a row are built this way.
#pragma once

#include <cstdint>

namespace core {

class SteppedQuotient {
public:
    // n starts at `start` and grows by `step` with each Next();
    // 0 <= start, 0 <= step, 0 < d. 64 bits: the sum of two remainders may
    // pass 2^31, and so may a quotient one step past a loop's end.
    SteppedQuotient(std::int64_t start, std::int64_t step, std::int64_t d)
        : step_q_(step / d), step_r_(step % d), d_(d), q_(start / d), r_(start % d) {}

    std::int64_t Quotient() const { return q_; }
    std::int64_t Remainder() const { return r_; }
    void Next() {
        q_ += step_q_;
        r_ += step_r_;
        if (r_ >= d_) {
            r_ -= d_;
            ++q_;
        }
    }

private:
    std::int64_t step_q_;
    std::int64_t step_r_;
    std::int64_t d_;
    std::int64_t q_;
    std::int64_t r_;
};

}  // namespace core
