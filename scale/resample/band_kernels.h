// The row-buffer kernels of the three pixel-walking methods, one set per
// instruction set. Each has the signature of the method's plain band
// function and gives its bytes; the method picks one when it is built.
// The bodies live in *_rows.inc, compiled once per set by *_baseline.cpp
// (plain C++, for any processor) and *_avx2.cpp (x86-64 only).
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
// No AVX2 set here: AvailableKernelSets never offers it, and a method asked
// for it anyway takes the baseline kernels.
inline constexpr auto* NearestRowsAvx2 = &NearestRowsBaseline;
inline constexpr auto* BilinearRowsAvx2 = &BilinearRowsBaseline;
inline constexpr auto* CubicRowsAvx2 = &CubicRowsBaseline;
#endif

// The kernel of `set` for a method, or its plain band function.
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
