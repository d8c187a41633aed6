// Which code fills the rows: the plain reference or a fast path, chosen
// once from the processor and the environment, and changed only by
// SetKernelPath.
#include <atomic>
#include <cstdlib>
#include <string_view>

#include "core/cpu_features.h"
#include "kernels.h"

namespace area_average {

// Looks only at what the build contains, not at the processor: on x86-64 the AVX2 table comes back
// even where AVX2 is lacking, so KernelPathAvailable has to be asked first.
const Kernels* KernelsOf(KernelPath path) {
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

KernelPath PathFromEnvironment() {
    const char* name = std::getenv("VS_HALFTONE");
    // A string_view must not be built from a null pointer; an unset variable becomes the empty
    // name, which matches no path below.
    const std::string_view wanted = name != nullptr ? name : "";
    KernelPath path = KernelPath::Plain;
    if (!core::PlainCodeForced()) {
        for (KernelPath fastest : {KernelPath::Avx2, KernelPath::Sse2})
            if (path == KernelPath::Plain && KernelPathAvailable(fastest)) path = fastest;
    }
    // Applied after the default, so "sse2" wins even when plain code is forced; an unknown or
    // unavailable name leaves the default.
    if (wanted == "plain") path = KernelPath::Plain;
    if (wanted == "sse2" && KernelPathAvailable(KernelPath::Sse2)) path = KernelPath::Sse2;
    if (wanted == "avx2" && KernelPathAvailable(KernelPath::Avx2)) path = KernelPath::Avx2;
    return path;
}

// The environment is read once, at the first call from either function below; initialisation of
// the local static is thread-safe.
std::atomic<KernelPath>& ChosenPath() {
    static std::atomic<KernelPath> path{PathFromEnvironment()};
    return path;
}

}  // namespace

KernelPath CurrentKernelPath() { return ChosenPath().load(std::memory_order_relaxed); }

bool SetKernelPath(KernelPath path) {
    // Checking before the store keeps ChosenPath to paths that can run here.
    if (!KernelPathAvailable(path)) return false;
    ChosenPath().store(path, std::memory_order_relaxed);
    return true;
}

}  // namespace area_average
