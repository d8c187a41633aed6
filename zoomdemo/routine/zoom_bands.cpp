// The fast paths' tables and bands: one column table per call, then any
// band of destination rows, each filled from top to bottom of memory with
// two blended source rows of the thread's own.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/bands.h"
#include "zoom_kernels.h"
#include "zoom_windows.h"
#include "zoomdemo/zoom_mapping.h"
#include "zoomdemo/zoom_paths.h"

namespace zoomdemo {

namespace {

// Bands per thread when the routine picks their height.
constexpr std::int64_t kBandsPerThread = 4;

}  // namespace

// What every band of one call shares, made before any row.
struct ZoomTables::Plan {
    std::uint64_t call;  // numbered from 1
    ZoomFrame frame;
    // The plain rows instead of the kernels: the written columns are not
    // one run, or the tables' memory could not be had.
    bool plain_rows = false;
    ColumnSpan cols;
    std::vector<std::int32_t> pair_slot;
    ColumnTable table{};
    const RowKernels* kernels;
    // Set when every fx and fy is a multiple of 2^-short_bits.
    const ShortRowKernels* shorts = nullptr;
    int short_bits = 0;
    std::vector<std::int16_t> kx4;  // kx = fx * 2^short_bits, four times per column
    // Set when the kernels blend along rows by windows and the columns fit them.
    WindowStore window_store;
    WindowTable windows{};
};

namespace {

using CallPlan = ZoomTables::Plan;

// One thread's blended source rows, kept for as long as the destination
// rows keep landing on them (about m / 10 rows each), and from band to band
// of the same call. The memory stays with the thread from call to call, so a
// band allocates nothing once the thread has seen a picture this wide; what
// it holds is trusted only within the call that blended it.
class Workspace {
public:
    // Room for this call's rows; false when the memory cannot be had.
    bool Prepare(const CallPlan& plan) {
        if (plan.call == call_) return true;
        held_[0] = held_[1] = 0;
        const std::size_t n = std::size_t(plan.table.n);
        bool ok;
        if (plan.shorts) {
            // 4 lanes a column and room for a kernel's last whole vector.
            const std::size_t row = 4 * n + 16;
            ok = Reserve(short_memory_, short_capacity_, 2 * row);
            if (ok) {
                short_rows_[0] = short_memory_.get();
                short_rows_[1] = short_memory_.get() + row;
            }
        } else {
            // Whole vectors of 4 doubles, each part starting 32-byte aligned.
            const std::size_t row = (3 * n + 1 + 3) / 4 * 4;
            const std::size_t scratch = 8 * std::size_t(kPairsPerChunk);
            ok = Reserve(memory_, capacity_, 2 * row + scratch + 4);
            if (ok) {
                const auto at = reinterpret_cast<std::uintptr_t>(memory_.get());
                double* aligned = memory_.get() + ((32 - at % 32) % 32) / sizeof(double);
                rows_[0] = aligned;
                rows_[1] = aligned + row;
                scratch_ = aligned + 2 * row;
            }
        }
        call_ = ok ? plan.call : 0;
        return ok;
    }

    // The slots holding source rows r (first) and r + 1 (second), blending
    // whichever is missing into the slot the other does not use.
    std::pair<int, int> Pair(long r, const CallPlan& plan) {
        int upper = Find(r + 1);
        int lower = Find(r);
        if (lower < 0) {
            lower = upper == 0 ? 1 : 0;
            Blend(lower, r, plan);
        }
        if (upper < 0) {
            upper = 1 - lower;
            Blend(upper, r + 1, plan);
        }
        return {lower, upper};
    }

    const double* Row(int slot) const { return rows_[slot]; }
    const std::int16_t* ShortRow(int slot) const { return short_rows_[slot]; }

private:
    template <class T>
    static bool Reserve(std::unique_ptr<T[]>& memory, std::size_t& capacity, std::size_t need) {
        if (need <= capacity) return true;
        try {
            // Not zeroed: every element is written before it is read.
            memory.reset(new T[need]);
        } catch (const std::bad_alloc&) {
            memory.reset();
            capacity = 0;
            return false;
        }
        capacity = need;
        return true;
    }

    int Find(long r) const { return held_[0] == r ? 0 : held_[1] == r ? 1 : -1; }

    void Blend(int slot, long r, const CallPlan& plan) {
        // 1 <= r <= SrcHeight, so r - 1 fits.
        const std::uint8_t* src_row = plan.frame.src.Row(static_cast<std::int32_t>(r - 1));
        if (plan.shorts) {
            plan.shorts->blend_along_row(src_row, plan.table, plan.kx4.data(), plan.short_bits,
                                         short_rows_[slot]);
        } else if (plan.windows.runs > 0) {
            plan.kernels->blend_along_row_by_windows(src_row, plan.table, plan.windows,
                                                     rows_[slot]);
        } else {
            plan.kernels->blend_along_row(src_row, plan.table, rows_[slot], scratch_);
        }
        held_[slot] = r;
    }

