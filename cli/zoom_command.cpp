// vscale zoom INPUT OUTPUT.bmp [--mag TENTHS] [--repeat N] [--threads N]: the
// zoom demo's path without the window. The picture is drawn on black at its
// own size and captured as the 32-bit grid, zoomed by the slider value in tenths
// into a zeroed grid, and that grid is written as a 32-bit BMP exactly as it is.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tbb/global_control.h>
#include <tbb/info.h>

#include "arguments.h"
#include "commands.h"
#include "platform/replace_file.h"
#include "zoomdemo/capture.h"
#include "zoomdemo/magnification.h"
#include "zoomdemo/pixel_grid.h"
#include "zoomdemo/run_zoom.h"
#include "zoomdemo/slider_limits.h"

namespace cli {

namespace {

constexpr char kUsage[] =
    "usage: vscale zoom INPUT OUTPUT.bmp [--mag TENTHS] [--repeat N] [--threads N]\n";

// The demo's own warning for a picture above 1024 pixels a side.
constexpr char kTooLarge[] = "图像太大无法处理，请另选图像！";

void PrintHelp() {
    std::fputs(kUsage, stdout);
    std::fputs("\nZooms INPUT (any picture the demo reads) with Sorvel's bilinear routine and\n"
               "writes the result as a 32-bit BMP, unwritten edge pixels black.\n\n"
               "  --mag TENTHS  the magnification slider's value: 10 keeps the size, 20\n"
               "                doubles it, 5 halves it. From 1 to the slider's maximum for\n"
               "                the picture (100 up to 215 pixels a side, 20 above 819).\n"
               "                Default 10.\n"
               "  --repeat N    zoom N times and print the median and the fastest time.\n"
               "  --threads N   zoom on at most N threads. Default: all cores.\n\n"
               "Pictures above 1024 pixels a side are refused. VS_SIMD=plain (every\n"
               "engine) or VS_ZOOM_PATH=plain (this one) in the environment forces the\n"
               "reference routine (one thread, pixel by pixel).\n",
               stdout);
}

int Fail(const std::string& why) {
    std::fprintf(stderr, "vscale zoom: %s\n", why.c_str());
    return kExitFailure;
}

void PutLE16(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutLE32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The grid as a bottom-up 32-bit BI_RGB file: 14-byte file header, 40-byte
// info header, no colour table, then the grid's bytes (its rows are already
// multiples of 4 bytes), saved by the same safe writer as the scaler's.
bool WriteGridBmp(const zoomdemo::PixelGrid& grid, const std::string& path, std::string& why) {
    constexpr std::uint32_t kHeaderBytes = 14 + 40;
    const auto image_bytes = static_cast<std::uint32_t>(grid.Bytes().size());
    std::uint8_t head[kHeaderBytes] = {'B', 'M'};
    PutLE32(head + 2, kHeaderBytes + image_bytes);
    PutLE32(head + 10, kHeaderBytes);
    PutLE32(head + 14, 40);
    PutLE32(head + 18, static_cast<std::uint32_t>(grid.Width()));
    PutLE32(head + 22, static_cast<std::uint32_t>(grid.Height()));  // positive: bottom-up
    PutLE16(head + 26, 1);
    PutLE16(head + 28, 32);
    PutLE32(head + 30, 0);  // BI_RGB
    PutLE32(head + 34, image_bytes);
    const platform::FilePiece pieces[] = {head, grid.Bytes()};
    return platform::ReplaceFile(path, pieces, &why);
}

}  // namespace

int RunZoom(std::span<const std::string_view> args) {
    int slider = zoomdemo::kSliderStartValue;
    int repeat = 1;
    int threads = tbb::info::default_concurrency();
    Arguments arguments("zoom", kUsage, PrintHelp);
    // Every option is a whole number from 1.
    for (const auto& option : {std::pair{"--mag", &slider}, {"--repeat", &repeat},
                               {"--threads", &threads}}) {
        const char* const name = option.first;
        int* const target = option.second;
        arguments.Option(name, [=](std::string_view value) -> std::optional<std::string> {
            const auto number = ParseWhole<int>(value);
            if (!number || *number < 1) {
                return std::string(name) + " takes a whole number from 1, not '" +
                       std::string(value) + "'";
            }
            *target = *number;
            return std::nullopt;
        });
    }
    if (const auto code = arguments.Parse(args)) return *code;
    const std::vector<std::string>& paths = arguments.Paths();
    if (paths.size() != 2) return arguments.UsageError("give one INPUT and one OUTPUT.bmp");
    const std::string& input = paths[0];
    const std::string& output = paths[1];

    zoomdemo::CaptureResult capture = zoomdemo::CaptureFile(input);
    if (capture.error == zoomdemo::CaptureError::TooLarge) {
        std::fprintf(stderr, "%s\n", kTooLarge);
        std::fprintf(stderr, "vscale zoom: %s is %d x %d pixels; at most %d a side\n",
                     input.c_str(), capture.width, capture.height, zoomdemo::kMaxSourceSide);
        return kExitFailure;
    }
    if (!capture.Ok()) {
        std::string why = input + ": " + std::string(zoomdemo::CaptureErrorText(capture.error));
        if (!capture.detail.empty()) why += " (" + capture.detail + ")";
        return Fail(why);
    }
    const zoomdemo::PixelGrid& SrcGrid = capture.grid;

    const int slider_max = zoomdemo::SliderMax(SrcGrid.Width(), SrcGrid.Height());
    if (slider > slider_max) {
        return arguments.UsageError("--mag " + std::to_string(slider) + " is above " +
                                    std::to_string(slider_max) + ", the most for a " +
                                    std::to_string(SrcGrid.Width()) + " x " +
                                    std::to_string(SrcGrid.Height()) + " picture");
    }
    const float Mag = zoomdemo::MagFromSlider(slider);
    const zoomdemo::DestSize size = zoomdemo::DestSizeFor(SrcGrid.Width(), SrcGrid.Height(), Mag);
    if (size.DestW < 1 || size.DestH < 1) {
        return Fail("at --mag " + std::to_string(slider) + " a " + std::to_string(SrcGrid.Width()) +
                    " x " + std::to_string(SrcGrid.Height()) + " picture comes out " +
                    std::to_string(size.DestW) + " x " + std::to_string(size.DestH) +
                    " pixels; nothing written");
    }
    std::optional<zoomdemo::PixelGrid> DestGrid = zoomdemo::PixelGrid::Zeroed(size.DestW, size.DestH);
    if (!DestGrid) return Fail("not enough memory for the result");

    // Every run writes the same pixels with the same values, so repeating
    // over the one destination leaves the single run's result.
    const tbb::global_control thread_limit(tbb::global_control::max_allowed_parallelism,
                                           static_cast<std::size_t>(threads));
    zoomdemo::ZoomParams block;
    // The times grow with the runs: a huge --repeat reserves nothing up front.
    std::vector<double> ms;
    for (int run = 0; run < repeat; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        zoomdemo::RunZoom(block, SrcGrid, *DestGrid, Mag);
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }

    // Saved before anything is printed: a closed or full stdout cannot cost
    // the file.
    std::string why;
    if (!WriteGridBmp(*DestGrid, output, why)) return Fail(why);
    PrintTimes("zoom", ms);
    return FinishPrinting("zoom", output);
}

}  // namespace cli
