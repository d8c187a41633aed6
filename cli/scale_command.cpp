// vscale scale INPUT OUTPUT.bmp: resamples a picture as the scaler's scale
// command does, times the engine call and saves the result as a BMP.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <tbb/global_control.h>

#include "arguments.h"
#include "commands.h"
#include "output_in_place.h"
#include "scale/scale_in_bands.h"
#include "scale_as_decoded.h"
#include "scale/resample.h"
#include "scale/surface.h"

namespace cli {

namespace {

constexpr char kUsage[] =
    "usage: vscale scale INPUT OUTPUT.bmp [--method M] [--slider V | --zoom PERCENT | --size WxH]"
    " [--repeat N] [--threads N]\n";

// The window's own texts, followed by the cause.
constexpr char kBadPicture[] = "错误的图像文件";
constexpr char kSaveFailed[] = "保存失败";
constexpr char kScaleFailed[] = "处理失败";

// The window's zoom slider starts at 10: 200 %.
constexpr int kDefaultSlider = 10;

void PrintHelp() {
    std::fputs(kUsage, stdout);
    std::fputs("\nReads INPUT as the scaler opens a picture, resamples it and saves the result\n"
               "as an uncompressed 24-bit BMP.\n"
               "\n"
               "  --method M        0 nearest, 1 halftone, 2 bilinear (default), 3 cubic;\n"
               "                    a number or the name\n"
               "  --slider V        the window's zoom slider, -30 to 30: factor 2^(V/10)\n"
               "                    (default 10, 200 %)\n"
               "  --zoom PERCENT    factor PERCENT / 100\n"
               "  --size WxH        this target size in pixels\n"
               "  --repeat N        run the resampling N times; prints the median and the\n"
               "                    fastest time and saves the last result\n"
               "  --threads N       resample on at most N threads (default: all cores)\n"
               "\n"
               "Prints the time of the engine call (making the result and resampling), as\n"
               "the window's caption measures it. Without --repeat, nearest, bilinear and\n"
               "cubic resample while the picture is decoded, and the result goes to its file\n"
               "meanwhile; the time is then the engine's working time, the waits for the\n"
               "decoder left out. Sides come out as the window makes them: side x factor\n"
               "rounded half to even, at least 1.\n",
               stdout);
}

int Fail(const char* situation, const std::string& cause) {
    std::fprintf(stderr, "%s: %s\n", situation, cause.c_str());
    return kExitFailure;
}

// A method number or name. Numbers outside 0 to 3 are passed on for the
// engine to refuse, as the window would.
std::optional<std::int32_t> ParseMethod(std::string_view text) {
    constexpr std::string_view kNames[] = {"nearest", "halftone", "bilinear", "cubic"};
    for (std::int32_t m = 0; m < 4; ++m) {
        if (text == kNames[m]) return m;
    }
    return ParseWhole<std::int32_t>(text);
}

struct Size {
    std::int32_t width;
    std::int32_t height;
};

std::optional<Size> ParseSize(std::string_view text) {
    const auto x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const auto w = ParseWhole<std::int32_t>(text.substr(0, x));
    const auto h = ParseWhole<std::int32_t>(text.substr(x + 1));
    if (!w || !h || *w < 0 || *h < 0) return std::nullopt;
    return Size{*w, *h};
}

struct Options {
    std::string input;
    std::string output;
    std::int32_t method = scale::kModeBilinear;
    std::optional<int> slider;
    std::optional<double> zoom_percent;
    std::optional<Size> size;
    int repeat = 1;
    std::optional<int> threads;
};

// Fills `options`; returns an exit code when the command ends here.
std::optional<int> ParseArguments(std::span<const std::string_view> args, Options& options) {
    Arguments arguments("scale", kUsage, PrintHelp);
    int targets = 0;
    // Each option's value, or why it is refused: "bad value 'V' for --NAME (hint)".
    const auto option = [&](std::string_view name, const char* hint, auto take) {
        arguments.Option(name, [=](std::string_view value) -> std::optional<std::string> {
            if (take(value)) return std::nullopt;
            return "bad value '" + std::string(value) + "' for " + std::string(name) + hint;
        });
    };
    option("--method", " (0 to 3, nearest, halftone, bilinear, cubic)", [&](std::string_view v) {
        const auto m = ParseMethod(v);
        if (m) options.method = *m;
        return m.has_value();
    });
    option("--slider", " (-30 to 30)", [&](std::string_view v) {
        const auto slider = ParseWhole<int>(v);
        if (!slider || *slider < -30 || *slider > 30) return false;
        options.slider = *slider;
        ++targets;
        return true;
    });
    option("--zoom", " (a percentage above 0)", [&](std::string_view v) {
        const auto percent = ParseWhole<double>(v);
        if (!percent || !(*percent > 0) || *percent > 1e9) return false;
        options.zoom_percent = *percent;
        ++targets;
        return true;
    });
    option("--size", " (WxH, for example 640x480)", [&](std::string_view v) {
        const auto size = ParseSize(v);
        if (!size) return false;
        options.size = *size;
        ++targets;
        return true;
    });
    option("--repeat", " (a count of 1 or more)", [&](std::string_view v) {
        const auto repeat = ParseWhole<int>(v);
        if (!repeat || *repeat < 1) return false;
        options.repeat = *repeat;
        return true;
    });
    option("--threads", " (a count of 1 or more)", [&](std::string_view v) {
        const auto threads = ParseWhole<int>(v);
        if (!threads || *threads < 1) return false;
        options.threads = *threads;
        return true;
    });
    if (const auto code = arguments.Parse(args)) return code;
    if (targets > 1) return arguments.UsageError("give only one of --slider, --zoom and --size");
    if (arguments.Paths().size() != 2) return arguments.UsageError("needs INPUT and OUTPUT.bmp");
    options.input = arguments.Paths()[0];
    options.output = arguments.Paths()[1];
    return std::nullopt;
}

// The result's size for a picture of this size.
Size TargetSize(const Options& options, std::int32_t width, std::int32_t height) {
    if (options.size) return *options.size;
    const float factor = options.zoom_percent
                             ? static_cast<float>(*options.zoom_percent / 100.0)
                             : scale::ZoomFactorForSlider(options.slider.value_or(kDefaultSlider));
    return {scale::ScaledSide(width, factor), scale::ScaledSide(height, factor)};
}

// Frees the pixel cursors on every way out of the command.
struct CursorSetUp {
    CursorSetUp() { scale::InitPtrs(); }
    ~CursorSetUp() { scale::FreePtrs(); }
};

}  // namespace

int RunScale(std::span<const std::string_view> args) {
    Options options;
    if (const auto code = ParseArguments(args, options)) return *code;

    // The engine's bands run on the oneTBB pool, all cores unless limited.
    std::optional<tbb::global_control> thread_limit;
    if (options.threads) {
        thread_limit.emplace(tbb::global_control::max_allowed_parallelism,
                             std::size_t(*options.threads));
    }

    const CursorSetUp cursors;
    // One result of a method cut into bands is made while the picture is
    // decoded; the engine's own timing runs (--repeat) and the halftone
    // stretch, which draws the whole picture at once, come after the decoding.
    std::optional<ScaleAsDecoded> as_decoded;
    if (options.repeat == 1 && scale::ScaleInBands::CutsIntoBands(options.method)) {
        as_decoded.emplace(options.output, options.method);
    }
    // Otherwise the result's file is made ready while the picture is decoded.
    OutputInPlace output(options.output);
    const auto sized = [&](std::int32_t width, std::int32_t height) {
        const Size target = TargetSize(options, width, height);
        // Sizes the engine refuses get no file.
        if (target.width < 2 || target.height < 2) return;
        if (as_decoded) {
            as_decoded->Start(width, height, target.width, target.height);
        } else {
            output.Start(target.width, target.height);
        }
    };
    scale::ClsDIB picture;
    std::string why;
    const bool loaded = as_decoded ? scale::LoadDIB(picture, options.input, sized, *as_decoded, &why)
                                   : scale::LoadDIB(picture, options.input, sized, &why);
    if (!loaded) return Fail(kBadPicture, options.input + ": " + why);
    const Size size = TargetSize(options, picture.Width(), picture.Height());

    if (as_decoded && as_decoded->Finish(picture)) {
        // Saved before anything is printed, as below.
        if (!as_decoded->Save(&why)) return Fail(kSaveFailed, why);
        PrintTimes("resample", {as_decoded->EngineMilliseconds()});
        return FinishPrinting("scale", options.output);
    }
    // Not made that way (refused, or out of memory): made as always, which
    // words the cause.
    as_decoded.reset();

    std::unique_ptr<scale::ClsDIB> result;
    std::vector<double> times_ms;
    for (int run = 0; run < options.repeat; ++run) {
        // A new surface each time, as the window makes one per command; the
        // old one is released outside the timed call.
        auto fresh = std::make_unique<scale::ClsDIB>();
        output.PlaceNextPixels(*fresh);
        bool done = false;
        scale::ScaleRefusal refusal = scale::ScaleRefusal::None;
        const auto start = std::chrono::steady_clock::now();
        try {
            done = scale::ScaleDIBWithReason(options.method, *fresh, &picture, size.width,
                                             size.height, refusal);
        } catch (const std::bad_alloc&) {
            return Fail(kScaleFailed, "out of memory for a " + std::to_string(size.width) +
                                          " x " + std::to_string(size.height) + " picture");
        }
        const auto stop = std::chrono::steady_clock::now();
        if (!done) {
            return Fail(kScaleFailed, scale::ScaleRefusalText(refusal, options.method, size.width,
                                                              size.height));
        }
        times_ms.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
        result = std::move(fresh);
    }

    // Saved before anything is printed: a closed or full stdout cannot cost
    // the file.
    if (!output.Save(*result, &why)) return Fail(kSaveFailed, why);
    PrintTimes("resample", times_ms);
    return FinishPrinting("scale", options.output);
}

}  // namespace cli
