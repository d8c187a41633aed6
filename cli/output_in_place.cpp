/*
 * Opens the output file on a side thread while the picture is decoded, then saves through it.
 * Whatever needs the outcome goes through Ready, which joins that thread first, so opened_ and
 * file_ are not read while it may still write them. If the file did not open or its size differs
 * from the BMP's, the save goes by path.
 */
#include "output_in_place.h"

#include <cstdint>

namespace cli {

void OutputInPlace::Start(std::int32_t width, std::int32_t height) {
    if (started_) return;
    const std::int64_t stride = scale::CalcWidthBytes(width, 24);
    const std::int64_t pixels = stride * height;
    // The engine makes no picture whose pixels pass 31 bits.
    if (stride <= 0 || height <= 0 || pixels > INT32_MAX) return;
    started_ = true;
    const std::size_t size = scale::ClsDIB::BMPPixelOffset(24) + std::size_t(pixels);
    // The thread uses this object's members, which is why the destructor joins it.
    opening_ = std::thread([this, size] { opened_ = file_.Open(path_, size); });
}

void OutputInPlace::Wait() {
    if (opening_.joinable()) opening_.join();
}

platform::FileReplacement* OutputInPlace::Ready() {
    Wait();
    return opened_ ? &file_ : nullptr;
}

void OutputInPlace::PlaceNextPixels(scale::ClsDIB& surface) {
    if (platform::FileReplacement* file = Ready()) {
        surface.PlaceNextPixels({file->Bytes(), file->Size()}, scale::ClsDIB::BMPPixelOffset(24));
    }
}

bool OutputInPlace::Save(const scale::ClsDIB& surface, std::string* why) {
    platform::FileReplacement* file = Ready();
    if (file != nullptr && file->Size() == surface.BMPFileSize()) {
        opened_ = false;  // committed or failed, it is used up
        return surface.SaveBMP(*file, why);
    }
    return surface.SaveBMP(path_, why);
}

}  // namespace cli
