// How a scroll bar covers a picture larger than its clip area.
//
// Scroll-bar values are 16-bit. While the overflow (picture side - clip side)
// fits in 32767 one value is one pixel, and the bar's maximum is the overflow
// and its large step the clip side. Beyond that one value stands for `unit`
// pixels, the smallest unit that brings the maximum to 32767 or below; the
// last value still shows the far edge, because positions are capped at the
// overflow.
#pragma once

#include <cstdint>

namespace scale::ui {

struct ScrollFit {
    bool enabled = false;     // the picture is larger than the clip area
    std::int16_t maximum = 0;
    std::int16_t largeStep = 1;
    std::int32_t unit = 1;    // pixels per scroll value
    std::int32_t overflow = 0;

    // The picture's offset (>= 0, to be negated) for a scroll value.
    std::int32_t OffsetFor(int value) const;
};

ScrollFit FitScrollBar(std::int32_t pictureSide, std::int32_t clipSide);

}  // namespace scale::ui
