// The row kernels of the three pixel-walking methods, one per kernel set.
// Each has the signature of the method's plain band function and gives its
// bytes; the method picks one through a function pointer when it is built.
// The baseline kernels are portable C++ (*_rows.cpp); the AVX2 kernels are
// functions marked VS_TARGET_AVX2 in files of their own (*_avx2.cpp, built
// on x86-64 only), and share only plain inline helpers with the baseline.
#pragma once

#include <cstdint>

#include "scale/resample_kernels.h"

namespace scale {

void NearestRowsBaseline(const NearestMethod& method, std::int32_t y0, std::int32_t y1);
void BilinearRowsBaseline(const BilinearMethod& method, std::int32_t y0, std::int32_t y1);
void CubicRowsBaseline(const CubicMethod& method, std::int32_t y0, std::int32_t y1);
#if defined(__x86_64__)
void NearestRowsAvx2(const NearestMethod& method, std::int32_t y0, std::int32_t y1);
void BilinearRowsAvx2(const BilinearMethod& method, std::int32_t y0, std::int32_t y1);
void CubicRowsAvx2(const CubicMethod& method, std::int32_t y0, std::int32_t y1);
#else
// No AVX2 set here: RunnableKernelSet never gives it, and these names only
// fill the AVX2 slot of PickBand.
inline constexpr auto* NearestRowsAvx2 = &NearestRowsBaseline;
inline constexpr auto* BilinearRowsAvx2 = &BilinearRowsBaseline;
inline constexpr auto* CubicRowsAvx2 = &CubicRowsBaseline;
#endif

// The kernel of `set` for a method, or its plain band function. `set` is
// one that RunnableKernelSet gave, so the processor runs it.
template <class Band>
Band PickBand(KernelSet set, Band plain, Band baseline, Band avx2) {
    switch (set) {
        case KernelSet::Baseline: return baseline;
        case KernelSet::Avx2: return avx2;
        case KernelSet::Plain: break;
    }
    return plain;
}

}  // namespace scale
