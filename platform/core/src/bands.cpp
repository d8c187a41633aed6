/*
 * Cuts a range of rows or bytes into bands and runs a callable over them with oneTBB. The
 * ForEachBand overloads differ only in the partitioner they hand to RunBands, which decides
 * between one direct call and a parallel loop. ForEachSlice turns bytes into slice indices and
 * goes through the same path.
 */
#include "core/bands.h"

#include <algorithm>

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

namespace core {

std::int64_t RowsPerBand(std::int64_t work_per_row, std::int64_t work_per_band) {
    // The inner max avoids division by zero; the outer one lifts a quotient of 0, as for a row
    // costing 20000 against 16384, to one row.
    return std::max<std::int64_t>(1, work_per_band / std::max<std::int64_t>(1, work_per_row));
}

int ThreadsAllowed() {
    const std::size_t limit =
        tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
    // Raised to 1 while still signed, so a negative value cannot turn into a huge size_t.
    const std::size_t arena = std::size_t(std::max(1, tbb::this_task_arena::max_concurrency()));
    return int(std::max<std::size_t>(1, std::min(limit, arena)));
}

namespace {

// The band loop over [begin, end) with the given partitioner, or one call
// on this thread when the rows make one band or one thread is allowed.
template <class Partitioner>
void RunBands(std::int64_t begin, std::int64_t end, std::int64_t rows_per_band,
              const BandFill& fill, Partitioner&& partitioner) {
    if (end <= begin) return;
    const std::int64_t band = std::max<std::int64_t>(1, rows_per_band);
    if (end - begin <= band || ThreadsAllowed() == 1) {
        fill(begin, end);
        return;
    }
    // Blocks until all bands have run, so capturing fill by reference is sound, as are callables
    // local to the caller.
    tbb::parallel_for(
        tbb::blocked_range<std::int64_t>(begin, end, std::size_t(band)),
        [&fill](const tbb::blocked_range<std::int64_t>& r) { fill(r.begin(), r.end()); },
        partitioner);
}

}  // namespace

void ForEachBand(std::int64_t begin, std::int64_t end, std::int64_t rows_per_band, BandFill fill,
                 Split split) {
    if (split == Split::AtMost) {
        RunBands(begin, end, rows_per_band, fill, tbb::simple_partitioner());
    } else {
        RunBands(begin, end, rows_per_band, fill, tbb::auto_partitioner());
    }
}

struct BandAffinity::Partitioner {
    tbb::affinity_partitioner tbb;
};

// Defined here, like the destructor, because unique_ptr needs the complete Partitioner.
BandAffinity::BandAffinity() : partitioner_(std::make_unique<Partitioner>()) {}
BandAffinity::~BandAffinity() = default;

void ForEachBand(std::int64_t begin, std::int64_t end, std::int64_t rows_per_band, BandFill fill,
                 BandAffinity& affinity) {
    // Passed as an lvalue, since oneTBB updates the partitioner's record during the loop.
    RunBands(begin, end, rows_per_band, fill, affinity.partitioner_->tbb);
}

void ForEachSlice(std::size_t bytes, BandFill fill) {
    const std::size_t slices = (bytes + kBytesPerSlice - 1) / kBytesPerSlice;
    auto by_slice = [&](std::int64_t first, std::int64_t last) {
        const std::size_t from = std::size_t(first) * kBytesPerSlice;
        // The last slice may be partial: 1 MiB plus one byte makes five slices, the fifth clipped
        // to one byte.
        const std::size_t to = std::min(bytes, std::size_t(last) * kBytesPerSlice);
        fill(std::int64_t(from), std::int64_t(to));
    };
    if (slices < 4) {
        if (bytes > 0) fill(0, std::int64_t(bytes));
        return;
    }
    ForEachBand(0, std::int64_t(slices), 1, by_slice);
}

}  // namespace core
