// The fast paths' driver: one column table per call, then bands of
// destination rows, each filled from top to bottom of memory by one task
// with two blended source rows of its own.
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "zoom_kernels.h"
#include "zoomdemo/zoom_mapping.h"

namespace zoomdemo {

namespace {

// Below this many destination pixels a band is not worth a task.
constexpr std::int64_t kMinPixelsPerBand = 1 << 15;
// Bands per thread: enough for threads that finish early to take more.
constexpr std::int64_t kBandsPerThread = 4;

// Source rows blended along the columns, kept for as long as the
// destination rows keep landing on them (about m / 10 rows each).
class BlendedRows {
public:
    explicit BlendedRows(const ColumnSpan& cols)
        : table_{cols.src_column.data(), cols.fraction.data(), cols.Count(), cols.src_lowest,
                 cols.src_highest - cols.src_lowest + 2},
          values_{std::vector<double>(3 * std::size_t(cols.Count()) + 1),
                  std::vector<double>(3 * std::size_t(cols.Count()) + 1)},
          scratch_(8 * std::size_t(table_.src_pixels) + 4) {}

    // Slots holding source rows r and r + 1, blending whichever is missing
    // into the slot the other does not use.
    std::pair<const double*, const double*> Pair(long r, const ZoomFrame& f,
                                                 const RowKernels& kernels) {
        int upper = Find(r + 1);
        int lower = Find(r);
        if (lower < 0) {
            lower = upper == 0 ? 1 : 0;
            Blend(lower, r, f, kernels);
        }
        if (upper < 0) {
            upper = 1 - lower;
            Blend(upper, r + 1, f, kernels);
        }
        return {values_[lower].data(), values_[upper].data()};
    }

private:
    int Find(long r) const { return held_[0] == r ? 0 : held_[1] == r ? 1 : -1; }

    void Blend(int slot, long r, const ZoomFrame& f, const RowKernels& kernels) {
        const std::uint8_t* src_row = f.SrcBits + std::size_t(r - 1) * std::size_t(f.SrcWidth) * 4;
        kernels.blend_along_row(src_row, table_, values_[slot].data(), AlignedScratch());
        held_[slot] = r;
    }

    // 32-byte aligned, for whole-vector loads and stores.
    double* AlignedScratch() {
        const auto at = reinterpret_cast<std::uintptr_t>(scratch_.data());
        return scratch_.data() + ((32 - at % 32) % 32) / sizeof(double);
    }

    ColumnTable table_;
    std::vector<double> values_[2];
    std::vector<double> scratch_;
    long held_[2] = {0, 0};  // source rows start at 1, so 0 holds nothing
};

// Destination rows y_first up to y_last (1-based, both included).
void FillBand(const ZoomFrame& f, const ColumnSpan& cols, const RowKernels& kernels,
              std::int32_t y_first, std::int32_t y_last) {
    std::optional<BlendedRows> rows;
    try {
        rows.emplace(cols);
    } catch (const std::bad_alloc&) {
        ZoomRows(f, y_last, y_first);  // nothing of the band is written yet
        return;
    }
    const std::size_t dest_row_bytes = std::size_t(f.DestWidth) * 4;
    std::uint8_t* first_pixel = f.DestBits + std::size_t(cols.first - 1) * 4;
    std::int32_t y = y_first;
    SourcePosition row = MapCoordinate(y, f.y0, f.inv);
    while (y <= y_last) {
        if (row.index < 1 || row.index >= f.SrcHeight) {
            if (++y <= y_last) row = MapCoordinate(y, f.y0, f.inv);
            continue;
        }
        // The following rows that land on the same pair go with this one.
        double fy[kMaxRowsPerPair] = {row.fraction};
        std::int32_t rows_on_pair = 1;
        const long pair = row.index;
        while (y + rows_on_pair <= y_last) {
            row = MapCoordinate(y + rows_on_pair, f.y0, f.inv);
            if (row.index != pair || rows_on_pair == kMaxRowsPerPair) break;
            fy[rows_on_pair++] = row.fraction;
        }
        const auto [a, b] = rows->Pair(pair, f, kernels);
        kernels.blend_across_rows(a, b, fy, rows_on_pair, cols.Count(),
                                  first_pixel + std::size_t(y - 1) * dest_row_bytes,
                                  dest_row_bytes);
        y += rows_on_pair;
    }
}

std::int32_t ThreadsAllowed() {
    const std::size_t limit =
        tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
    const std::size_t arena = std::size_t(std::max(1, tbb::this_task_arena::max_concurrency()));
    return std::int32_t(std::max<std::size_t>(1, std::min(limit, arena)));
}

}  // namespace

void ZoomInBands(const ZoomFrame& f, const RowKernels& kernels, std::int32_t rows_per_band) {
    if (f.DestWidth < 1 || f.DestHeight < 1 || f.SrcWidth < 2 || f.SrcHeight < 2) return;
    ColumnSpan cols;
    bool one_run = false;
    try {
        one_run = BuildColumnSpan(f, cols);
    } catch (const std::bad_alloc&) {
    }
    if (!one_run) {
        ZoomRows(f, f.DestHeight, 1);
        return;
    }
    if (cols.Count() < 1) return;  // no column lands inside the source

    std::int64_t band = rows_per_band;
    if (band < 1) {
        const std::int64_t threads = ThreadsAllowed();
        const std::int64_t min_rows = (kMinPixelsPerBand + cols.Count() - 1) / cols.Count();
        band = std::max<std::int64_t>(
            min_rows, (f.DestHeight + threads * kBandsPerThread - 1) / (threads * kBandsPerThread));
        if (threads == 1) band = f.DestHeight;
    }
    if (band >= f.DestHeight) {
        FillBand(f, cols, kernels, 1, f.DestHeight);
        return;
    }
    // The simple partitioner splits down to bands of at most `band` rows,
    // whatever the threads do; the bytes do not depend on the split anyway.
    tbb::parallel_for(
        tbb::blocked_range<std::int64_t>(1, std::int64_t{f.DestHeight} + 1, std::size_t(band)),
        [&](const tbb::blocked_range<std::int64_t>& r) {
            FillBand(f, cols, kernels, std::int32_t(r.begin()), std::int32_t(r.end() - 1));
        },
        tbb::simple_partitioner());
}

}  // namespace zoomdemo
