#include "jpeg_bands.h"

#include <algorithm>
#include <cmath>

namespace platform::picture {

std::vector<std::int32_t> JpegBandEdges(std::int32_t height, std::int32_t imcu_rows, double skip_share,
                                        int threads) {
    // Band k starts at a_k of the picture and costs skip_share * a_k to reach
    // plus its own rows; all bands taking the same time t gives
    // a_{k+1} = (1 - skip_share) a_k + t, so a_k = (1 - q^k) / (1 - q^n)
    // with q = 1 - skip_share and n bands.
    std::vector<std::int32_t> edges{0};
    const std::int32_t imcu_count = (height + imcu_rows - 1) / std::max(1, imcu_rows);
    const int bands = std::clamp(threads, 1, std::max(1, imcu_count));
    const double q = std::clamp(1.0 - skip_share, 0.0, 0.99);
    const double whole = 1.0 - std::pow(q, bands);
    for (int k = 1; k < bands; ++k) {
        const double share = (1.0 - std::pow(q, k)) / whole;
        const auto imcu = static_cast<std::int32_t>(std::lround(share * imcu_count));
        const std::int32_t row = std::min(height, imcu * imcu_rows);
        if (row > edges.back() && row < height) edges.push_back(row);
    }
    edges.push_back(height);
    return edges;
}

}  // namespace platform::picture
