// The two number patterns the window shows: the zoom percent ("##0.00") and
// the processing time in seconds ("##,###,##0.000").
#pragma once

#include <cstdint>
#include <string>

namespace scale::ui {

// "##0.00": at least one integer digit, two decimals, no grouping.
// A float never lies exactly halfway between two hundredths (a hundredth
// ending in 5 is not a binary fraction), so the rounding rule never matters.
std::string FormatPercentValue(float value);

// Milliseconds as seconds with "##,###,##0.000": at least one integer digit,
// digits grouped by threes with commas, three decimals after a point.
// Worked on the whole milliseconds, which is exactly what rounding
// milliseconds / 1000 to three decimals gives.
std::string FormatSeconds(std::uint32_t milliseconds);

}  // namespace scale::ui
