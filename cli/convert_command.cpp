// vscale convert INPUT OUTPUT.bmp: a picture file into a 24-bit BMP, read and
// written exactly as the scaler's open and save commands do.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "arguments.h"
#include "commands.h"
#include "output_as_decoded.h"
#include "scale/surface.h"

namespace cli {

namespace {

constexpr char kUsage[] = "usage: vscale convert INPUT OUTPUT.bmp\n";

// The window's own texts for the two failures, followed by the cause.
constexpr char kBadPicture[] = "错误的图像文件";
constexpr char kSaveFailed[] = "保存失败";

void PrintHelp() {
    std::fputs(kUsage, stdout);
    std::fputs("\nReads INPUT (BMP, JPEG, GIF or PNG) as the scaler opens a picture and saves\n"
               "it as an uncompressed 24-bit BMP. An existing OUTPUT is replaced only once\n"
               "the new file is complete.\n",
               stdout);
}

int Fail(const char* situation, const std::string& cause) {
    std::fprintf(stderr, "%s: %s\n", situation, cause.c_str());
    return kExitFailure;
}

}  // namespace

int RunConvert(std::span<const std::string_view> args) {
    Arguments arguments("convert", kUsage, PrintHelp);
    if (const auto code = arguments.Parse(args)) return *code;
    const std::vector<std::string>& paths = arguments.Paths();
    if (paths.size() != 2) return arguments.UsageError("");
    const std::string& input = paths[0];
    const std::string& output = paths[1];

    // The file is written band by band while the picture is decoded.
    OutputAsDecoded file(output);
    const auto sized = [&file](std::int32_t width, std::int32_t height) { file.Start(width, height); };
    scale::ClsDIB picture;
    std::string why;
    if (!scale::LoadDIB(picture, input, sized, file, &why)) {
        return Fail(kBadPicture, input + ": " + why);
    }
    if (!file.Save(picture, &why)) return Fail(kSaveFailed, why);
    return kExitOk;
}

}  // namespace cli
