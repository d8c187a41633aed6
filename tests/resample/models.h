// Direct, slow models of the three pixel-walking methods, written from
// their formulas: every destination pixel is worked out on its own, with no
// cursors, caches or tables. The engine must match them byte for byte.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "picture.h"

namespace resample_test {

// Fills the pixels of dst; its padding is left as it is.
inline void NearestModel(const Picture& src, Picture& dst) {
    const std::int64_t sx_max = src.width - 1, sy_max = src.height - 1;
    const std::int64_t dx_max = dst.width - 1, dy_max = dst.height - 1;
    for (std::int32_t i = 0; i < dst.height; ++i) {
        for (std::int32_t k = 0; k < dst.width; ++k) {
            const auto sx = std::int32_t(sx_max * k / dx_max);
            const auto sy = std::int32_t(sy_max * i / dy_max);
            for (int c = 0; c < 3; ++c) dst.at(k, i)[c] = src.at(sx, sy)[c];
        }
    }
}

inline void BilinearModel(const Picture& src, Picture& dst) {
    const std::int64_t sx_max = src.width - 1, sy_max = src.height - 1;
    const std::int64_t dx_max = dst.width - 1, dy_max = dst.height - 1;
    for (std::int32_t i = 0; i < dst.height; ++i) {
        const std::int64_t sy = sy_max * i / dy_max, ry = sy_max * i % dy_max;
        const auto sy1 = std::int32_t(std::min(sy + 1, sy_max));
        // The column x interpolated down rows sy and sy + 1, truncating.
        auto vert = [&](std::int64_t x, int c) {
            const auto cx = std::int32_t(std::min(x, sx_max));
            return (src.at(cx, sy1)[c] * ry + src.at(cx, std::int32_t(sy))[c] * (dy_max - ry)) / dy_max;
        };
        for (std::int32_t k = 0; k < dst.width; ++k) {
            for (int c = 0; c < 3; ++c) {
                std::int64_t v;
                if (k == 0) {
                    v = vert(0, c);
                } else if (k < dx_max) {
                    const std::int64_t q = sx_max * k / dx_max, rx = sx_max * k % dx_max;
                    v = (vert(q + 1, c) * rx + vert(q, c) * (dx_max - rx)) / dx_max;
                } else {
                    // The right-hand column of the last pair.
                    v = vert(sx_max * (dx_max - 1) / dx_max + 1, c);
                }
                dst.at(k, i)[c] = std::uint8_t(v);
            }
        }
    }
}

// The cubic kernel with parameter -1 as written in the design, evaluated
// in double precision in the order given there.
inline double ModelOuter(double x) { return ((4 - 8 * x) + 5 * (x * x)) - (x * x) * x; }
inline double ModelInner(double x) { return (1 - (x * x + x * x)) + x * (x * x); }

struct ModelTaps {
    std::int32_t index[4];
    float weight[4];
};

inline ModelTaps CubicTaps(std::int64_t src_max, std::int64_t dst_max, std::int64_t d) {
    const double q = double(src_max * d) / double(dst_max);
    const auto s = std::int32_t(std::floor(q));
    const float t = float(double(float(q)) - s);
    ModelTaps taps;
    for (int j = 0; j < 4; ++j) {
        taps.index[j] = std::int32_t(std::clamp<std::int64_t>(s - 1 + j, 0, src_max));
    }
    taps.weight[0] = float(ModelOuter(1.0 + t));
    taps.weight[1] = float(ModelInner(t));
    taps.weight[2] = float(ModelInner(1.0 - t));
    taps.weight[3] = float(ModelOuter(2.0 - t));
    return taps;
}

inline void CubicModel(const Picture& src, Picture& dst) {
    for (std::int32_t i = 0; i < dst.height; ++i) {
        const ModelTaps rows = CubicTaps(src.height - 1, dst.height - 1, i);
        for (std::int32_t k = 0; k < dst.width; ++k) {
            const ModelTaps cols = CubicTaps(src.width - 1, dst.width - 1, k);
            for (int c = 0; c < 3; ++c) {
                float sum[4];
                for (int j = 0; j < 4; ++j) {
                    auto b = [&](int n) { return double(src.at(cols.index[j], rows.index[n])[c]); };
                    const double w[4] = {rows.weight[0], rows.weight[1], rows.weight[2], rows.weight[3]};
                    sum[j] = float(((b(1) * w[1] + b(0) * w[0]) + b(2) * w[2]) + b(3) * w[3]);
                }
                const double W[4] = {cols.weight[0], cols.weight[1], cols.weight[2], cols.weight[3]};
                const double S[4] = {sum[0], sum[1], sum[2], sum[3]};
                const double v = ((S[1] * W[1] + W[0] * S[0]) + S[2] * W[2]) + S[3] * W[3];
                dst.at(k, i)[c] = std::uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0));
            }
        }
    }
}

}  // namespace resample_test
