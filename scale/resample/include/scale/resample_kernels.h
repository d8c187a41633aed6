// The pieces behind ScaleDIB, for the engine itself, its tests and its
// benchmarks. Each pixel-walking method is built in two phases: its
// constructor builds the per-call tables from a ScaleFrame (a view of the
// source and one of the destination), then FillRows fills any band of
// destination rows over those views from the read-only tables. Cursors and
// caches are local to one FillRows call, so a run of rows computed on its
// own gives the same bytes as one pass over all rows, and bands may run on
// several threads at once: ScaleDIB runs them through core::ForEachBand, as
// one pass over all rows where oneTBB allows one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/bitmap.h"
#include "core/exact_division.h"
#include "core/uninit_vector.h"
#include "scale/surface.h"

namespace scale {

// The two pictures of one call: 24-bit views, rows in memory order (row 0
// is the bottom line of the picture), each row followed by its padding up
// to a positive stride, the last row's included, as bitmaps are kept. The
// kernels read the padding of a row (a 4-byte move of a 3-byte pixel) only
// where this holds it there.
struct ScaleFrame {
    core::ConstView Src;
    core::View Dst;

    // Indices of the last column and row, which every position formula uses.
    std::int32_t SrcMaxX() const { return Src.width - 1; }
    std::int32_t SrcMaxY() const { return Src.height - 1; }
    std::int32_t DstMaxX() const { return Dst.width - 1; }
    std::int32_t DstMaxY() const { return Dst.height - 1; }
    // Where the source's bytes end: after the last row's padding.
    const std::uint8_t* SrcEnd() const { return Src.bits + Src.stride * Src.height; }
    // Bytes after the last pixel of a destination row.
    std::int64_t DstPad() const { return Dst.stride - Dst.PixelBytes(); }
};

// The frame of two 24-bit surfaces holding bitmaps.
ScaleFrame MakeScaleFrame(const ClsDIB& Src, ClsDIB& Dst);
// Zeroes the padding after the pixels of destination rows [y0, y1), which
// the methods leave to their caller.
void ClearPadding(const ScaleFrame& frame, std::int32_t y0, std::int32_t y1);

// Which code fills the rows. Plain is the reference: the methods written
// step by step, cursors and caches as designed. The others build rows from
// per-call tables and per-row buffers and give the same bytes; Baseline is
// that code in portable C++, for any processor, Avx2 its twin of AVX2
// functions (x86-64 only) with inner loops of its own.
enum class KernelSet { Plain, Baseline, Avx2 };

// The kernel sets this processor can run, Plain first.
std::vector<KernelSet> AvailableKernelSets();
// The set a method uses unless told otherwise: the fastest available, or
// Plain while it is forced (here or by VS_SIMD=plain).
KernelSet DefaultKernelSet();
// The set a method asked for `set` builds: the same where the processor
// runs it, Baseline in place of a set it lacks.
KernelSet RunnableKernelSet(KernelSet set);
void ForcePlainKernels(bool plain);
const char* KernelSetName(KernelSet set);

// Method 0.
class NearestMethod {
public:
    explicit NearestMethod(const ScaleFrame& frame, KernelSet kernels = DefaultKernelSet());
    // Fills destination rows [y0, y1), 0 <= y0 <= y1 <= DstMaxY + 1.
    void FillRows(std::int32_t y0, std::int32_t y1) const { band_(*this, y0, y1); }
    void FillRowsPlain(std::int32_t y0, std::int32_t y1) const;
    KernelSet Kernels() const { return kernels_; }

    const ScaleFrame& Frame() const { return frame_; }
    const std::vector<std::int32_t>& ColMap() const { return ColMap_; }

    // The AVX2 kernel's byte shuffles: a destination row in blocks of 32
    // bytes (the last block ends with the row and may overlap the one
    // before), each half of a block the bytes of one 16-byte window of the
    // source row. Usable where every half's bytes lie within 16 source
    // bytes, which holds wherever the row is not narrowed, and a row is 32
    // bytes or more.
    struct ShuffleTables {
        std::vector<std::int32_t> WindowStart;  // two per block: its halves
        std::vector<std::uint8_t> Mask;         // 32 per block
        std::int64_t ReadEnd = 0;  // bytes of a source row the windows reach
        bool Usable = false;
    };
    const ShuffleTables& Shuffles() const { return shuffles_; }

private:
    using Band = void (*)(const NearestMethod&, std::int32_t, std::int32_t);
    void BuildShuffleTables();

