#include "zoomdemo/magnification.h"

#include <charconv>
#include <cmath>

namespace zoomdemo {

float MagFromSlider(std::int32_t slider_value) {
    return static_cast<float>(slider_value) / 10.0f;
}

std::string MagText(float Mag, std::string_view decimal_point) {
    // Fixed notation, shortest digits that read back as the same float.
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, Mag,
                                         std::chars_format::fixed);
    std::string text(buffer, ec == std::errc{} ? end : buffer);
    if (const auto dot = text.find('.'); dot != std::string::npos) {
        text.replace(dot, 1, decimal_point);
    }
    return text;
}

DestSize DestSizeFor(std::int32_t SrcW, std::int32_t SrcH, float Mag) {
    // 5 x 0.1f is 0.50000000745, so a 5-pixel side at 0.1 gives 1, not 0.
    return {static_cast<std::int32_t>(std::lrint(SrcW * double{Mag})),
            static_cast<std::int32_t>(std::lrint(SrcH * double{Mag}))};
}

}  // namespace zoomdemo
