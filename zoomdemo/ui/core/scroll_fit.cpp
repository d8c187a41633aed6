/*
 * Turns picture and view extents into scroll-bar settings, and a scroll value into a twip offset,
 * with results clamped to 16 bits before narrowing.
 */
#include "zoomdemo/scroll_fit.h"

#include <cmath>

namespace zoomdemo {

namespace {

std::int16_t Saturate16(long value) {
    if (value > INT16_MAX) return INT16_MAX;
    if (value < INT16_MIN) return INT16_MIN;
    return static_cast<std::int16_t>(value);
}

}  // namespace

ScrollBarFit FitScrollBar(std::int32_t extent, std::int32_t view) {
    if (extent <= view) return {};
    // 1025 / 10 = 102.5 goes to the even 102.
    return {true, Saturate16(long{extent} - view), Saturate16(std::lrint(extent / 10.0))};
}

ViewportFit FitScrollBars(std::int32_t Width, std::int32_t Height) {
    return {FitScrollBar(Width, ViewW), FitScrollBar(Height, ViewH)};
}

std::int16_t PicOffsetTwips(std::int16_t value) {
    // 2184 gives -32760; from 2185 on, products of -32775 and below are held at -32768.
    return Saturate16(-(long{value} * kTwipsPerPixel));
}

}  // namespace zoomdemo
