// How every engine spreads its rows over the threads. A kernel fills any
// band of destination rows from read-only tables; this decides the bands
// and runs them, on the threads that oneTBB allows (a tbb::global_control
// set by the program limits them). The bytes never depend on the split:
// running the same rows in one band is a test of every engine, not a hope.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace core {

// Bands worth a task: at least this much work (destination pixels, or the
// source pixels a row reads where a shrink reads more). Small bands pay on
// a shared machine: a thread that loses its core holds up only a small
// band, and the others take the rest.
inline constexpr std::int64_t kWorkPerBand = std::int64_t{1} << 14;

// Bytes per slice when a plain byte loop (a copy, a clear) is spread over
// the cores: one core alone is held to its own share of the memory
// bandwidth.
inline constexpr std::size_t kBytesPerSlice = std::size_t{256} << 10;

// Rows per band so that a band holds at least `work_per_band` when a row
// costs `work_per_row` (at least one row).
std::int64_t RowsPerBand(std::int64_t work_per_row, std::int64_t work_per_band = kWorkPerBand);

// The threads a band loop may use now: oneTBB's limit and the arena's.
int ThreadsAllowed();

// How the rows are cut. Adaptive: bands of about rows_per_band rows or
// more, as the threads take them (oneTBB's automatic split). AtMost: every
// band has at most rows_per_band rows, whatever the threads do.
enum class Split { Adaptive, AtMost };

// A callable reference for the band loop, so that the thread library stays
// out of the engines' headers.
class BandFill {
public:
    template <class Fill>
        requires std::is_invocable_v<Fill&, std::int64_t, std::int64_t>
    BandFill(Fill& fill)  // NOLINT: made implicitly at each call
        : object_(&fill), call_([](void* object, std::int64_t begin, std::int64_t end) {
              (*static_cast<Fill*>(object))(begin, end);
          }) {}
    void operator()(std::int64_t begin, std::int64_t end) const { call_(object_, begin, end); }

private:
    void* object_;
    void (*call_)(void*, std::int64_t, std::int64_t);
};

// Runs fill(b, e) over bands [b, e) that cover [begin, end) once each. One
// call on this thread when the rows make one band, or only one thread is
// allowed.
void ForEachBand(std::int64_t begin, std::int64_t end, std::int64_t rows_per_band,
                 BandFill fill, Split split = Split::Adaptive);

// Where the bands of one loop ran, for its next run to repeat: a loop run
// again over the same picture then finds each band's rows still in the
// cache of the core that had them (oneTBB's affinity partitioner). Each
// loop that repeats keeps its own, per thread that runs it: two loops
// running at once may not share one.
class BandAffinity {
public:
    BandAffinity();
    ~BandAffinity();
    BandAffinity(const BandAffinity&) = delete;
    BandAffinity& operator=(const BandAffinity&) = delete;

private:
    friend void ForEachBand(std::int64_t begin, std::int64_t end, std::int64_t rows_per_band,
                            BandFill fill, BandAffinity& affinity);
    struct Partitioner;
    std::unique_ptr<Partitioner> partitioner_;
};

// ForEachBand's adaptive split, each thread taking where it can the bands
// it took when the loop last ran with `affinity`.
void ForEachBand(std::int64_t begin, std::int64_t end, std::int64_t rows_per_band,
                 BandFill fill, BandAffinity& affinity);

// Runs fill(b, e) over byte ranges of [0, bytes) of kBytesPerSlice each on
// all cores, or once on this thread below four slices.
void ForEachSlice(std::size_t bytes, BandFill fill);

}  // namespace core
