// The cursor set-up flag of the window. Each method keeps its pixel cursors
// (DstPtr, SrcPtr, RowPtr0 .. RowPtr3) as locals of the band it fills, so
// there is nothing to bind or release: the flag only records that the
// window set the engine up.
#include <atomic>

#include "scale/resample.h"

namespace scale {
namespace {
std::atomic<bool> ptrs_ready{false};
}  // namespace

void InitPtrs() { ptrs_ready = true; }
void FreePtrs() { ptrs_ready = false; }
bool PtrsReady() { return ptrs_ready; }

}  // namespace scale
