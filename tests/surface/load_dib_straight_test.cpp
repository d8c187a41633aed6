// The open command's load, straight into a new 24-bit surface, against the
// way through a bitmap: the same picture read by the same readers and
// copied by the plain halftone filter onto a zeroed surface of its size
// (LoadDIB without make-new). Every byte of the surface, which files give a
// picture and why the others do not, for the BMP Suite and our fixtures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "area_average/area_average.h"
#include "scale/surface.h"

namespace {

namespace fs = std::filesystem;
using scale::ClsDIB;
using scale::LoadDIB;
using Bytes = std::vector<std::uint8_t>;

const fs::path kSuite = fs::path(VS_SHARED_TESTDATA) / "bmpsuite";
const fs::path kFixtures = fs::path(VS_FIXTURES);

Bytes PixelMemory(const ClsDIB& s) { return Bytes(s.DataPtr(), s.DataPtr() + s.DataSize()); }

void ExpectSameAsThroughBitmap(const fs::path& path) {
    SCOPED_TRACE(path.string());
    ClsDIB straight;
    std::string straight_why;
    const bool loaded = LoadDIB(straight, path.string(), true, 24, &straight_why);

    ClsDIB copied;
    std::string copied_why;
    if (loaded) {
        ASSERT_EQ(straight.ColorBit(), 24);
        EXPECT_EQ(platform::GetStretchBltMode(straight.hDC()), platform::HALFTONE);
        ASSERT_TRUE(copied.Create(straight.Width(), straight.Height(), 24, false));
    }
    const area_average::KernelPath saved = area_average::CurrentKernelPath();
    area_average::SetKernelPath(area_average::KernelPath::Plain);
    // An empty surface always gets a new bitmap, so a failing file meets the
    // new bitmap's way; a loaded one the copy onto the surface made above.
    const bool copied_loaded = LoadDIB(copied, path.string(), !loaded, 24, &copied_why);
    area_average::SetKernelPath(saved);

    ASSERT_EQ(loaded, copied_loaded) << straight_why << " / " << copied_why;
    if (!loaded) {
        EXPECT_EQ(straight_why, copied_why);
        EXPECT_EQ(straight.DataPtr(), nullptr);
        return;
    }
    EXPECT_EQ(PixelMemory(straight), PixelMemory(copied));
}

std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    return files;
}

TEST(LoadDIBStraight, TheBmpSuiteLoadsAsThroughABitmap) {
    if (!fs::is_directory(kSuite)) GTEST_SKIP() << "no BMP Suite at " << kSuite;
    for (const char* folder : {"g", "q", "b"})
        for (const fs::path& file : FilesIn(kSuite / folder)) ExpectSameAsThroughBitmap(file);
}

TEST(LoadDIBStraight, OurJpegGifPngAndOtherFixturesLoadAsThroughABitmap) {
    for (const char* folder : {"surface", "pictures"})
        for (const fs::path& file : FilesIn(kFixtures / folder)) ExpectSameAsThroughBitmap(file);
}

// A surface that already holds a picture keeps it when the new file fails
// after its header, as it does when the copy's way fails.
TEST(LoadDIBStraight, AFileDamagedPastItsHeaderLeavesTheSurfaceAsItWas) {
    const fs::path cut = kSuite / "b" / "badrle.bmp";
    if (!fs::is_regular_file(cut)) GTEST_SKIP() << "no BMP Suite at " << kSuite;
    ClsDIB s;
    ASSERT_TRUE(s.Create(3, 2, 24, true));
    const std::uint8_t* data = s.DataPtr();
    EXPECT_FALSE(LoadDIB(s, cut.string(), true, 24));
    EXPECT_EQ(s.DataPtr(), data);
    EXPECT_EQ(s.Width(), 3);
}

}  // namespace
