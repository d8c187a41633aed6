#include "scale/surface.h"

namespace scale {

std::int32_t CalcWidthBytes(std::int32_t Width, std::int32_t bits) {
    // 32-bit arithmetic without an overflow test, as the row-stride rule is
    // defined; Create refuses widths whose stride would not fit. The product
    // is formed unsigned so a huge width wraps instead of being undefined.
    if (Width <= 0) return 0;
    const auto w = static_cast<std::uint32_t>(Width);
    switch (bits) {
    case 1:
    case 4:
        return static_cast<std::int32_t>(((w * static_cast<std::uint32_t>(bits) + 7) / 8 + 3) &
                                         0x7FFFFFFCu);
    case 8:
    case 16:
    case 24:
    case 32:
        return static_cast<std::int32_t>((w * static_cast<std::uint32_t>(bits / 8) + 3) &
                                         0x7FFFFFFCu);
    default:
        return 0;
    }
}

}  // namespace scale
