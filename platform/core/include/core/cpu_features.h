// What every engine's fast paths may use: the processor's instruction sets,
// probed once, the one switch that sends all engines to their plain
// reference code (VS_SIMD=plain in the environment), and the one way a fast
// kernel asks for its instruction set.
//
// A fast kernel is an ordinary function with the plain function's
// signature, in a file of its own, marked VS_TARGET_AVX2 (or _SSSE3): only
// the marked functions are compiled for that set, never a whole file, so no
// inline function shared with other files can come out with its
// instructions. The engine's dispatcher picks the kernel once, through a
// function pointer, and only where the processor has the set. SSE2 is part
// of every x86-64 processor and needs no mark.
#pragma once

#if defined(__x86_64__)
#define VS_TARGET_SSSE3 __attribute__((target("ssse3")))
#define VS_TARGET_AVX2 __attribute__((target("avx2")))
#endif

namespace core {

// Instruction sets that some fast path uses. All false on processors other
// than x86.
struct CpuFeatures {
    bool sse2 = false;  // every x86-64 processor has it
    bool ssse3 = false;
    bool avx2 = false;
};

// The processor's features, probed on the first call.
const CpuFeatures& ProcessorFeatures();

// True when the environment held VS_SIMD=plain at the first call (any other
// value, or none, leaves the engines their fastest code). Every engine then
// starts on its plain reference code; an engine's own switch (VS_HALFTONE,
// VS_ZOOM_PATH) or an explicit choice by a program still picks another.
bool PlainCodeForced();

}  // namespace core
