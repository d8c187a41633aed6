// The magnification from the slider, its text, and the destination size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zoomdemo {

// Slider value / 10, as a single-precision float.
float MagFromSlider(std::int32_t slider_value);

// The shortest decimal form that reads back as the same float (0.1, 1, 2.5,
// 10), never in exponent form, with the given decimal separator.
std::string MagText(float Mag, std::string_view decimal_point = ".");

struct DestSize {
    std::int32_t DestW;
    std::int32_t DestH;
};

// Each side times Mag in double precision, rounded to nearest with ties to
// even. A side may come out 0 (width 4 at Mag 0.1); such a size must not go
// to the routine.
DestSize DestSizeFor(std::int32_t SrcW, std::int32_t SrcH, float Mag);

}  // namespace zoomdemo