    std::unique_ptr<double[]> memory_;
    std::size_t capacity_ = 0;
    std::unique_ptr<std::int16_t[]> short_memory_;
    std::size_t short_capacity_ = 0;
    std::uint64_t call_ = 0;
    double* rows_[2] = {nullptr, nullptr};
    double* scratch_ = nullptr;
    std::int16_t* short_rows_[2] = {nullptr, nullptr};
    long held_[2] = {0, 0};  // source rows start at 1, so 0 holds nothing
};

thread_local Workspace this_thread_workspace;

std::atomic<std::uint64_t> next_call{1};

// Destination rows y_first up to y_last (1-based, both included, inside
// the grid) by the kernels.
void FillBand(const CallPlan& plan, std::int32_t y_first, std::int32_t y_last) {
    const ZoomFrame& f = plan.frame;
    Workspace& rows = this_thread_workspace;
    if (!rows.Prepare(plan)) {
        ZoomRows(f, y_last, y_first);
        return;
    }
    // The written columns of every destination row.
    const core::View written{f.dest.bits + std::size_t(plan.cols.first - 1) * 4, plan.table.n,
                             f.dest.height, f.dest.stride, f.dest.format};
    std::int32_t y = y_first;
    SourcePosition row = MapCoordinate(y, f.y0, f.inv);
    while (y <= y_last) {
        if (row.index < 1 || row.index >= f.src.height) {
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
        const auto [a, b] = rows.Pair(pair, plan);
        const core::View dest = written.Rows(y - 1, y - 1 + rows_on_pair);
        if (plan.shorts) {
            plan.shorts->blend_across_rows(rows.ShortRow(a), rows.ShortRow(b), fy,
                                           plan.short_bits, dest);
        } else {
            plan.kernels->blend_across_rows(rows.Row(a), rows.Row(b), fy, dest);
        }
        y += rows_on_pair;
    }
}

// The most FractionBits of any fy of a written row.
int RowFractionBits(const ZoomFrame& f) {
    int bits = 0;
    for (std::int32_t y = 1; y <= f.dest.height && bits <= kMaxShortBits; ++y) {
        const SourcePosition row = MapCoordinate(y, f.y0, f.inv);
        if (row.index >= 1 && row.index < f.src.height) {
            bits = std::max(bits, FractionBits(row.fraction));
        }
    }
    return bits;
}

}  // namespace

std::optional<ZoomTables> ZoomTables::For(ZoomPath path, const ZoomFrame& f) {
    const RowKernels* kernels = RowKernelsOf(path);
    if (kernels == nullptr) return std::nullopt;
    std::unique_ptr<Plan> plan;
    try {
        plan = std::make_unique<Plan>();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    plan->call = next_call.fetch_add(1, std::memory_order_relaxed);
    plan->frame = f;
    plan->kernels = kernels;
    // Without a source pair or a destination row, no column is written.
    if (f.dest.Empty() || f.src.width < 2 || f.src.height < 2) return ZoomTables(std::move(plan));
    ColumnSpan& cols = plan->cols;
    try {
        plan->plain_rows = !BuildColumnSpan(f, cols);
        if (!plan->plain_rows) plan->pair_slot.resize(cols.src_column.size());
    } catch (const std::bad_alloc&) {
        plan->plain_rows = true;
    }
    if (plan->plain_rows) {
        cols = ColumnSpan{};
        return ZoomTables(std::move(plan));
    }
    for (std::size_t i = 0; i < plan->pair_slot.size(); ++i) {
        plan->pair_slot[i] = 8 * (cols.src_column[i] - cols.src_lowest);
    }
    plan->table = {cols.src_column.data(), cols.fraction.data(), cols.Count(), cols.src_lowest,
                   cols.src_highest - cols.src_lowest + 2, cols.ascending,
                   plan->pair_slot.data()};
    if (kernels->short_fractions && cols.fraction_bits <= kMaxShortBits) {
        const int bits = std::max(cols.fraction_bits, RowFractionBits(f));
        if (bits <= kMaxShortBits) {
            try {
                plan->kx4.resize(4 * std::size_t(cols.Count()));
                for (std::size_t i = 0; i < cols.fraction.size(); ++i) {
                    const auto kx = static_cast<std::int16_t>(cols.fraction[i] * (1 << bits));
                    for (int c = 0; c < 4; ++c) plan->kx4[4 * i + c] = kx;
                }
                plan->shorts = kernels->short_fractions;
                plan->short_bits = bits;
            } catch (const std::bad_alloc&) {
            }
        }
    }
    if (!plan->shorts && kernels->blend_along_row_by_windows) {
        try {
            if (BuildWindows(cols, f.src.width, plan->window_store)) {
                plan->windows = plan->window_store.Table();
            }
        } catch (const std::bad_alloc&) {
            plan->window_store = WindowStore{};
        }
    }
    return ZoomTables(std::move(plan));
}

ZoomTables::ZoomTables(std::unique_ptr<Plan> plan) : plan_(std::move(plan)) {}
ZoomTables::ZoomTables(ZoomTables&&) noexcept = default;
ZoomTables& ZoomTables::operator=(ZoomTables&&) noexcept = default;
ZoomTables::~ZoomTables() = default;

void ZoomTables::FillRows(std::int32_t y_first, std::int32_t y_last) const {
    const Plan& plan = *plan_;
    if (plan.plain_rows) {
        ZoomRows(plan.frame, y_last, y_first);
        return;
    }
    y_first = std::max(y_first, 1);
    y_last = std::min(y_last, plan.frame.dest.height);
    if (plan.cols.Count() < 1 || y_first > y_last) return;
    FillBand(plan, y_first, y_last);
}

std::int64_t ZoomTables::BandRows() const {
    // A band blends its first two source rows before it writes a row, and a
    // thread keeps its blended rows only while its bands follow one another:
    // so bands are few and high, about kBandsPerThread a thread (enough for
    // threads that finish early to take more) and twice the core's least
    // work each. The core's own split (its least work a band, cut as the
    // threads take them) took 1.3 to 2.4 times as long on 15 threads. Not
    // more than one band when one thread is allowed.
    const std::int64_t bands = std::int64_t{core::ThreadsAllowed()} * kBandsPerThread;
    const std::int64_t columns = std::max(1, plan_->cols.Count());
    return std::max(core::RowsPerBand(columns, 2 * core::kWorkPerBand),
                    (std::int64_t{plan_->frame.dest.height} + bands - 1) / bands);
}

}  // namespace zoomdemo
