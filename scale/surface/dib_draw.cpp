// Drawing a surface into another device context, unscaled or stretched.
#include "scale/surface.h"

namespace scale {

bool ClsDIB::PutTo(platform::HDC hDestDC, std::int32_t X, std::int32_t Y, std::int32_t nWidth,
                   std::int32_t nHeight, std::int32_t xSrc, std::int32_t ySrc) const {
    if (DataPtr_ == nullptr) return false;
    if (nWidth == kOwnSize) nWidth = Width();
    if (nHeight == kOwnSize) nHeight = Height();
    // The whole pixel memory is offered; the platform picks the piece whose
    // lower-left corner is (xSrc, ySrc). Sizes other than the marker, 0 and
    // negative ones included, go on unchanged.
    return platform::SetDIBitsToDevice(hDestDC, X, Y, static_cast<platform::DWORD>(nWidth),
                                       static_cast<platform::DWORD>(nHeight), xSrc, ySrc, 0,
                                       static_cast<platform::UINT>(Height()), DataPtr_,
                                       BmpInfo(), ColorUsage()) != 0;
}

bool ClsDIB::PutToEx(platform::HDC hDestDC, std::int32_t X, std::int32_t Y, std::int32_t nWidth,
                     std::int32_t nHeight, std::int32_t xSrc, std::int32_t ySrc,
                     std::int32_t nSrcWidth, std::int32_t nSrcHeight,
                     std::uint32_t dwRop) const {
    if (DataPtr_ == nullptr) return false;
    if (nWidth == kOwnSize) nWidth = Width();
    if (nHeight == kOwnSize) nHeight = Height();
    if (nSrcWidth == kOwnSize) nSrcWidth = Width();
    if (nSrcHeight == kOwnSize) nSrcHeight = Height();
    // The destination's own stretch mode applies; it is not set here.
    return platform::StretchDIBits(hDestDC, X, Y, nWidth, nHeight, xSrc, ySrc, nSrcWidth,
                                   nSrcHeight, DataPtr_, BmpInfo(), ColorUsage(), dwRop) != 0;
}

}  // namespace scale