    ScaleFrame frame_;
    std::vector<std::int32_t> ColMap_;  // source column of each destination column
    ShuffleTables shuffles_;
    KernelSet kernels_;
    Band band_;
};

class WeightMultipliers;  // bilinear_rows.h

// Method 2.
class BilinearMethod {
public:
    // Decides the kernels and sizes the tables; the column tables are
    // filled by Prepare, at the latest by the first band.
    explicit BilinearMethod(const ScaleFrame& frame, KernelSet kernels = DefaultKernelSet());
    ~BilinearMethod();
    void FillRows(std::int32_t y0, std::int32_t y1) const {
        Prepare();
        band_(*this, y0, y1);
    }
    void FillRowsPlain(std::int32_t y0, std::int32_t y1) const;
    // Fills the column tables unless that is done, in chunks shared with
    // every other thread that calls it meanwhile: the bands of a call all
    // do, so the cores that wake for them build the tables together
    // instead of waiting for one thread to build them alone.
    void Prepare() const;
    // The set in use: Plain also where the tables below cannot be exact
    // (a side of more than 65536 destination pixels).
    KernelSet Kernels() const { return kernels_; }

    // The tables of the row-buffer kernels. Every destination pixel k,
    // the first and the last included, is the weighted pair
    // (left * (DstMaxX - r) + right * r) / DstMaxX of two vertically
    // interpolated source pixels; the first takes column 0 with r = 0, the
    // last the right-hand column of the last pair with r = 0.
    //
    // Only the tables that the chosen kernel reads are filled: with
    // Shuffled, the shuffles alone, not Left, Right and their weights.
    struct RowTables {
        core::UninitVector<std::int32_t> Left;   // byte offset in a row of the left pixel
        core::UninitVector<std::int32_t> Right;  // and of the right one
        // The two weights of every destination byte (3 per pixel).
        core::UninitVector<std::uint16_t> LeftWeight;
        core::UninitVector<std::uint16_t> RightWeight;
        core::ExactDivider DivX;  // by DstMaxX, numerators up to 255 * DstMaxX
        core::ExactDivider DivY;  // by DstMaxY, numerators up to 255 * DstMaxY
        // Interpolate the needed source pixels of each destination pixel
        // down the rows, instead of the whole source row: the source is
        // more than twice as wide as the destination.
        bool GatherFirst = false;

        // Pairs by byte shuffles (AVX2 only): each destination row is
        // taken 32 bytes at a time as four vectors of eight 16-bit
        // (left, right) pairs. Vector e of block b covers bytes 4e .. 4e + 3
        // of the block in its low half and 16 + 4e .. 16 + 4e + 3 in its high
        // half; each half shuffles a 16-byte window of the vertically
        // interpolated row that starts at its WindowStart. Bytes past the
        // row have zero pairs and weights.
        bool Shuffled = false;
        core::UninitVector<std::int32_t> WindowStart;  // 2 per vector, low half first
        core::UninitVector<std::uint8_t> PairMask;     // 32 per vector
        core::UninitVector<std::int16_t> PairWeight;   // 16 per vector: left, right
        core::ExactDivider HighDivX;  // DivX with a shift of 32 or more, when Shuffled
        // Across by multipliers (AVX2, Shuffled, where every column's weight
        // has one; bilinear_rows.h): the same windows, shuffled into
        // (base, other) byte pairs, each byte base + floor((other - base) * m
        // / 2^16). Vectors 0 and 1 of a block fill the low and the high eight
        // pairs of one register, 2 and 3 of another; the multipliers follow
        // that register order, 32 a block.
        bool AcrossByMultiplier = false;
        core::UninitVector<std::uint8_t> BaseOtherMask;      // 32 per vector
        core::UninitVector<std::int16_t> AcrossMultiplier;  // 32 per block
        // Rows are weighed as 16-bit pairs (AVX2, DstMaxY below 2^15), by
        // DivY with a shift of 32 or more.
        bool RowPairsInWords = false;
        core::ExactDivider HighDivY;
        // The 16-bit multipliers of the row weights (AVX2, DstMaxY up to
        // 2^15 - 1), shared with other calls of the same divisor.
        std::shared_ptr<const WeightMultipliers> RowMultipliers;
        // The same divisions as one float multiply each (AVX2), where the
        // reciprocal is exact for every numerator (DstMaxX, DstMaxY below
        // about 29000).
        std::optional<core::ReciprocalDivider> RecipX;
        std::optional<core::ReciprocalDivider> RecipY;
        // Gathering (AVX2, GatherFirst with both reciprocals and 16-bit
        // weights): each destination pixel's two source pixels are read
        // as one 8-byte window from each row and weighed down and across
        // in registers. The left weight of every pixel, with the right one
        // in the high half.
        bool PairsGathered = false;
        core::UninitVector<std::uint32_t> PixelWeights;
        // Across by multipliers when gathering, where every column's weight
        // has one: per step of four pixels, the shuffle that puts each
        // pixel's base byte first in its pairs, and each pixel's (-m, m) as
        // two 16-bit halves. Only the steps whose 8-byte stores stay within
        // the row; none where some weight has no multiplier.
        struct GatheredMultiplierStep {
            alignas(32) std::uint8_t order[32];
            std::uint32_t weights[4];
        };
        core::UninitVector<GatheredMultiplierStep> GatheredMultiplierSteps;
    };
    const ScaleFrame& Frame() const { return frame_; }
    // Prepared first.
    const RowTables& Tables() const {
        Prepare();
        return tables_;
    }

private:
    using Band = void (*)(const BilinearMethod&, std::int32_t, std::int32_t);
    struct Pending;     // the shared filling's work and its own tables
    struct ColumnPair;  // one destination pixel's source pixels and weights
    bool SizeRowTables();
    void SizeShuffleTables();
    // Destination pixels [first, second) of a chunk of the shared filling.
    std::pair<std::size_t, std::size_t> ChunkColumns(std::size_t chunk) const;
    void PairsOf(std::size_t k0, std::size_t k1, ColumnPair* pairs) const;
    void FillChunk(std::size_t chunk) const;
    void WriteColumnTables(std::size_t k0, std::size_t k1, const ColumnPair* pairs) const;
    void FillShuffleGroups(std::size_t k0, std::size_t k1, const ColumnPair* pairs) const;
    void FillGatheredMultiplierSteps(std::size_t k0, std::size_t k1,
                                     const ColumnPair* pairs) const;
    void EndTables() const;
    void PreparePlain() const;  // ColQ_ and ColR_

