/*
 * Scales a rectangle of one pixel view onto another, by exact area averaging or by nearest pixel,
 * in integer arithmetic throughout. PlanStretch clips both rectangles and works out, for each axis
 * on its own, which source pixels feed each destination pixel and with what weight. StretchAll
 * takes a finished plan, picks a plain or vector kernel and shares the rows out among threads. The
 * plain kernel sums source rows horizontally, combines those sums vertically and divides once per
 * channel, so rounding happens only at the end. The kernel choice is one process-wide atomic,
 * first set from the processor and the environment.
 */
#include "halftone.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string_view>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "dib_pixels.h"
#include "halftone_fast.h"
#include "core/cpu_features.h"

namespace platform::gdi {

// Both axes are measured in a common unit that makes pixel edges whole numbers. Shrinking 3 source
// pixels to 2 gives dst_units 3 and src_units 2: destination pixel 0 spans units 0 to 3 and takes
// source pixels 0 and 1 with weights 2 and 1; pixel 1 takes pixels 1 and 2 with weights 1 and 2.
// Both lengths must be positive.
AxisTaps BuildAxisTaps(Sampling sampling, std::int64_t dst_pos, std::int64_t dst_len,
                       int dst_limit, std::int64_t src_pos, std::int64_t src_len,
                       int src_lo, int src_hi) {
    AxisTaps taps;
    const std::int64_t g = std::gcd(src_len, dst_len);
    const std::int64_t dst_units = src_len / g;  // length of a destination pixel
    const std::int64_t src_units = dst_len / g;  // length of a source pixel
    taps.full_total = sampling == Sampling::Area ? dst_units : 1;
    // start holds one entry more than there are pixels: the weights of pixel i are
    // weight[start[i]] up to, but not including, weight[start[i + 1]].
    taps.start.push_back(0);

    const std::int64_t lo = std::max<std::int64_t>(dst_pos, 0);
    const std::int64_t hi = std::min<std::int64_t>(dst_pos + dst_len, dst_limit);
    bool started = false;
    for (std::int64_t px = lo; px < hi; ++px) {
        const std::int64_t x = px - dst_pos;
        const std::int64_t u0 = x * dst_units;
        const std::int64_t u1 = u0 + dst_units;
        std::int64_t first, last;
        if (sampling == Sampling::Area) {
            first = src_pos + u0 / src_units;
            // u1 is exclusive, so the last unit covered is u1 - 1. Using u1 itself would add a
            // neighbour of weight 0 whenever the edges coincide.
            last = src_pos + (u1 - 1) / src_units;
        } else {
            // Takes the source pixel under the destination pixel's centre; doubling both sides
            // avoids the half. With 3 pixels to 2, x = 1 gives 9 / 4 = 2.
            first = last = src_pos + (2 * x + 1) * dst_units / (2 * src_units);
        }
        first = std::max<std::int64_t>(first, src_lo);
        last = std::min<std::int64_t>(last, src_hi - 1);
        if (first > last) {
            // Covered pixels form one run: past its end nothing more is covered.
            if (started) break;
            continue;
        }
        if (!started) {
            taps.dst_begin = static_cast<int>(px);
            taps.src_begin = static_cast<int>(first);
            started = true;
        }
        taps.dst_end = static_cast<int>(px) + 1;
        taps.src_begin = std::min(taps.src_begin, static_cast<int>(first));
        taps.src_end = std::max(taps.src_end, static_cast<int>(last) + 1);
        taps.first.push_back(static_cast<int>(first));
        std::int64_t total = 0;
        for (std::int64_t s = first; s <= last; ++s) {
            std::int64_t w = 1;
            if (sampling == Sampling::Area) {
                const std::int64_t v0 = (s - src_pos) * src_units;
                // The weight is the overlap of destination span u0 to u1 with source span v0 to v0
                // + src_units, at least 1 for the pixels chosen above.
                w = std::min(u1, v0 + src_units) - std::max(u0, v0);
            }
            taps.weight.push_back(w);
            total += w;
        }
        // A pixel cut by the source's edge has a total below full_total. Dividing by its own total
        // averages only what exists, so borders do not darken.
        taps.total.push_back(total);
        taps.start.push_back(static_cast<std::int32_t>(taps.weight.size()));
    }
    return taps;
}

// Any status other than Ready means there is nothing for StretchAll to do; TooLarge is set apart
// so that a caller can tell it from an empty result.
StretchPlan PlanStretch(Sampling sampling, const PixelView& dst,
                                       std::int64_t dx, std::int64_t dy, std::int64_t dw,
                                       std::int64_t dh, const PixelView& src,
                                       std::int64_t sx, std::int64_t sy, std::int64_t sw,
                                       std::int64_t sh) {
    StretchPlan plan;
    plan.src = src;
    plan.dst = dst;
    const int src_row_lo = std::max(src.row_begin, 0);
    const int src_row_hi = std::min(src.row_end, src.height);
    const int dst_row_lo = std::max(dst.row_begin, 0);
    const int dst_row_hi = std::min(dst.row_end, dst.height);
    if (src_row_lo >= src_row_hi || dst_row_lo >= dst_row_hi) return plan;

    // Sums reach 255 * tx * ty: keep that below 2^63.
    if (sampling == Sampling::Area) {
        // These reduced lengths are the per-axis full totals. With their product at most 2^55, 255
        // times it plus half a total for rounding still fits a signed 64-bit sum. The 128-bit type
        // keeps the check itself from overflowing.
        const unsigned __int128 tx = sw / std::gcd(sw, dw);
        const unsigned __int128 ty = sh / std::gcd(sh, dh);
        if (tx * ty > (static_cast<unsigned __int128>(1) << 55)) {
            plan.status = PlanStatus::TooLarge;
            return plan;
        }
    }
    // Rows outside the destination's band are clipped like any other.
    plan.y = BuildAxisTaps(sampling, dy - dst_row_lo, dh, dst_row_hi - dst_row_lo, sy, sh,
                           src_row_lo, src_row_hi);
    // The taps were built with the band's first row as 0; this brings them back to the whole
    // picture's rows, which PixelView::Row is given.
    plan.y.dst_begin += dst_row_lo;
    plan.y.dst_end += dst_row_lo;
    plan.x = BuildAxisTaps(sampling, dx, dw, dst.width, sx, sw, 0, src.width);
    if (plan.x.size() > 0 && plan.y.size() > 0) plan.status = PlanStatus::Ready;
    return plan;
}

namespace {

// Horizontal sums of source rows, B, G, R per destination pixel. Two rows
// are kept: consecutive destination rows share at most their boundary rows
// when shrinking, and the same one or two rows when enlarging.
class HorizontalSums {
public:
    // Keeps a reference to the plan, which must outlive this object. decoded_ stays empty for
    // 24-bit sources, and Fill reads that as the sign to use the row directly.
    HorizontalSums(const StretchPlan& plan)
        : plan_(plan), decoder_(*plan.src.format) {
        const std::size_t n = std::size_t(plan.x.size()) * 3;
        for (Slot& slot : slots_) slot.sums.resize(n);
        if (plan.src.format->bits != 24)
            decoded_.resize(std::size_t(plan.x.src_end - plan.x.src_begin) * 3);
    }

