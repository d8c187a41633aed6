// The scaler's resampling engine: ScaleDIB resamples a 24-bit surface into a
// new surface of the target size by one of four methods.
//
//   0  nearest neighbour     "最邻近插值"
//   1  halftone stretch      "StretchBlt"
//   2  bilinear (integers)   "双线性内插值"
//   3  cubic convolution     "三次卷积法"
//
// Rows and columns are memory indices: row 0 is the first row in memory,
// the bottom line of the picture.
#pragma once

#include <cstdint>
#include <string>

#include "scale/surface.h"

namespace scale {

inline constexpr std::int32_t kModeNearest = 0;
inline constexpr std::int32_t kModeHalftone = 1;
inline constexpr std::int32_t kModeBilinear = 2;
inline constexpr std::int32_t kModeCubic = 3;

// Resamples SrcDIB into DestDIB at nWidth x nHeight.
//
// False, with DestDIB untouched, when SrcDIB is null, empty or not 24-bit,
// when nWidth or nHeight is below 2, or when Mode is not 0 to 3. False when
// the destination cannot be created (DestDIB is then as Create leaves it).
// A target of the source's own size is a byte copy of the source, for every
// Mode. DestDIB must not be SrcDIB.
//
// Memory for the per-call tables that cannot be had throws std::bad_alloc;
// nothing leaks and DestDIB holds a bitmap of undefined content.
bool ScaleDIB(std::int32_t Mode, ClsDIB& DestDIB, const ClsDIB* SrcDIB,
              std::int32_t nWidth, std::int32_t nHeight);

// Why ScaleDIB gave false: the first of its checks that failed, in the
// order it makes them.
enum class ScaleRefusal : std::uint8_t {
    None,            // not refused
    NoSource,        // SrcDIB is null
    EmptySource,     // SrcDIB holds no pixels
    SourceNot24Bit,  // SrcDIB is not 24-bit
    WidthBelow2,     // nWidth < 2
    HeightBelow2,    // nHeight < 2
    NoSuchMode,      // Mode is not 0 to 3
    SourceIsDest,    // DestDIB is SrcDIB
    CannotCreate,    // the destination could not be made at that size
};

// ScaleDIB, saying why when it gives false (None when it gives true). A name
// of its own, so that &ScaleDIB still names the one function.
bool ScaleDIBWithReason(std::int32_t Mode, ClsDIB& DestDIB, const ClsDIB* SrcDIB,
                        std::int32_t nWidth, std::int32_t nHeight, ScaleRefusal& why);

// A refusal in words for a person, with the number of the request that it
// concerns: "target width 1 is below 2", "no method 4 (0 to 3)".
std::string ScaleRefusalText(ScaleRefusal why, std::int32_t Mode, std::int32_t nWidth,
                             std::int32_t nHeight);

// The display name of a method (UTF-8); empty for any other number.
std::string ScaleModeName(std::int32_t Mode);

// The window's set-up and tear-down of the pixel cursors. The cursors are
// per-call state of each method, so these only keep the flag; both are
// idempotent.
void InitPtrs();
void FreePtrs();
bool PtrsReady();

// The zoom factor of a slider value V (-30 to 30): 2^(V/10) worked out in
// double precision and stored in single precision.
float ZoomFactorForSlider(int V);

// A side of the target size: side x factor in double precision, rounded to
// the nearest integer with halves to even, at least 1 and at most INT32_MAX.
std::int32_t ScaledSide(std::int32_t side, float factor);

}  // namespace scale
