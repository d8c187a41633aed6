/*
 * Checks a picture's sides against the source limit, derives the slider's maximum from them and
 * words its caption.
 */
#include "zoomdemo/slider_limits.h"

#include <algorithm>
#include <cmath>

namespace zoomdemo {

bool IsTooLarge(std::int32_t SrcW, std::int32_t SrcH) {
    return SrcW > kMaxSourceSide || SrcH > kMaxSourceSide;
}

std::int32_t SliderMax(std::int32_t SrcW, std::int32_t SrcH) {
    // 2048 / 215 = 9.53 still rounds to 10; 2048 / 819 = 2.5006 to 3.
    const long qw = std::lrint(2048.0 / SrcW);
    const long qh = std::lrint(2048.0 / SrcH);
    // The longer side decides: 1024 x 100 gives min(2, 20) = 2, so the maximum is 20.
    const long q = std::min(qw, qh);
    return q >= 10 ? 100 : static_cast<std::int32_t>(q * 10);
}

std::string SliderLimitCaption(std::int32_t slider_max) {
    return "缩放比例选择(0.1--" + std::to_string(slider_max / 10) + ")";
}

}  // namespace zoomdemo