    ScaleFrame frame_;
    // For destination columns 0 .. DstMaxX - 1: the source column at or
    // before the exact position, and the weight of its right-hand
    // neighbour in units of 1 / DstMaxX. Filled by Prepare, as are the
    // tables' columns.
    mutable core::UninitVector<std::int32_t> ColQ_;
    mutable core::UninitVector<std::int32_t> ColR_;
    mutable RowTables tables_;
    std::unique_ptr<Pending> pending_;
    KernelSet kernels_;
    Band band_;
};

// Method 3.
class CubicMethod {
public:
    explicit CubicMethod(const ScaleFrame& frame, KernelSet kernels = DefaultKernelSet());
    void FillRows(std::int32_t y0, std::int32_t y1) const { band_(*this, y0, y1); }
    void FillRowsPlain(std::int32_t y0, std::int32_t y1) const;
    KernelSet Kernels() const { return kernels_; }

    // The two branches of the kernel with parameter -1, in the evaluation
    // order whose last bit the results depend on.
    static double Outer(double x);  // 1 <= x <= 2
    static double Inner(double x);  // 0 <= x <= 1

    // The sample at or before an axis position and the four weights of
    // samples s - 1 .. s + 2, as stored in single precision.
    struct Taps {
        std::int32_t s;
        float w[4];
    };
    // Destination row i.
    Taps RowTaps(std::int32_t i) const;

    struct ColumnTaps {
        std::int32_t ColX;      // integer part of the source position
        std::ptrdiff_t ColByte; // 3 * ColX: where column ColX starts in a row
        // Byte offsets, from column ColX, of the four clamped columns
        // ColX - 1 .. ColX + 2 (-3 or 0, 0, 3 or 0, 6, 3 or 0).
        std::int32_t Offset[4];
        float ColW[4];          // their weights
    };
    const ScaleFrame& Frame() const { return frame_; }
    const std::vector<ColumnTaps>& Columns() const { return Cols_; }
    // The column weights again, widened to double, four per column.
    const std::vector<double>& ColumnWeights() const { return ColWeights_; }

    // The bytes of a source row whose column sums some destination pixel
    // reads, as runs [from, to): when shrinking, the columns between
    // neighbourhoods are skipped; otherwise the run is the whole row.
    struct ByteRun {
        std::size_t from, to;
    };
    const std::vector<ByteRun>& BytesRead() const { return BytesRead_; }

private:
    using Band = void (*)(const CubicMethod&, std::int32_t, std::int32_t);
    void FindBytesRead();

    ScaleFrame frame_;
    std::vector<ColumnTaps> Cols_;
    std::vector<double> ColWeights_;
    std::vector<ByteRun> BytesRead_;
    KernelSet kernels_;
    Band band_;
};

// Method 1: the platform's halftone stretch of the whole source onto the
// whole destination.
void HalftoneStretch(const ClsDIB& Src, ClsDIB& Dst);

}  // namespace scale
