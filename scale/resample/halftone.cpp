// Method 1: the platform's halftone stretch between the two surfaces'
// device contexts. The method reports success whatever the stretch returns;
// a stretch that draws nothing leaves the destination black, as a new
// section is, since ScaleDIB does not clear it beforehand.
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
