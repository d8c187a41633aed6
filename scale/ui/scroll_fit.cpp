/*
 * Works out in 64 bits how a 16-bit scroll bar spans a picture, and turns its values back into
 * pixel offsets.
 */
#include "scroll_fit.h"

#include <algorithm>

namespace scale::ui {

namespace {
constexpr std::int64_t kMaxValue = 32767;
}

std::int32_t ScrollFit::OffsetFor(int value) const {
    if (!enabled || value <= 0) return 0;
    const std::int64_t offset = std::int64_t{value} * unit;
    return static_cast<std::int32_t>(std::min<std::int64_t>(offset, overflow));
}

ScrollFit FitScrollBar(std::int32_t pictureSide, std::int32_t clipSide) {
    ScrollFit fit;
    if (pictureSide <= clipSide) return fit;
    const std::int64_t overflow = std::int64_t{pictureSide} - std::max(clipSide, 0);
    // Both divisions round up: an overflow of 40001 gives unit 2 and maximum 20001, whose offset
    // 40002 OffsetFor caps to 40001.
    const std::int64_t unit = (overflow + kMaxValue - 1) / kMaxValue;
    fit.enabled = true;
    fit.overflow = static_cast<std::int32_t>(overflow);
    fit.unit = static_cast<std::int32_t>(unit);
    fit.maximum = static_cast<std::int16_t>((overflow + unit - 1) / unit);
    fit.largeStep = static_cast<std::int16_t>(
        std::clamp<std::int64_t>(std::max(clipSide, 0) / unit, 1, kMaxValue));
    return fit;
}

}  // namespace scale::ui
