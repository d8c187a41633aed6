// Which kernel set the methods use: from the processor's features, probed
// once by the core, with switches that force the plain reference code:
// ForcePlainKernels, and VS_SIMD=plain for every engine at once. A method
// takes its set's kernels through a function pointer when it is built, and
// never a set that the processor lacks.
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

KernelSet RunnableKernelSet(KernelSet set) {
    return set == KernelSet::Avx2 && !HasAvx2() ? KernelSet::Baseline : set;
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
