// The target-size rule shared by the window and the tool.
#include <cmath>
#include <cstdint>
#include <limits>

#include "scale/resample.h"

namespace scale {

float ZoomFactorForSlider(int V) {
    // The slider's large step is 10: each step of it doubles the factor.
    return static_cast<float>(std::pow(2.0, double(V) / 10.0));
}

std::int32_t ScaledSide(std::int32_t side, float factor) {
    // The product is formed in double precision from the single-precision
    // factor, so 101 x 0.5 is exactly 50.5 and rounds to 50.
    const double exact = std::nearbyint(double(side) * double(factor));
    if (!(exact >= 1.0)) {  // also catches NaN
        return 1;
    }
    if (exact >= double(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(exact);
}

}  // namespace scale
