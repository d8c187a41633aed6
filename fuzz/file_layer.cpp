// libFuzzer target for the readers as the programs reach them, through a
// file: the input is written to a file in memory and opened by path, read
// by the system bitmap loader (the scaler's first reader, which reads the
// headers and then only what they need), by the picture decoder as the
// scaler asks it (bitmaps only, the platform's limits) and by Sorvel's capture
// (its own limits, drawn on black, read back). Each input is held to a
// time budget.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/bitmap_file.h"
#include "platform/picture.h"
#include "time_budget.h"
#include "zoomdemo/capture.h"
#include "zoomdemo/slider_limits.h"

namespace {

// The input file, reached by path like any other.
class MemoryFile {
public:
    MemoryFile() : fd_(memfd_create("fuzz-input", MFD_CLOEXEC)), path_("/proc/self/fd/" + std::to_string(fd_)) {}
    const std::string& Hold(const std::uint8_t* data, std::size_t size) const {
        if (ftruncate(fd_, 0) != 0 || (size > 0 && pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size)))
            __builtin_trap();
        return path_;
    }

private:
    int fd_;
    std::string path_;
};

const MemoryFile* g_file = nullptr;
fuzz::TimeBudget* g_budget = nullptr;

platform::DecodeLimits ScalersRequest() {
    platform::DecodeLimits limits;
    limits.bitmaps_only = true;
    return limits;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemoryFile file;
    g_file = &file;
    static fuzz::TimeBudget budget([] {
        platform::LoadPicture(g_file->Hold(fuzz::kScreenAtTheLimit, sizeof fuzz::kScreenAtTheLimit), ScalersRequest());
    });
    g_budget = &budget;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform;
    const std::string& path = g_file->Hold(data, size);
    g_budget->Start();
    const HBITMAP bitmap = LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (bitmap != kNullBitmap) DeleteObject(bitmap);

    const DecodeResult decoded = LoadPicture(path, ScalersRequest());
    if ((decoded.error == DecodeError::None) != (decoded.picture != nullptr)) __builtin_trap();
    if (decoded.picture != nullptr && decoded.picture->Type() == PictureType::Icon) __builtin_trap();

    const zoomdemo::CaptureResult capture = zoomdemo::CaptureFile(path);
    if (capture.Ok() && (capture.grid.Width() > zoomdemo::kMaxSourceSide || capture.grid.Height() > zoomdemo::kMaxSourceSide))
        __builtin_trap();
    g_budget->Check();
    return 0;
}
