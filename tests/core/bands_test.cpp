// The band loop: every row once, whatever the split and the threads, and
// bands of at most the asked size where that is asked.
#include <gtest/gtest.h>

#include <atomic>
#include <utility>
#include <vector>

#include <tbb/global_control.h>

#include "core/bands.h"

namespace {

// How often each row of [0, rows) was filled, and the largest band.
struct Coverage {
    std::vector<int> count;
    std::int64_t largest = 0;
};

// Runs the loop with a fill that counts its rows and tracks the longest band handed to it. Bands
// may run on several threads at once, so both records are atomic until the loop has returned.
Coverage RunBands(std::int64_t begin, std::int64_t end, std::int64_t rows_per_band,
             core::Split split) {
    // Sized by end, not by end - begin, because fill gets absolute row numbers. Rows below begin
    // have a counter too, which must stay 0: for [3, 997) that covers rows 0 to 2.
    std::vector<std::atomic<int>> counts(std::size_t(end > 0 ? end : 0));
    std::atomic<std::int64_t> largest{0};
    auto fill = [&](std::int64_t b, std::int64_t e) {
        for (std::int64_t y = b; y < e; ++y) counts[std::size_t(y)].fetch_add(1);
        std::int64_t seen = largest.load();
        // Raises the shared maximum without a lock. A failed exchange reloads seen, so the loop
        // ends once this band is stored or another thread has stored one at least as long.
        while (e - b > seen && !largest.compare_exchange_weak(seen, e - b)) {
        }
    };
    core::ForEachBand(begin, end, rows_per_band, fill, split);
    Coverage c;
    for (auto& n : counts) c.count.push_back(n.load());
    c.largest = largest.load();
    return c;
}

TEST(BandsTest, EveryRowOnceForAnySplit) {
    struct Case {
        std::int64_t begin, end, rows_per_band;
    };
    for (const core::Split split : {core::Split::Adaptive, core::Split::AtMost}) {
        for (const Case c : {Case{0, 1, 1}, Case{0, 1000, 1}, Case{0, 1000, 7}, Case{3, 997, 64},
                             Case{1, 5, 100}, Case{0, 4096, 0}}) {
            const Coverage got = RunBands(c.begin, c.end, c.rows_per_band, split);
            for (std::int64_t y = 0; y < c.end; ++y) {
                ASSERT_EQ(got.count[std::size_t(y)], y >= c.begin ? 1 : 0)
                    << "row " << y << " of [" << c.begin << ", " << c.end << ") in bands of "
                    << c.rows_per_band;
            }
            // Adaptive bands have no size limit to check. An asked size of 0 counts as 1 here, so
            // that case must come in single rows.
            if (split == core::Split::AtMost) {
                EXPECT_LE(got.largest, std::max<std::int64_t>(1, c.rows_per_band));
            }
        }
    }
}

// One affinity kept over loops of other lengths and splits, as a caller
// keeps it over calls with other sizes: still every row once.
TEST(BandsTest, EveryRowOnceWithAKeptAffinity) {
    core::BandAffinity affinity;
    for (const auto [end, rows_per_band] :
         {std::pair{1000, 7}, std::pair{1000, 7}, std::pair{33, 1}, std::pair{5000, 64},
          std::pair{1, 1}, std::pair{1000, 7}}) {
        std::vector<std::atomic<int>> counts(static_cast<std::size_t>(end));
        auto fill = [&](std::int64_t b, std::int64_t e) {
            for (std::int64_t y = b; y < e; ++y) counts[std::size_t(y)].fetch_add(1);
        };
        core::ForEachBand(0, end, rows_per_band, fill, affinity);
        for (std::int64_t y = 0; y < end; ++y) {
            ASSERT_EQ(counts[std::size_t(y)].load(), 1)
                << "row " << y << " of " << end << " in bands of " << rows_per_band;
        }
    }
}

TEST(BandsTest, OneThreadMeansOneBand) {
    // The limit holds as long as this object lives, so both checks below must stay in its scope.
    const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    EXPECT_EQ(core::ThreadsAllowed(), 1);
    // One thread overrides even AtMost: 3 rows were asked for, yet the whole range comes as one
    // band.
    EXPECT_EQ(RunBands(0, 1000, 3, core::Split::AtMost).largest, 1000);
}

TEST(BandsTest, RowsPerBandHoldsTheWork) {
    // 16384 / 1000 rounds down to 16 rows; 16384 / 20000 would be 0 and is raised to 1; a row cost
    // of 0 must not divide and acts as 1.
    EXPECT_EQ(core::RowsPerBand(1000, 16384), 16);
    EXPECT_EQ(core::RowsPerBand(20000, 16384), 1);
    EXPECT_EQ(core::RowsPerBand(0, 16384), 16384);
}

TEST(BandsTest, SlicesCoverEveryByteOnce) {
    // Nothing, a single byte, both sides of the four-slice mark, and a length that leaves 17 bytes
    // over after whole slices.
    for (const std::size_t bytes :
         {std::size_t{0}, std::size_t{1}, 4 * core::kBytesPerSlice - 1,
          4 * core::kBytesPerSlice, 10 * core::kBytesPerSlice + 17}) {
        std::vector<std::atomic<unsigned char>> seen(bytes);
        auto fill = [&](std::int64_t b, std::int64_t e) {
            for (std::int64_t i = b; i < e; ++i) seen[std::size_t(i)].fetch_add(1);
        };
        core::ForEachSlice(bytes, fill);
        for (std::size_t i = 0; i < bytes; ++i) ASSERT_EQ(seen[i].load(), 1) << i << " of " << bytes;
    }
}

}  // namespace
