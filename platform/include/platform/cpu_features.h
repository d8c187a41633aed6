// What every engine's fast paths may use: the processor's instruction sets,
// probed once, and the one switch that sends all engines to their plain
// reference code (VS_SIMD=plain in the environment).
#pragma once

namespace platform {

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

}  // namespace platform
