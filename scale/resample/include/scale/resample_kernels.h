// The pieces behind ScaleDIB, for the engine itself, its tests and its
// benchmarks. Each pixel-walking method is built in two phases: its
// constructor builds the per-call tables from a ScaleFrame, then FillRows
// fills any band of destination rows from those read-only tables. Cursors
// and caches are local to one FillRows call, so a run of rows computed on
// its own gives the same bytes as one pass over all rows, and bands may run
// on several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scale/surface.h"

namespace scale {

// The per-call quantities that every method reads. Indices are memory
// indices (row 0 is the bottom line of the picture).
struct ScaleFrame {
    std::int32_t SrcMaxX = 0;  // index of the last source column
    std::int32_t SrcMaxY = 0;  // index of the last source row
    std::int32_t DstMaxX = 0;
    std::int32_t DstMaxY = 0;
    const std::uint8_t* SrcData = nullptr;
    std::uint8_t* DstData = nullptr;
    std::int32_t SrcWidthBytes = 0;
    std::int32_t DstWidthBytes = 0;
    std::int32_t SrcPad = 0;  // bytes after the last pixel of a source row
    std::int32_t DstPad = 0;
};

// The frame of two 24-bit surfaces holding bitmaps.
ScaleFrame MakeScaleFrame(const ClsDIB& Src, ClsDIB& Dst);

// Method 0.
class NearestMethod {
public:
    explicit NearestMethod(const ScaleFrame& frame);
    // Fills destination rows [y0, y1), 0 <= y0 <= y1 <= DstMaxY + 1.
    void FillRows(std::int32_t y0, std::int32_t y1) const;

private:
    ScaleFrame frame_;
    std::vector<std::int32_t> ColMap_;  // source column of each destination column
};

// Method 2.
class BilinearMethod {
public:
    explicit BilinearMethod(const ScaleFrame& frame);
    void FillRows(std::int32_t y0, std::int32_t y1) const;

private:
    ScaleFrame frame_;
    // For destination columns 0 .. DstMaxX - 1: the source column at or
    // before the exact position, and the weight of its right-hand
    // neighbour in units of 1 / DstMaxX.
    std::vector<std::int32_t> ColQ_;
    std::vector<std::int32_t> ColR_;
};

// Method 3.
class CubicMethod {
public:
    explicit CubicMethod(const ScaleFrame& frame);
    void FillRows(std::int32_t y0, std::int32_t y1) const;

    // The two branches of the kernel with parameter -1, in the evaluation
    // order whose last bit the results depend on.
    static double Outer(double x);  // 1 <= x <= 2
    static double Inner(double x);  // 0 <= x <= 1

private:
    struct ColumnTaps {
        std::int32_t ColX;      // integer part of the source position
        std::ptrdiff_t ColByte; // 3 * ColX: where column ColX starts in a row
        // Byte offsets, from column ColX, of the four clamped columns
        // ColX - 1 .. ColX + 2 (-3 or 0, 0, 3 or 0, 6, 3 or 0).
        std::int32_t Offset[4];
        float ColW[4];          // their weights
    };
    ScaleFrame frame_;
    std::vector<ColumnTaps> Cols_;
};

// Method 1: the platform's halftone stretch of the whole source onto the
// whole destination.
void HalftoneStretch(const ClsDIB& Src, ClsDIB& Dst);

// Rounds to the nearest integer, halves to the even one, for |v| < 2^51.
double RoundHalfEven(double v);

// Bands: ScaleDIB runs the pixel-walking methods in bands of rows on the
// oneTBB pool. Forcing one thread makes it one pass over all rows.
void ForceSingleThread(bool single);
bool SingleThreadForced();

}  // namespace scale