    // The returned sums hold only until their slot is refilled, so finish with them before asking
    // for further rows.
    const std::int64_t* Row(int sy) {
        ++clock_;
        for (Slot& slot : slots_) {
            if (slot.y == sy) {
                slot.used = clock_;
                return slot.sums.data();
            }
        }
        // Replaces the slot used longer ago. Unused slots have used 0 and the clock starts at 1,
        // so they are filled first.
        Slot& slot = slots_[0].used <= slots_[1].used ? slots_[0] : slots_[1];
        slot.y = sy;
        slot.used = clock_;
        Fill(sy, slot.sums.data());
        return slot.sums.data();
    }

private:
    void Fill(int sy, std::int64_t* sums) {
        const AxisTaps& tx = plan_.x;
        const BYTE* row = plan_.src.Row(sy);
        const BYTE* bgr;
        if (decoded_.empty()) {
            bgr = row + std::int64_t{tx.src_begin} * 3;
        } else {
            decoder_.Decode(row, tx.src_begin, tx.src_end - tx.src_begin, decoded_.data());
            bgr = decoded_.data();
        }
        const int n = tx.size();
        for (int i = 0; i < n; ++i) {
            // A pixel's source pixels are consecutive, so one start offset is enough and p just
            // steps along. Offsets count from src_begin, where bgr points in both cases.
            const BYTE* p = bgr + std::int64_t(tx.first[i] - tx.src_begin) * 3;
            std::int64_t b = 0, g = 0, r = 0;
            for (std::int32_t k = tx.start[i]; k < tx.start[i + 1]; ++k, p += 3) {
                const std::int64_t w = tx.weight[k];
                b += p[0] * w;
                g += p[1] * w;
                r += p[2] * w;
            }
            sums[3 * i] = b;
            sums[3 * i + 1] = g;
            sums[3 * i + 2] = r;
        }
    }

