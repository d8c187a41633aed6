/*
 * Answers two questions about the process, each worked out on the first call and kept in a
 * function-local static, whose initialisation is thread-safe, so later changes to the environment
 * have no effect.
 */
#include "core/cpu_features.h"

#include <cstdlib>
#include <string_view>

namespace core {
namespace {

CpuFeatures Probe() {
    CpuFeatures features;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    features.sse2 = __builtin_cpu_supports("sse2") != 0;
    features.ssse3 = __builtin_cpu_supports("ssse3") != 0;
    features.avx2 = __builtin_cpu_supports("avx2") != 0;
#endif
    return features;
}

}  // namespace

const CpuFeatures& ProcessorFeatures() {
    static const CpuFeatures features = Probe();
    return features;
}

bool PlainCodeForced() {
    static const bool forced = [] {
        const char* value = std::getenv("VS_SIMD");
        // The null test comes first because string_view cannot be built from a null pointer.
        return value != nullptr && std::string_view(value) == "plain";
    }();
    return forced;
}

}  // namespace core
