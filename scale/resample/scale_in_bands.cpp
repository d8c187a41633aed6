// ScaleDIB in bands of destination rows, each with the source rows it needs.
#include "scale/scale_in_bands.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <variant>
#include <vector>

#include "scale/resample_kernels.h"
#include "scale/source_rows.h"

namespace scale {

namespace {

// Bytes before and after a row's pixels that a kernel's wide load may
// touch (a 4-byte move of a 3-byte pixel, a 16- or 32-byte window).
constexpr std::int64_t kLoadReach = 64;

// The same-size result: the source's rows, padding included.
struct CopyRows {};

}  // namespace

// One prepared scaling job: dest[i] and source[i] describe the same band i. The variant begins as
// CopyRows, its first alternative, so Start replaces it only when the sizes differ.
struct ScaleInBands::Plan {
    ScaleFrame frame;
    std::variant<CopyRows, NearestMethod, BilinearMethod, CubicMethod> method;
    std::vector<RowSpan> dest;
    std::vector<RowSpan> source;
};

ScaleInBands::ScaleInBands() = default;
ScaleInBands::~ScaleInBands() = default;

bool ScaleInBands::CutsIntoBands(std::int32_t Mode) {
    return Mode == kModeNearest || Mode == kModeBilinear || Mode == kModeCubic;
}

bool ScaleInBands::Start(std::int32_t Mode, ClsDIB& DestDIB, const core::ConstView& Src,
                         std::int32_t nWidth, std::int32_t nHeight, ScaleRefusal& why,
                         std::int64_t band_bytes) {
    // Dropped first and set again only at the very end, so a refused or throwing Start leaves no
    // plan and Bands() gives 0.
    plan_.reset();
    // ScaleDIB's checks in its order; the source is a 24-bit surface's pixels.
    why = ScaleRefusal::None;
    if (Src.bits == nullptr || Src.width < 1 || Src.height < 1) why = ScaleRefusal::EmptySource;
    else if (Src.format != core::PixelFormat::Bgr24) why = ScaleRefusal::SourceNot24Bit;
    else if (nWidth < 2) why = ScaleRefusal::WidthBelow2;
    else if (nHeight < 2) why = ScaleRefusal::HeightBelow2;
    else if (!CutsIntoBands(Mode)) why = ScaleRefusal::NoSuchMode;
    else if (DestDIB.DataPtr() != nullptr && DestDIB.DataPtr() == Src.bits) {
        // Making the destination bitmap releases its old pixels, which here would be the source
        // itself.
        why = ScaleRefusal::SourceIsDest;
    }
    if (why != ScaleRefusal::None) return false;
    // The new pixel memory is not cleared, so FillBand has to write every byte of each band,
    // padding included.
    if (!DestDIB.CreateToOverwrite(nWidth, nHeight, 24)) {
        why = ScaleRefusal::CannotCreate;
        return false;
    }

    // The frame is filled in before a method is built from it. It lives on the heap, so its
    // address stays the same when the plan moves into plan_.
    auto plan = std::make_unique<Plan>();
    plan->frame = {Src,
                   {DestDIB.DataPtr(), DestDIB.Width(), DestDIB.Height(), DestDIB.WidthBytes(),
                    core::PixelFormat::Bgr24}};
    const ScaleFrame& f = plan->frame;
    const bool same_size = nWidth == Src.width && nHeight == Src.height;
    try {
        if (!same_size) {
            switch (Mode) {
                case kModeNearest: plan->method.emplace<NearestMethod>(f); break;
                case kModeBilinear: plan->method.emplace<BilinearMethod>(f); break;
                // Only cubic can get here, because CutsIntoBands has already turned away other
                // modes.
                default: plan->method.emplace<CubicMethod>(f); break;
            }
        }
    } catch (...) {
        // Without this, a throw would leave the new bitmap showing whatever its memory held.
        DestDIB.Cls();  // as ScaleDIB leaves it
        throw;
    }
    // Rounds up to whole rows, at least one: 1000 bytes at a stride of 300 give (1000 + 299) / 300
    // = 4 rows, so 10 rows are cut into 0-4, 4-8 and 8-10, ends excluded.
    const std::int32_t rows = std::int32_t(std::clamp<std::int64_t>(
        (band_bytes + f.Dst.stride - 1) / f.Dst.stride, 1, nHeight));
    for (std::int32_t y0 = 0; y0 < nHeight; y0 += rows) {
        const std::int32_t y1 = std::min(nHeight, y0 + rows);
        const RowSpan read = std::visit(
            [&](const auto& m) -> RowSpan {
                using M = std::decay_t<decltype(m)>;
                // Each row is copied from the row of the same index, with no kernel load reaching
                // beyond it.
                if constexpr (std::is_same_v<M, CopyRows>) return {y0, y1};
                if constexpr (std::is_same_v<M, NearestMethod>) {
                    // The reach becomes whole rows on both sides, cut off at the picture's edges:
                    // 64 bytes are 1 row at a source stride of 300, but 6 rows at a stride of 12.
                    return WithNeighbourBytes(f, NearestSourceRows(f, y0, y1), kLoadReach);
                }
                if constexpr (std::is_same_v<M, BilinearMethod>) {
                    return WithNeighbourBytes(f, BilinearSourceRows(f, y0, y1), kLoadReach);
                }
                if constexpr (std::is_same_v<M, CubicMethod>) {
                    return WithNeighbourBytes(f, CubicSourceRows(m, y0, y1), kLoadReach);
                }
            },
            plan->method);
        plan->dest.push_back({y0, y1});
        plan->source.push_back(read);
    }
    plan_ = std::move(plan);
    return true;
}

std::size_t ScaleInBands::Bands() const { return plan_ ? plan_->dest.size() : 0; }

// Needs a successful Start and a band below Bands(); neither is checked here or in SourceRows and
// FillBand.
RowSpan ScaleInBands::DestRows(std::size_t band) const { return plan_->dest[band]; }

RowSpan ScaleInBands::SourceRows(std::size_t band) const { return plan_->source[band]; }

// The band's SourceRows must hold their final bytes before this runs. The frame keeps plain
// pointers, so both pixel memories must still be in place.
void ScaleInBands::FillBand(std::size_t band) const {
    const ScaleFrame& f = plan_->frame;
    const RowSpan rows = plan_->dest[band];
    std::visit(
        [&](const auto& m) {
            if constexpr (std::is_same_v<std::decay_t<decltype(m)>, CopyRows>) {
                const std::size_t stride = std::size_t(f.Dst.stride);
                // The band is copied as one block, which relies on source and destination having
                // equal strides, as 24-bit surfaces of the same width do.
                std::memcpy(f.Dst.Row(rows.begin), f.Src.Row(rows.begin),
                            stride * std::size_t(rows.end - rows.begin));
            } else {
                m.FillRows(rows.begin, rows.end);
                // Gives the padding defined bytes, since the bitmap was made uncleared.
                ClearPadding(f, rows.begin, rows.end);
            }
        },
        plan_->method);
}

}  // namespace scale
