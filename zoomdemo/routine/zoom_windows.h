// The windows of one call's columns for the kernels that gather bytes with
// shuffles (WindowTable in zoom_kernels.h), built once per call.
#pragma once

#include <cstdint>
#include <vector>

#include "zoom_kernels.h"
#include "zoomdemo/zoom_mapping.h"

namespace zoomdemo {

struct WindowStore {
    std::vector<std::int32_t> window;
    std::vector<std::uint8_t> control;
    std::vector<std::int32_t> scale;
    bool shared = false;

    WindowTable Table() const {
        return {window.data(), control.data(), scale.data(),
                static_cast<std::int32_t>(window.size()), shared};
    }
};

// Fills `store` for the columns of `span` over source rows of `src_width`
// pixels, sharing one window between the two runs of each step where they
// can. False, with `store` empty, where no whole pair of runs exists,
// where some run's pairs do not fit one window, or where some fx is not a
// multiple of 2^-23 in [0, 1]. May throw std::bad_alloc.
bool BuildWindows(const ColumnSpan& span, std::int32_t src_width, WindowStore& store);

}  // namespace zoomdemo
