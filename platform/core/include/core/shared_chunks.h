// Work that every band of a loop needs finished before its rows, cut into
// chunks that the threads reaching the bands share out. A call's tables
// are built this way: on one thread before the loop they would hold up
// every core while the others wake and wait.
//
// Each arriving thread claims chunks until none is left unclaimed, then
// waits for the ones other threads hold. A thread waits only on chunks
// that a running thread is working on, so the loop cannot stall, whichever
// threads take part and in whatever order; on one thread it is the plain
// loop over the chunks.
#pragma once

#include <atomic>
#include <cstddef>

namespace core {

class SharedChunks {
public:
    // At least one chunk.
    explicit SharedChunks(std::size_t chunks) : chunks_(chunks > 0 ? chunks : 1) {}
    SharedChunks(const SharedChunks&) = delete;
    SharedChunks& operator=(const SharedChunks&) = delete;

    std::size_t Chunks() const { return chunks_; }

    // Runs do_chunk(c) for the chunks this thread claims and, on the thread
    // that ends the last chunk, finish(); returns once finish has returned,
    // with everything the chunks and finish wrote visible. Neither may
    // throw: a thread waiting on them would wait for ever, so a throw ends
    // the program instead.
    template <class DoChunk, class Finish>
    void Share(DoChunk&& do_chunk, Finish&& finish) noexcept {
        if (Done()) return;
        for (std::size_t c = next_.fetch_add(1, std::memory_order_relaxed); c < chunks_;
             c = next_.fetch_add(1, std::memory_order_relaxed)) {
            do_chunk(c);
            if (ended_.fetch_add(1, std::memory_order_acq_rel) + 1 == chunks_) {
                finish();
                done_.store(true, std::memory_order_release);
                return;
            }
        }
        WaitUntilDone();
    }

    bool Done() const { return done_.load(std::memory_order_acquire); }

private:
    // Spins a little, then yields the core: on a busy machine the thread
    // holding the last chunk may have lost its own.
    void WaitUntilDone() const;

    // The counters that the claiming threads change, and apart from them,
    // on a cache line of its own, the flag that the waiting threads read.
    std::size_t chunks_;
    std::atomic<std::size_t> next_{0};   // the next chunk to claim
    std::atomic<std::size_t> ended_{0};  // chunks finished
    alignas(64) std::atomic<bool> done_{false};  // finish has run
};

}  // namespace core
