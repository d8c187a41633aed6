// The plain reference of the area average: 64-bit sums for every layout,
// rows summed horizontally once and kept while the next destination row
// reads them again.
#include <climits>
#include <cstring>
#include <vector>

#include "core/exact_division.h"
#include "rows.h"

namespace area_average {

namespace {

// Horizontal sums of source rows, B, G, R per destination pixel. Two rows
// are kept: consecutive destination rows share at most their boundary rows
// when shrinking, and the same one or two rows when enlarging.
class HorizontalSums {
public:
    // Holds a reference to the plan, which must outlive this object. The decoding buffer is needed
    // only when the source has a reader.
    explicit HorizontalSums(const StretchPlan& plan) : plan_(plan) {
        const std::size_t n = std::size_t(plan.x.size()) * 3;
        for (Slot& slot : slots_) slot.sums.resize(n);
        if (plan.src.reader != nullptr)
            decoded_.resize(std::size_t(plan.x.src_end - plan.x.src_begin) * 3);
    }

    // Returns the sums of source row sy, computing them only if neither slot has them. The pointer
    // survives one further call, since the newest slot is not the one replaced; a second call may
    // overwrite it.
    const std::int64_t* Row(int sy) {
        ++clock_;
        for (Slot& slot : slots_) {
            if (slot.y == sy) {
                slot.used = clock_;
                return slot.sums.data();
            }
        }
        // The less recently used slot gives way, and unused slots, still at 0, go first. After
        // rows 4 and 5, asking for 5 and then 6 replaces row 4.
        Slot& slot = slots_[0].used <= slots_[1].used ? slots_[0] : slots_[1];
        slot.y = sy;
        slot.used = clock_;
        Fill(sy, slot.sums.data());
        return slot.sums.data();
    }

private:
    // Both branches leave bgr pointing at source pixel src_begin, which is why the loop subtracts
    // src_begin from each first[i].
    void Fill(int sy, std::int64_t* sums) {
        const AxisTaps& tx = plan_.x;
        const std::uint8_t* row = plan_.src.Row(sy);
        const std::uint8_t* bgr;
        if (plan_.src.reader == nullptr) {
            bgr = row + std::int64_t{tx.src_begin} * 3;
        } else {
            plan_.src.reader->Read(row, tx.src_begin, tx.src_end - tx.src_begin, decoded_.data());
            bgr = decoded_.data();
        }
        const int n = tx.size();
        for (int i = 0; i < n; ++i) {
            const std::uint8_t* p = bgr + std::int64_t(tx.first[i] - tx.src_begin) * 3;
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
        // No source row has this number, so an empty slot cannot match a request.
        int y = INT_MIN;
        std::uint64_t used = 0;
        std::vector<std::int64_t> sums;
    };
    const StretchPlan& plan_;
    std::vector<std::uint8_t> decoded_;
    Slot slots_[2];
    std::uint64_t clock_ = 0;
};

}  // namespace

// The row range indexes the tables of plan.y, not bitmap rows; dst_begin is added when writing.
// The plan is only read and the buffers are local, so separate ranges share no sums.
void StretchRows(const StretchPlan& plan, int row_begin, int row_end) {
    const AxisTaps& tx = plan.x;
    const AxisTaps& ty = plan.y;
    const int n = tx.size();
    HorizontalSums horizontal(plan);
    std::vector<std::int64_t> acc(std::size_t(n) * 3);
    std::vector<std::uint8_t> out(std::size_t(n) * 3);

    // Pixels wholly inside the source share one total and one divider; the
    // clipped ones, at most one run at each end, divide plainly.
    int full_begin = 0;
    while (full_begin < n && tx.total[full_begin] != tx.full_total) ++full_begin;
    // With totals 2, 5, 5, 5, 3 and a full total of 5, the run is [1, 4). If no pixel is full,
    // both ends equal n and the run is empty.
    int full_end = full_begin;
    while (full_end < n && tx.total[full_end] == tx.full_total) ++full_end;
    // PlanStretch refuses area products above 2^55, so neither this product nor 255 times it plus
    // half overflows 64 bits.
    const std::uint64_t full_total = std::uint64_t(tx.full_total * ty.full_total);
    const bool fast_full = full_total <= core::WideDivider::kMaxDivisor;
    // The divisor 1 is a valid placeholder; the divider is not used when fast_full is false.
    const core::WideDivider full_divider(fast_full ? full_total : 1);

    for (int j = row_begin; j < row_end; ++j) {
        const std::int32_t k0 = ty.start[j];
        const std::int32_t k1 = ty.start[j + 1];
        {
            // The first tap assigns instead of adding, which clears what the previous destination
            // row left in acc. Each planned row has at least one tap.
            const std::int64_t* sums = horizontal.Row(ty.first[j]);
            const std::int64_t w = ty.weight[k0];
            for (std::size_t i = 0; i < acc.size(); ++i) acc[i] = sums[i] * w;
        }
        for (std::int32_t k = k0 + 1; k < k1; ++k) {
            const std::int64_t* sums = horizontal.Row(ty.first[j] + (k - k0));
            const std::int64_t w = ty.weight[k];
            for (std::size_t i = 0; i < acc.size(); ++i) acc[i] += sums[i] * w;
        }

        // A row clipped at the top or bottom has a smaller total, so even its full-width pixels
        // cannot use the shared divider.
        const std::int64_t row_total = ty.total[j];
        // Adding half the total rounds to nearest, halves up: a sum of 15 over a total of 6 gives
        // (15 + 3) / 6 = 3. The total is positive because planned pixels keep at least one tap.
        auto divide_plain = [&](int i) {
            const std::int64_t total = tx.total[i] * row_total;
            for (int c = 0; c < 3; ++c)
                out[3 * i + c] = static_cast<std::uint8_t>((acc[3 * i + c] + total / 2) / total);
        };
        if (fast_full && row_total == ty.full_total) {
            const std::uint64_t half = full_total / 2;
            for (int i = 0; i < full_begin; ++i) divide_plain(i);
            // This loop counts channels, not pixels, hence the factor 3 on both bounds.
            for (int i = 3 * full_begin; i < 3 * full_end; ++i)
                out[i] = static_cast<std::uint8_t>(full_divider(std::uint64_t(acc[i]) + half));
            for (int i = full_end; i < n; ++i) divide_plain(i);
        } else {
            for (int i = 0; i < n; ++i) divide_plain(i);
        }
        std::uint8_t* row = plan.dst.Row(ty.dst_begin + j);
        // The finished row is in B, G, R order, so without a writer it is copied as it stands.
        if (plan.dst.writer != nullptr) {
            plan.dst.writer->Write(out.data(), n, row, tx.dst_begin);
        } else {
            std::memcpy(row + std::int64_t{tx.dst_begin} * 3, out.data(), std::size_t(n) * 3);
        }
    }
}

}  // namespace area_average
