/*
 * Waits for Done by polling: 64 quick checks first, then a yield between checks so that other
 * threads can run.
 */
#include "core/shared_chunks.h"

#include <thread>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace core {

void SharedChunks::WaitUntilDone() const {
    for (int spins = 0; !Done(); ++spins) {
        if (spins < 64) {
#if defined(__x86_64__)
            _mm_pause();
#endif
        } else {
            std::this_thread::yield();
        }
    }
}

}  // namespace core
