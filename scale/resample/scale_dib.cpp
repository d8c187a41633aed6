// ScaleDIB: checks a request, makes the destination and runs one method.
#include <cstring>
#include <iterator>
#include <string_view>

#include "core/bands.h"
#include "scale/resample.h"
#include "scale/resample_kernels.h"

namespace scale {

// The destination is not cleared when it is made: every byte is written,
// and the methods leave the padding at the end of each row to this.
void ClearPadding(const ScaleFrame& frame, std::int32_t y0, std::int32_t y1) {
    const std::size_t pad = std::size_t(frame.DstPad());
    if (pad == 0) return;
    for (std::int32_t y = y0; y < y1; ++y) {
        std::memset(frame.Dst.Row(y) + frame.Dst.PixelBytes(), 0, pad);
    }
}

namespace {

// The method's rows in bands, each band's padding cleared with it. The
// window and `vscale --repeat` scale one picture again and again: each
// core takes back the rows it had, which its cache may still hold.
template <class Method>
void RunBands(const Method& method, const ScaleFrame& frame) {
    auto fill = [&](std::int64_t y0, std::int64_t y1) {
        method.FillRows(std::int32_t(y0), std::int32_t(y1));
        ClearPadding(frame, std::int32_t(y0), std::int32_t(y1));
    };
    thread_local core::BandAffinity affinity;
    core::ForEachBand(0, frame.Dst.height, core::RowsPerBand(frame.Dst.width), fill, affinity);
}

// The same-size result: the source's bytes, padding included, in slices
// on all cores. One core alone is held to its own share of the memory
// bandwidth, and a reused destination was last written by other cores.
void CopyPixels(const ClsDIB& src, ClsDIB& dst) {
    const std::uint8_t* from = src.DataPtr();
    std::uint8_t* to = dst.DataPtr();
    auto copy = [&](std::int64_t begin, std::int64_t end) {
        std::memcpy(to + begin, from + begin, std::size_t(end - begin));
    };
    core::ForEachSlice(std::size_t(src.DataSize()), copy);
}

// A surface's pixels as a view: rows bottom-up in memory, as they lie.
core::View PixelsOf(const ClsDIB& dib) {
    return {dib.DataPtr(), dib.Width(), dib.Height(), dib.WidthBytes(), core::PixelFormat::Bgr24};
}

}  // namespace

ScaleFrame MakeScaleFrame(const ClsDIB& Src, ClsDIB& Dst) {
    return {PixelsOf(Src), PixelsOf(Dst)};
}

std::string ScaleModeName(std::int32_t Mode) {
    switch (Mode) {
        case kModeNearest: return "最邻近插值";
        case kModeHalftone: return "StretchBlt";
        case kModeBilinear: return "双线性内插值";
        case kModeCubic: return "三次卷积法";
        default: return {};
    }
}

namespace {

// What each refusal says, before and after the number it concerns (for
// the size, "W x H"); entries without a number have nothing after.
struct RefusalWords {
    std::string_view before;
    std::string_view after;
};

constexpr RefusalWords kRefusalWords[] = {
    {"", ""},
    {"no source picture", ""},
    {"the source picture holds no pixels", ""},
    {"the source picture is not 24-bit", ""},
    {"target width ", " is below 2"},
    {"target height ", " is below 2"},
    {"no method ", " (0 to 3)"},
    {"the destination is the source picture", ""},
    {"cannot make a ", " picture"},
};
static_assert(std::size(kRefusalWords) == std::size_t(ScaleRefusal::CannotCreate) + 1);

// The request's checks in the order the engine makes them; the first that
// fails is the reason, and nothing has been changed yet.
ScaleRefusal CheckRequest(std::int32_t Mode, const ClsDIB& DestDIB, const ClsDIB* SrcDIB,
                          std::int32_t nWidth, std::int32_t nHeight) {
    if (SrcDIB == nullptr) return ScaleRefusal::NoSource;
    if (SrcDIB->DataPtr() == nullptr) return ScaleRefusal::EmptySource;
    if (SrcDIB->ColorBit() != 24) return ScaleRefusal::SourceNot24Bit;
    if (nWidth < 2) return ScaleRefusal::WidthBelow2;
    if (nHeight < 2) return ScaleRefusal::HeightBelow2;
    if (Mode < kModeNearest || Mode > kModeCubic) return ScaleRefusal::NoSuchMode;
    // Create would release the very pixels it is meant to read.
    if (&DestDIB == SrcDIB) return ScaleRefusal::SourceIsDest;
    return ScaleRefusal::None;
}

}  // namespace

std::string ScaleRefusalText(ScaleRefusal why, std::int32_t Mode, std::int32_t nWidth,
                             std::int32_t nHeight) {
    const std::size_t index = std::size_t(why);
    if (index >= std::size(kRefusalWords)) return {};
    const RefusalWords& words = kRefusalWords[index];
    std::string number;
    switch (why) {
        case ScaleRefusal::WidthBelow2: number = std::to_string(nWidth); break;
        case ScaleRefusal::HeightBelow2: number = std::to_string(nHeight); break;
        case ScaleRefusal::NoSuchMode: number = std::to_string(Mode); break;
        case ScaleRefusal::CannotCreate:
            number = std::to_string(nWidth) + " x " + std::to_string(nHeight);
            break;
        default: break;
    }
    return std::string(words.before) + number + std::string(words.after);
}

bool ScaleDIB(std::int32_t Mode, ClsDIB& DestDIB, const ClsDIB* SrcDIB,
              std::int32_t nWidth, std::int32_t nHeight) {
    ScaleRefusal why;
    return ScaleDIBWithReason(Mode, DestDIB, SrcDIB, nWidth, nHeight, why);
}

bool ScaleDIBWithReason(std::int32_t Mode, ClsDIB& DestDIB, const ClsDIB* SrcDIB,
                        std::int32_t nWidth, std::int32_t nHeight, ScaleRefusal& why) {
    why = CheckRequest(Mode, DestDIB, SrcDIB, nWidth, nHeight);
    if (why != ScaleRefusal::None) return false;
    // Every byte of the new pixels is written below, so they are not
    // cleared first; with a large result that is most of what making it costs.
    if (!DestDIB.CreateToOverwrite(nWidth, nHeight, 24)) {
        why = ScaleRefusal::CannotCreate;
        return false;
    }
    if (nWidth == SrcDIB->Width() && nHeight == SrcDIB->Height()) {
        CopyPixels(*SrcDIB, DestDIB);  // padding included
        return true;
    }

    const ScaleFrame frame = MakeScaleFrame(*SrcDIB, DestDIB);
    try {
        switch (Mode) {
            case kModeNearest: RunBands(NearestMethod(frame), frame); break;
            case kModeHalftone:
                ClearPadding(frame, 0, frame.Dst.height);
                HalftoneStretch(*SrcDIB, DestDIB);
                break;
            case kModeBilinear: RunBands(BilinearMethod(frame), frame); break;
            case kModeCubic: RunBands(CubicMethod(frame), frame); break;
        }
    } catch (...) {
        // Out of memory for tables or row buffers: the result is left
        // black, as a new surface is, rather than holding an old picture.
        DestDIB.Cls();
        throw;
    }
    return true;
}

}  // namespace scale
