// Fitting the viewport's scroll bars to the picture it shows, and the
// picture's offset for a scroll position. Scroll-bar values are signed
// 16-bit, as the forms layer keeps them.
#pragma once

#include <cstdint>

namespace zoomdemo {

// The fixed viewport, in pixels.
inline constexpr std::int32_t ViewW = 513;
inline constexpr std::int32_t ViewH = 433;
inline constexpr std::int32_t kTwipsPerPixel = 15;

// What fitting does to one scroll bar. When the picture fits the view the bar
// is disabled and keeps its other settings (Max and LargeChange are then 0
// here and must not be applied). Min stays 0 and SmallChange 1. The value is
// set to 0 either way.
struct ScrollBarFit {
    bool Enabled = false;
    std::int16_t Max = 0;          // extent - view
    std::int16_t LargeChange = 0;  // extent / 10, rounded to nearest, ties to even
};

// One bar for a picture extent and a view extent (both in pixels). Values
// beyond the 16-bit range are held at 32767; the demo's sizes stay far below.
ScrollBarFit FitScrollBar(std::int32_t extent, std::int32_t view);

struct ViewportFit {
    ScrollBarFit HorzSB;
    ScrollBarFit VertSB;
};
ViewportFit FitScrollBars(std::int32_t Width, std::int32_t Height);

// The picture box's left (or top) for a scroll value: -(value x 15) twips,
// in 16-bit arithmetic, held at -32768 where that would overflow (beyond any
// scroll maximum the demo sets).
std::int16_t PicOffsetTwips(std::int16_t value);

}  // namespace zoomdemo
