/*
 * Chooses which set of row kernels a zoom uses and runs the zoom with it. The choice is one
 * process-wide atomic, set on first use from the environment or the processor's features and
 * replaceable later by a path that can run here. A zoom prepares its frame, builds tables for the
 * path and fills the destination in bands; where there are no tables, the plain pixel loop does
 * the whole frame.
 */
#include "zoomdemo/zoom_paths.h"

#include <atomic>
#include <cstdlib>

#include "core/bands.h"
#include "core/cpu_features.h"
#include "zoom_kernels.h"

namespace zoomdemo {

// Null stands both for Plain, which has no kernels, and for a path this processor or build cannot
// run; ZoomPathRuns tells the two apart.
const RowKernels* RowKernelsOf(ZoomPath path) {
    switch (path) {
        case ZoomPath::Plain: return nullptr;
        case ZoomPath::Portable: return &kPortableKernels;
#if defined(__x86_64__)
        case ZoomPath::Sse2: return &kSse2Kernels;
        case ZoomPath::Avx2: return core::ProcessorFeatures().avx2 ? &kAvx2Kernels : nullptr;
#else
        case ZoomPath::Sse2:
        case ZoomPath::Avx2: return nullptr;
#endif
    }
    return nullptr;
}

namespace {

std::atomic<ZoomPath>& Current() {
    // Initialised once, on the first call, so later changes to the environment have no effect.
    // Relaxed access is enough because the value publishes no other data.
    static std::atomic<ZoomPath> current{DefaultZoomPath()};
    return current;
}

}  // namespace

std::string_view ZoomPathName(ZoomPath path) {
    switch (path) {
        case ZoomPath::Plain: return "plain";
        case ZoomPath::Portable: return "portable";
        case ZoomPath::Sse2: return "sse2";
        case ZoomPath::Avx2: return "avx2";
    }
    return {};
}

std::optional<ZoomPath> ZoomPathNamed(std::string_view name) {
    for (ZoomPath path : {ZoomPath::Plain, ZoomPath::Portable, ZoomPath::Sse2, ZoomPath::Avx2}) {
        if (ZoomPathName(path) == name) return path;
    }
    return std::nullopt;
}

bool ZoomPathRuns(ZoomPath path) {
    return path == ZoomPath::Plain || RowKernelsOf(path) != nullptr;
}

ZoomPath DefaultZoomPath() {
    if (const char* forced = std::getenv("VS_ZOOM_PATH")) {
        const std::optional<ZoomPath> path = ZoomPathNamed(forced);
        // An unknown name, or a path that cannot run here, is ignored and the usual choice
        // follows.
        if (path && ZoomPathRuns(*path)) return *path;
    }
    if (core::PlainCodeForced()) return ZoomPath::Plain;
    for (ZoomPath path : {ZoomPath::Avx2, ZoomPath::Sse2}) {
        if (ZoomPathRuns(path)) return path;
    }
    return ZoomPath::Portable;
}

ZoomPath CurrentZoomPath() { return Current().load(std::memory_order_relaxed); }

bool SetZoomPath(ZoomPath path) {
    if (!ZoomPathRuns(path)) return false;
    Current().store(path, std::memory_order_relaxed);
    return true;
}

void ZoomRoutineOn(ZoomPath path, const ZoomParams* Params, float AnchorX, float AnchorTopY,
                   std::int32_t MagTenths, std::int32_t rows_per_band) {
    const ZoomFrame frame = PrepareZoom(*Params, AnchorX, AnchorTopY, MagTenths);
    const std::optional<ZoomTables> tables = ZoomTables::For(path, frame);
    if (!tables) {
        ZoomRows(frame, frame.dest.height, 1);
        return;
    }
    // A test may ask for lower bands; the bytes never depend on the split.
    const std::int64_t band = rows_per_band > 0 ? rows_per_band : tables->BandRows();
    // Bands are half-open and rows count from 1, while FillRows takes both ends inclusive: the
    // band [1, 5) becomes FillRows(1, 4).
    auto fill = [&tables](std::int64_t y_begin, std::int64_t y_end) {
        tables->FillRows(std::int32_t(y_begin), std::int32_t(y_end - 1));
    };
    core::ForEachBand(1, std::int64_t{frame.dest.height} + 1, band, fill, core::Split::AtMost);
}

}  // namespace zoomdemo
