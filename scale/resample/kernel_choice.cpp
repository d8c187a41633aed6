// Which kernel set the methods use: decided once from the processor, with
// switches that force the plain reference code: ForcePlainKernels, and
// VS_SIMD=plain for every engine at once.
#include <atomic>

#include "core/cpu_features.h"
#include "scale/resample_kernels.h"

namespace scale {
namespace {

std::atomic<bool> plain_forced{false};

bool HasAvx2() { return core::ProcessorFeatures().avx2; }

}  // namespace

std::vector<KernelSet> AvailableKernelSets() {
    std::vector<KernelSet> sets = {KernelSet::Plain, KernelSet::Baseline};
    if (HasAvx2()) sets.push_back(KernelSet::Avx2);
    return sets;
}

KernelSet DefaultKernelSet() {
    if (plain_forced || core::PlainCodeForced()) return KernelSet::Plain;
    return HasAvx2() ? KernelSet::Avx2 : KernelSet::Baseline;
}

void ForcePlainKernels(bool plain) { plain_forced = plain; }

const char* KernelSetName(KernelSet set) {
    switch (set) {
        case KernelSet::Plain: return "plain";
        case KernelSet::Baseline: return "baseline";
        case KernelSet::Avx2: return "avx2";
    }
    return "?";
}

}  // namespace scale
