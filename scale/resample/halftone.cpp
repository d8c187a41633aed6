// Method 1: the platform's halftone stretch between the two surfaces'
// device contexts. Its results are not examined; the method reports success.
#include "platform/gdi.h"
#include "scale/resample_kernels.h"

namespace scale {

void HalftoneStretch(const ClsDIB& Src, ClsDIB& Dst) {
    platform::SetStretchBltMode(Dst.hDC(), platform::HALFTONE);
    platform::StretchBlt(Dst.hDC(), 0, 0, Dst.Width(), Dst.Height(), Src.hDC(), 0, 0,
                         Src.Width(), Src.Height(), platform::SRCCOPY);
}

}  // namespace scale
