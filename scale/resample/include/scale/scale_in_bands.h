// ScaleDIB cut into bands of destination rows, for a caller that gets the
// source's rows a few at a time (a picture still being decoded): each band
// says which source rows it reads, and fills its rows, padding included,
// once those rows hold their final bytes. The bands together give the
// bytes ScaleDIB gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/bitmap.h"
#include "scale/resample.h"
#include "scale/surface.h"

namespace scale {

// Rows [begin, end) in memory order (row 0 is the bottom line).
struct RowSpan {
    std::int32_t begin = 0;
    std::int32_t end = 0;
    bool operator==(const RowSpan&) const = default;
};

class ScaleInBands {
public:
    ScaleInBands();
    ~ScaleInBands();
    ScaleInBands(const ScaleInBands&) = delete;
    ScaleInBands& operator=(const ScaleInBands&) = delete;

    // Whether Start takes this method: nearest, bilinear and cubic, whose
    // destination rows each read a few source rows. The halftone stretch
    // draws the whole source at once and goes through ScaleDIB.
    static bool CutsIntoBands(std::int32_t Mode);

    // ScaleDIB's checks, in its order, for a 24-bit source whose pixels are
    // `Src` (read only by FillBand), then the destination made as ScaleDIB
    // makes it. A Mode that CutsIntoBands refuses is refused as NoSuchMode.
    // The bands hold about `band_bytes` of destination rows each, at least
    // one row. Tables that cannot be had throw std::bad_alloc, with DestDIB
    // left black as ScaleDIB leaves it.
    // By default enough for a band's write to be worth a call, and little
    // enough that the first bands can go out soon after the first rows.
    static constexpr std::int64_t kBandBytes = std::int64_t{1} << 20;
    bool Start(std::int32_t Mode, ClsDIB& DestDIB, const core::ConstView& Src,
               std::int32_t nWidth, std::int32_t nHeight, ScaleRefusal& why,
               std::int64_t band_bytes = kBandBytes);

    // After Start: the bands, at least one, in memory order.
    std::size_t Bands() const;
    RowSpan DestRows(std::size_t band) const;
    // The source rows that FillBand(band) touches: every row whose pixels
    // count, and the neighbours of the outer ones that a wide load may
    // brush past (their values never count, but no one may write them
    // meanwhile).
    RowSpan SourceRows(std::size_t band) const;
    // Fills the band's destination rows; different bands may be filled on
    // several threads at once, in any order.
    void FillBand(std::size_t band) const;

private:
    struct Plan;
    std::unique_ptr<Plan> plan_;
};

}  // namespace scale
