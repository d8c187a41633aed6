/*
 * Turns a zoom value and a millisecond count into display text, the first through the C library's
 * formatter, the second with integer arithmetic only.
 */
#include "number_format.h"

#include <cstdio>

namespace scale::ui {

std::string FormatPercentValue(float value) {
    char text[64];
    // glibc prints the exact binary value rounded to two decimals.
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return text;
}

std::string FormatSeconds(std::uint32_t milliseconds) {
    const std::string whole = std::to_string(milliseconds / 1000);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A comma precedes each digit that has a multiple of three digits left from it on.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
        grouped += whole[i];
    }
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03u",
                  static_cast<unsigned>(milliseconds % 1000));
    return grouped + fraction;
}

}  // namespace scale::ui
