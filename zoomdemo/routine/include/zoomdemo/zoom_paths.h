// The ways ZoomRoutine can be carried out. All give the same bytes; the plain
// path (per pixel, one thread, exactly the routine's own steps) is the
// reference the others are tested against.
//
// The fast paths build a table of the written columns once per call, blend
// each needed source row along the columns once into a row of doubles (of
// 16-bit integers with AVX2 when every fraction is a multiple of 1/8, where
// they are exact), and blend pairs of those rows into bands of destination
// rows on all threads that oneTBB allows (a tbb::global_control set by the
// caller limits them).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "zoomdemo/zoom_routine.h"

namespace zoomdemo {

enum class ZoomPath {
    Plain,     // the per-pixel routine, one thread
    Portable,  // tables and bands in plain C++
    Sse2,
    Avx2,
};

std::string_view ZoomPathName(ZoomPath path);  // "plain", "portable", "sse2", "avx2"
std::optional<ZoomPath> ZoomPathNamed(std::string_view name);

// Whether this build and processor can take the path.
bool ZoomPathRuns(ZoomPath path);

// The fastest path that runs (the plain one under VS_SIMD=plain), unless the
// environment variable VS_ZOOM_PATH names another that runs
// (VS_ZOOM_PATH=plain forces the reference for this routine alone).
ZoomPath DefaultZoomPath();

// The path ZoomRoutine takes: DefaultZoomPath() until SetZoomPath is called.
// A path that does not run here leaves the choice unchanged and gives false.
ZoomPath CurrentZoomPath();
bool SetZoomPath(ZoomPath path);

// One call's tables for a fast path (the written columns, where each lands
// and its fraction), made once before any row; then any band of destination
// rows is filled from them, in any order and on any thread, as long as each
// row is filled once. The tables refer to the frame's grids.
class ZoomTables {
public:
    // None for the plain path and for a path that does not run here. Where
    // the tables' memory cannot be had, the bands are filled by the plain rows.
    static std::optional<ZoomTables> For(ZoomPath path, const ZoomFrame& frame);

    ZoomTables(ZoomTables&&) noexcept;
    ZoomTables& operator=(ZoomTables&&) noexcept;
    ~ZoomTables();

    // Destination rows y_first up to y_last (1-based, both included, clipped
    // to 1..DestHeight).
    void FillRows(std::int32_t y_first, std::int32_t y_last) const;

    // The height of the bands that ZoomRoutine runs on the threads that
    // oneTBB allows now.
    std::int64_t BandRows() const;

    struct Plan;  // what the bands share, defined where it is built

private:
    explicit ZoomTables(std::unique_ptr<Plan> plan);
    std::unique_ptr<Plan> plan_;
};

// ZoomRoutine by the given path (the plain path when it does not run here).
// rows_per_band > 0 fixes the height of the bands, for tests of the split;
// 0 lets the routine choose from the thread count.
void ZoomRoutineOn(ZoomPath path, const ZoomParams* Params, float AnchorX, float AnchorTopY,
                   std::int32_t MagTenths, std::int32_t rows_per_band = 0);

}  // namespace zoomdemo
