// The surface's life: making, clearing and releasing its bitmap section.
#include <cstring>
#include <utility>

#include "scale/surface.h"

namespace scale {

namespace {

bool IsSurfaceBitCount(std::int32_t bits) {
    switch (bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

// The row stride in 64 bits, by the same rule as CalcWidthBytes, so that a
// size whose stride or pixel memory would wrap in 32 bits can be refused
// before anything is released or allocated.
std::int64_t WideWidthBytes(std::int64_t width, std::int64_t bits) {
    if (bits < 8) return ((width * bits + 7) / 8 + 3) & ~std::int64_t{3};
    return (width * (bits / 8) + 3) & ~std::int64_t{3};
}

}  // namespace

ClsDIB::ClsDIB() = default;

ClsDIB::~ClsDIB() { Free(); }

ClsDIB::ClsDIB(ClsDIB&& other) noexcept { *this = std::move(other); }

ClsDIB& ClsDIB::operator=(ClsDIB&& other) noexcept {
    if (this == &other) return *this;
    Free();
    hDC_ = other.hDC_;
    BmpInfo_ = other.BmpInfo_;
    hBmp_ = other.hBmp_;
    DataPtr_ = other.DataPtr_;
    WidthBytes_ = other.WidthBytes_;
    hOldBmp_ = other.hOldBmp_;
    other.BecomeEmpty();
    return *this;
}

std::int32_t ClsDIB::DataSize() const {
    return static_cast<std::int32_t>(BmpInfo_.bmiHeader.biSizeImage);
}
std::int32_t ClsDIB::Width() const { return BmpInfo_.bmiHeader.biWidth; }
std::int32_t ClsDIB::Height() const { return BmpInfo_.bmiHeader.biHeight; }
std::int32_t ClsDIB::ColorBit() const { return BmpInfo_.bmiHeader.biBitCount; }

const platform::BITMAPINFO* ClsDIB::BmpInfo() const {
    // The block is a BITMAPINFO whose table has 256 entries instead of 1.
    return reinterpret_cast<const platform::BITMAPINFO*>(&BmpInfo_);
}

platform::UINT ClsDIB::ColorUsage() const {
    return ColorBit() <= 8 ? platform::DIB_PAL_COLORS : platform::DIB_RGB_COLORS;
}

bool ClsDIB::Create(std::int32_t Width, std::int32_t Height, std::int32_t CBit, bool ClsMap) {
    return MakeBitmap(Width, Height, CBit, ClsMap ? Blank::Cleared : Blank::AsPlatformGives);
}

bool ClsDIB::CreateToOverwrite(std::int32_t Width, std::int32_t Height, std::int32_t CBit) {
    return MakeBitmap(Width, Height, CBit, Blank::NotCleared);
}

bool ClsDIB::MakeBitmap(std::int32_t Width, std::int32_t Height, std::int32_t CBit, Blank blank) {
    if (Width <= 0 || Height <= 0 || !IsSurfaceBitCount(CBit)) return false;
    const std::int64_t stride = WideWidthBytes(Width, CBit);
    if (stride > INT32_MAX || stride * Height > INT32_MAX) return false;

    Free();

    platform::BITMAPINFOHEADER& header = BmpInfo_.bmiHeader;
    header.biSize = sizeof(platform::BITMAPINFOHEADER);
    header.biWidth = Width;
    header.biHeight = Height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<platform::WORD>(CBit);
    header.biCompression = platform::BI_RGB;
    WidthBytes_ = CalcWidthBytes(Width, CBit);
    header.biSizeImage = static_cast<platform::DWORD>(WidthBytes_ * Height);

    // The caller's memory, when it was given and the pixels fit, holds
    // whatever it held: it is cleared here unless it is to be overwritten.
    const platform::SectionBytes place = std::exchange(PlaceIn_, {});
    const bool placed = place.data != nullptr && PlaceAt_ <= place.size &&
                        place.size - PlaceAt_ >= static_cast<std::size_t>(DataSize());
    if (placed && blank == Blank::AsPlatformGives) blank = Blank::Cleared;

    hDC_ = platform::CreateCompatibleDC(platform::kNullDC);
    void* bits = nullptr;
    if (hDC_ != platform::kNullDC) {
        if (placed) {
            hBmp_ = platform::CreateDIBSection(hDC_, BmpInfo(), ColorUsage(), &bits, &place,
                                               PlaceAt_);
        } else if (blank == Blank::NotCleared) {
            hBmp_ = platform::CreateDIBSectionToOverwrite(hDC_, BmpInfo(), ColorUsage(), &bits);
        } else {
            hBmp_ = platform::CreateDIBSection(hDC_, BmpInfo(), ColorUsage(), &bits, nullptr, 0);
        }
    }
    if (hBmp_ != platform::kNullBitmap) hOldBmp_ = platform::SelectObject(hDC_, hBmp_);
    if (hOldBmp_ == platform::kNullBitmap) {
        // No section, or one that drawing into hDC would not reach.
        if (hBmp_ != platform::kNullBitmap) platform::DeleteObject(hBmp_);
        if (hDC_ != platform::kNullDC) platform::DeleteDC(hDC_);
        BecomeEmpty();
        return false;
    }
    DataPtr_ = static_cast<std::uint8_t*>(bits);

    if (blank == Blank::Cleared) Cls();
    return true;
}

void ClsDIB::PlaceNextPixels(const platform::SectionBytes& memory, std::uint32_t offset) {
    PlaceIn_ = memory;
    PlaceAt_ = offset;
}

void ClsDIB::Free() {
    if (DataPtr_ == nullptr) return;
    // Putting the context's first bitmap back takes the section out of it,
    // so the section can be deleted.
    platform::DeleteObject(platform::SelectObject(hDC_, hOldBmp_));
    platform::DeleteDC(hDC_);
    BecomeEmpty();
}

void ClsDIB::BecomeEmpty() {
    hDC_ = platform::kNullDC;
    BmpInfo_ = {};
    hBmp_ = platform::kNullBitmap;
    DataPtr_ = nullptr;
    WidthBytes_ = 0;
    hOldBmp_ = platform::kNullBitmap;
}

void ClsDIB::Cls() {
    if (DataPtr_ != nullptr) std::memset(DataPtr_, 0, static_cast<std::size_t>(DataSize()));
}

}  // namespace scale
