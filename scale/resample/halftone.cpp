// Method 1: the halftone stretch, StretchBlt in HALFTONE mode between the
// two surfaces' device contexts. The filter itself, exact area averaging,
// lives in the platform's area average (platform/area_average/, entry
// area_average::Stretch), which the StretchBlt call reaches directly.
//
// The method reports success whatever the stretch returns; a stretch that
// draws nothing leaves the destination black, as a new section is, since
// ScaleDIB does not clear it beforehand.
#include "platform/gdi.h"
#include "scale/resample_kernels.h"

namespace scale {

void HalftoneStretch(const ClsDIB& Src, ClsDIB& Dst) {
    platform::SetStretchBltMode(Dst.hDC(), platform::HALFTONE);
    if (!platform::StretchBlt(Dst.hDC(), 0, 0, Dst.Width(), Dst.Height(), Src.hDC(), 0, 0,
                              Src.Width(), Src.Height(), platform::SRCCOPY)) {
        Dst.Cls();
    }
}

}  // namespace scale
