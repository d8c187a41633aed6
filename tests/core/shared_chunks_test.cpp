// Shared set-up work: every chunk once, the finish once and after all of
// them, and no thread back before the finish, however many threads share.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/shared_chunks.h"

namespace {

// Lets a number of threads share one set of chunks and records what happened in atomic counters.
// Threads call ShareOnce with the same work and the same Record; the chunk function counts runs,
// the finish looks at those counts, and the check after Share looks for the finish. The tests read
// the counters once the sharing is over.
struct Record {
    explicit Record(std::size_t chunks) : runs(chunks) {}
    std::vector<std::atomic<int>> runs;
    std::atomic<int> finishes{0};
    std::atomic<int> ended_before_finish{0};
    std::atomic<int> returned_early{0};
};

void ShareOnce(core::SharedChunks& work, Record& r) {
    work.Share([&](std::size_t c) { r.runs[c].fetch_add(1); },
               [&] {
                   int ended = 0;
                   // The sum equals the number of chunks only if the chunk calls were over, and
                   // visible to this thread, when the finish began.
                   for (auto& n : r.runs) ended += n.load();
                   r.ended_before_finish = ended;
                   r.finishes.fetch_add(1);
               });
    // Share must not return before the finish has run, even to a thread that got no chunk, as with
    // 32 threads on 1 chunk.
    if (r.finishes.load() != 1) r.returned_early.fetch_add(1);
}

TEST(SharedChunksTest, EachChunkOnceAndTheFinishLastForAnyThreads) {
    for (const int threads : {1, 2, 3, 8, 32}) {
        for (const std::size_t chunks : {std::size_t{1}, std::size_t{5}, std::size_t{64}}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << chunks << " chunks");
            core::SharedChunks work(chunks);
            Record r(chunks);
            std::vector<std::thread> pool;
            for (int t = 0; t < threads; ++t) {
                pool.emplace_back([&, t] {
                    // Late arrivals too: some come after the work is done.
                    if (t % 2 == 1) std::this_thread::sleep_for(std::chrono::microseconds(50 * t));
                    ShareOnce(work, r);
                });
            }
            // The threads hold references to work and r, so they must be joined before the
            // counters are read and the two go out of scope.
            for (auto& th : pool) th.join();
            for (std::size_t c = 0; c < chunks; ++c) EXPECT_EQ(r.runs[c].load(), 1) << "chunk " << c;
            EXPECT_EQ(r.finishes.load(), 1);
            EXPECT_EQ(r.ended_before_finish.load(), int(chunks));
            EXPECT_EQ(r.returned_early.load(), 0);
            EXPECT_TRUE(work.Done());
        }
    }
}

TEST(SharedChunksTest, NoChunksIsOneChunk) {
    core::SharedChunks work(0);
    // One counter although zero chunks were asked for: the chunk function is still called with
    // index 0.
    Record r(1);
    ShareOnce(work, r);
    EXPECT_EQ(r.runs[0].load(), 1);
    EXPECT_EQ(r.finishes.load(), 1);
}

}  // namespace