    struct Slot {
        // Matches no real row, as the plan clips source rows to 0 and above.
        int y = INT_MIN;
        std::uint64_t used = 0;
        std::vector<std::int64_t> sums;
    };
    const StretchPlan& plan_;
    RowDecoder decoder_;
    std::vector<BYTE> decoded_;
    Slot slots_[2];
    std::uint64_t clock_ = 0;
};

}  // namespace

// row_begin and row_end index plan.y, not the destination's rows. All working buffers are local,
// so separate ranges can run at the same time.
void StretchRows(const StretchPlan& plan, int row_begin, int row_end) {
    const AxisTaps& tx = plan.x;
    const AxisTaps& ty = plan.y;
    const int n = tx.size();
    HorizontalSums horizontal(plan);
    RowEncoder encoder(*plan.dst.format);
    std::vector<std::int64_t> acc(std::size_t(n) * 3);
    std::vector<BYTE> out(std::size_t(n) * 3);

    // Pixels wholly inside the source share one total and one divider; the
    // clipped ones, at most one run at each end, divide plainly.
    int full_begin = 0;
    while (full_begin < n && tx.total[full_begin] != tx.full_total) ++full_begin;
    int full_end = full_begin;
    while (full_end < n && tx.total[full_end] == tx.full_total) ++full_end;
    const std::uint64_t full_total = std::uint64_t(tx.full_total * ty.full_total);
    const bool fast_full = full_total <= core::WideDivider::kMaxDivisor;
    // The divisor 1 only keeps the construction valid; the divider is not used unless fast_full
    // holds.
    const core::WideDivider full_divider(fast_full ? full_total : 1);

    for (int j = row_begin; j < row_end; ++j) {
        const std::int32_t k0 = ty.start[j];
        const std::int32_t k1 = ty.start[j + 1];
        {
            // The first source row overwrites acc, so nothing needs clearing between destination
            // rows.
            const std::int64_t* sums = horizontal.Row(ty.first[j]);
            const std::int64_t w = ty.weight[k0];
            for (std::size_t i = 0; i < acc.size(); ++i) acc[i] = sums[i] * w;
        }
        for (std::int32_t k = k0 + 1; k < k1; ++k) {
            const std::int64_t* sums = horizontal.Row(ty.first[j] + (k - k0));
            const std::int64_t w = ty.weight[k];
            for (std::size_t i = 0; i < acc.size(); ++i) acc[i] += sums[i] * w;
        }

        const std::int64_t row_total = ty.total[j];
        auto divide_plain = [&](int i) {
            // Adding half the total rounds to nearest, halves upward: a sum of 15 over a total of
            // 6 gives (15 + 3) / 6 = 3.
            const std::int64_t total = tx.total[i] * row_total;
            for (int c = 0; c < 3; ++c)
                out[3 * i + c] = static_cast<BYTE>((acc[3 * i + c] + total / 2) / total);
        };
        // The shared divider fits only rows whose vertical total is also full; rows clipped at the
        // top or bottom have another divisor.
        if (fast_full && row_total == ty.full_total) {
            const std::uint64_t half = full_total / 2;
            for (int i = 0; i < full_begin; ++i) divide_plain(i);
            for (int i = 3 * full_begin; i < 3 * full_end; ++i)
                out[i] = static_cast<BYTE>(full_divider(std::uint64_t(acc[i]) + half));
            for (int i = full_end; i < n; ++i) divide_plain(i);
        } else {
            for (int i = 0; i < n; ++i) divide_plain(i);
        }
        encoder.Encode(out.data(), n, plan.dst.Row(ty.dst_begin + j), tx.dst_begin);
    }
}

// Null means the plain code: for Plain itself, and for every path on processors other than x86-64.
const HalftoneKernels* KernelsOf(KernelPath path) {
#if defined(__x86_64__)
    if (path == KernelPath::Sse2) return &Sse2Kernels();
    if (path == KernelPath::Avx2) return &Avx2Kernels();
#endif
    (void)path;
    return nullptr;
}

bool KernelPathAvailable(KernelPath path) {
    const core::CpuFeatures& cpu = core::ProcessorFeatures();
    switch (path) {
        case KernelPath::Plain: return true;
        case KernelPath::Sse2: return KernelsOf(path) != nullptr && cpu.sse2;
        case KernelPath::Avx2: return KernelsOf(path) != nullptr && cpu.avx2;
    }
    return false;
}

namespace {

// The fastest available path is the default, and the environment's name is applied after it. An
// unknown name, or a path this machine lacks, leaves the default standing.
KernelPath PathFromEnvironment() {
    const char* name = std::getenv("VS_HALFTONE");
    const std::string_view wanted = name != nullptr ? name : "";
    KernelPath path = KernelPath::Plain;
    if (!core::PlainCodeForced()) {
        for (KernelPath fastest : {KernelPath::Avx2, KernelPath::Sse2})
            if (path == KernelPath::Plain && KernelPathAvailable(fastest)) path = fastest;
    }
    if (wanted == "plain") path = KernelPath::Plain;
    if (wanted == "sse2" && KernelPathAvailable(KernelPath::Sse2)) path = KernelPath::Sse2;
    if (wanted == "avx2" && KernelPathAvailable(KernelPath::Avx2)) path = KernelPath::Avx2;
    return path;
}

// The environment is read once, on first use; later changes go through SetKernelPath.
std::atomic<KernelPath>& ChosenPath() {
    static std::atomic<KernelPath> path{PathFromEnvironment()};
    return path;
}

}  // namespace

KernelPath CurrentKernelPath() { return ChosenPath().load(std::memory_order_relaxed); }

bool SetKernelPath(KernelPath path) {
    if (!KernelPathAvailable(path)) return false;
    ChosenPath().store(path, std::memory_order_relaxed);
    return true;
}

void StretchAll(const StretchPlan& plan) {
    if (plan.status != PlanStatus::Ready) return;
    // Read once, so all bands of this picture use the same kernel even if SetKernelPath runs
    // meanwhile.
    const KernelPath path = CurrentKernelPath();
    if (path != KernelPath::Plain && IsOwnSizeCopy(plan)) {
        CopyAtOwnSize(plan);
        return;
    }
    const HalftoneKernels* kernels = KernelsOf(path);
    // An empty result, from either missing kernels or a plan PlanFast declines, sends every band
    // to StretchRows.
    const std::optional<FastPlan> fast = kernels == nullptr ? std::nullopt : PlanFast(plan);
    auto fill = [&](int row_begin, int row_end) {
        if (fast) {
            FastStretchRows(plan, *fast, *kernels, row_begin, row_end);
        } else {
            StretchRows(plan, row_begin, row_end);
        }
    };
    // Small pictures are not worth the hand-over to other threads. A row's
    // work is its destination pixels or the source pixels it reads,
    // whichever is more (a strong shrink reads many rows for each).
    constexpr std::int64_t kPixelsPerBand = 1 << 16;
    const int rows = plan.y.size();
    const std::int64_t rows_read = plan.y.src_end - plan.y.src_begin;
    // For 1000 source pixels across and 10 rows read per destination row, the work is 10000 even
    // if only 100 pixels are written, which gives bands of 65536 / 10000 = 6 rows. A Ready plan
    // has at least one row, so the division by rows holds.
    const std::int64_t row_work =
        std::max<std::int64_t>(plan.x.size(), std::int64_t{plan.x.src_end - plan.x.src_begin} *
                                                  std::max<std::int64_t>(1, rows_read / rows));
    // A row heavier than a whole band would give 0 here; the minimum of 1 keeps the grain size
    // valid.
    const int rows_per_band =
        static_cast<int>(std::max<std::int64_t>(1, kPixelsPerBand / row_work));
    if (rows <= rows_per_band) {
        fill(0, rows);
        return;
    }
    // Each band writes only its own destination rows. The call returns after all bands are done,
    // so fill may capture locals by reference.
    tbb::parallel_for(tbb::blocked_range<int>(0, rows, rows_per_band),
                      [&fill](const tbb::blocked_range<int>& band) {
                          fill(band.begin(), band.end());
                      });
}

}  // namespace platform::gdi
