// vscale scale resamples while its picture decodes and writes the result's
// bands meanwhile: the file holds the bytes of scaling the loaded picture
// and saving it, for every method, shrinks and enlargements, odd widths,
// readers that report rows (JPEG, PNG) and one that does not (BMP); and a
// picture that fails midway leaves the old file and no temporary file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "../codecs/picture_test_support.h"
#include "scale/resample.h"
#include "scale/surface.h"
#include "tool_test.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using tooltest::Outcome;
using tooltest::ReadFile;

// A noise picture of several bands of rows, in the three kinds of file.
constexpr int kWidth = 601, kHeight = 453;

struct Sources {
    fs::path jpeg, png, bmp;
};

class ScaleAsDecodedTest : public tooltest::ToolTest {
protected:
    fs::path Write(const std::string& name, const Bytes& bytes) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p;
    }

    Sources MakeSources() {
        using namespace picture_test;
        const Bytes rgb = Noise(std::size_t(kWidth) * kHeight * 3, 13);
        PngSpec png;
        png.width = kWidth;
        png.height = kHeight;
        png.color_type = PNG_COLOR_TYPE_RGB;
        png.bit_depth = 8;
        for (int y = 0; y < kHeight; ++y) {
            png.rows.emplace_back(rgb.begin() + std::ptrdiff_t(y) * kWidth * 3,
                                  rgb.begin() + std::ptrdiff_t(y + 1) * kWidth * 3);
        }
        Sources s{Write("in.jpg", EncodeJpeg(kWidth, kHeight, 3, rgb)), Write("in.png", EncodePng(png)),
                  dir_ / "in.bmp"};
        scale::ClsDIB decoded;
        EXPECT_TRUE(scale::LoadDIB(decoded, s.png.string()));
        EXPECT_TRUE(decoded.SaveBMP(s.bmp.string()));
        return s;
    }

    // The BMP of loading `input`, scaling it by ScaleDIB and saving it.
    Bytes PlainResult(const fs::path& input, std::int32_t method, std::int32_t w, std::int32_t h) {
        scale::ClsDIB picture, result;
        EXPECT_TRUE(scale::LoadDIB(picture, input.string()));
        scale::InitPtrs();
        EXPECT_TRUE(scale::ScaleDIB(method, result, &picture, w, h));
        const fs::path out = dir_ / "plain.bmp";
        EXPECT_TRUE(result.SaveBMP(out.string()));
        return ReadFile(out);
    }
};

TEST_F(ScaleAsDecodedTest, TheFileHoldsThePlainScaleAndSavesBytes) {
    const Sources sources = MakeSources();
    const struct {
        std::int32_t width, height;
    } sizes[] = {
        {2 * kWidth, 2 * kHeight},  // a few bands, each waiting for its rows
        {1999, 1601},               // padding of 3 bytes a row
        {443, 301},                 // a shrink
        {kWidth, kHeight},          // the source's own size: a copy
        {kWidth + 3, 3 * kHeight},  // taller only
    };
    const fs::path output = dir_ / "out.bmp";
    int run = 0;
    for (const fs::path& input : {sources.jpeg, sources.png, sources.bmp}) {
        // The other readers at the first two sizes only.
        const std::size_t count = input == sources.jpeg ? std::size(sizes) : 2;
        for (const auto& size : std::span(sizes, count)) {
            for (std::int32_t method : {0, 1, 2, 3}) {
                const std::string wxh = std::to_string(size.width) + "x" + std::to_string(size.height);
                SCOPED_TRACE(input.filename().string() + " method " + std::to_string(method) + " " + wxh);
                std::ofstream(output) << "old";
                std::vector<std::string> args = {"scale", input.string(), output.string(), "--method",
                                                 std::to_string(method), "--size", wxh};
                // Every other run on one thread: then no band runs before the decoding ends.
                if (++run % 2 == 0) args.insert(args.end(), {"--threads", "1"});
                const Outcome o = Vscale(args);
                ASSERT_EQ(o.exit, 0) << o.err;
                EXPECT_TRUE(ReadFile(output) == PlainResult(input, method, size.width, size.height));
            }
        }
    }
}

TEST_F(ScaleAsDecodedTest, APictureThatFailsMidwayLeavesTheOldFileAndNoTemporaryFile) {
    // A PNG cut after two thirds of its rows: bands of the result are in
    // the file by the time it fails.
    const Sources sources = MakeSources();
    const Bytes png = ReadFile(sources.png);
    const fs::path cut = Write("cut.png", Bytes(png.begin(), png.begin() + std::ptrdiff_t(png.size() * 2 / 3)));
    const fs::path output = dir_ / "out.bmp";
    for (const char* method : {"nearest", "bilinear", "cubic"}) {
        std::ofstream(output) << "old";
        const Outcome o = Vscale({"scale", cut.string(), output.string(), "--method", method, "--zoom", "300"});
        EXPECT_EQ(o.exit, 1) << method;
        EXPECT_EQ(o.err.rfind("错误的图像文件: " + cut.string() + ": ", 0), 0u) << o.err;
        EXPECT_EQ(ReadFile(output), (Bytes{'o', 'l', 'd'})) << method;
        for (const auto& e : fs::directory_iterator(dir_)) {
            EXPECT_EQ(e.path().filename().string().rfind(".vs-save-", 0), std::string::npos) << e.path();
        }
    }
}

}  // namespace
