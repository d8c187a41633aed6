// The picture-size limit and the magnification slider's range.
#pragma once

#include <cstdint>
#include <string>

namespace zoomdemo {

// Pictures above this many pixels on either side are refused.
inline constexpr std::int32_t kMaxSourceSide = 1024;

// The slider counts tenths of the magnification.
inline constexpr std::int32_t kSliderMin = 1;
inline constexpr std::int32_t kSliderStartValue = 10;
inline constexpr std::int32_t kSliderMaxBeforePicture = 50;

bool IsTooLarge(std::int32_t SrcW, std::int32_t SrcH);

// The slider maximum for a picture (sides at least 1), so that results stay
// near 2048 pixels a side: q = the smaller of 2048 / SrcW and 2048 / SrcH,
// each rounded to nearest with ties to even; 100 when q >= 10, else q x 10.
std::int32_t SliderMax(std::int32_t SrcW, std::int32_t SrcH);

// Label1's caption for a slider maximum: 缩放比例选择(0.1--10) for 100.
std::string SliderLimitCaption(std::int32_t slider_max);

}  // namespace zoomdemo
