// VS_SIMD=plain is read once, at the first choice of code, so each case
// runs in a process of its own: a death test forks a child after setting
// the environment, and the child reports what every engine chose. The
// parent never chooses, so every child chooses afresh (and the fork needs
// no re-run of this program, which an emulator could not follow).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../resample/picture.h"
#include "area_average/area_average.h"
#include "core/cpu_features.h"
#include "scale/resample_kernels.h"
#include "zoomdemo/zoom_paths.h"

namespace {

using resample_test::FrameOf;
using resample_test::Picture;

const char* HalftoneName(area_average::KernelPath path) {
    switch (path) {
        case area_average::KernelPath::Plain: return "plain";
        case area_average::KernelPath::Sse2: return "sse2";
        case area_average::KernelPath::Avx2: return "avx2";
    }
    return "?";
}

// The code each engine takes by default, as "resample=... halftone=...
// zoom=..." on stderr: what the methods were built with, not what was asked.
[[noreturn]] void ReportChoices() {
    Picture src(40, 30), dst(90, 70);
    const scale::NearestMethod nearest(FrameOf(src, dst));
    const scale::BilinearMethod bilinear(FrameOf(src, dst));
    const scale::CubicMethod cubic(FrameOf(src, dst));
    std::fprintf(stderr, "resample=%s,%s,%s halftone=%s zoom=%s\n",
                 scale::KernelSetName(nearest.Kernels()), scale::KernelSetName(bilinear.Kernels()),
                 scale::KernelSetName(cubic.Kernels()),
                 HalftoneName(area_average::CurrentKernelPath()),
                 std::string(zoomdemo::ZoomPathName(zoomdemo::CurrentZoomPath())).c_str());
    std::exit(0);
}

struct Environment {
    const char* simd;  // nullptr: unset
    const char* halftone;
    const char* zoom_path;
};

void Set(const char* name, const char* value) {
    if (value != nullptr) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

void SetEnvironment(const Environment& e) {
    Set("VS_SIMD", e.simd);
    Set("VS_HALFTONE", e.halftone);
    Set("VS_ZOOM_PATH", e.zoom_path);
}

class PlainSwitchDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
};

TEST_F(PlainSwitchDeathTest, VsSimdPlainMakesEveryEnginePlain) {
    SetEnvironment({"plain", nullptr, nullptr});
    EXPECT_EXIT(ReportChoices(), ::testing::ExitedWithCode(0),
                "resample=plain,plain,plain halftone=plain zoom=plain\n");
}

// The report of ReportChoices when every method of the scaler takes `resample`.
std::string Choices(const std::string& resample, const char* halftone, std::string_view zoom) {
    return "resample=" + resample + "," + resample + "," + resample + " halftone=" + halftone +
           " zoom=" + std::string(zoom) + "\n";
}

TEST_F(PlainSwitchDeathTest, WithoutItEachEngineTakesItsFastestCode) {
    using area_average::KernelPath;
    using zoomdemo::ZoomPath;
    // What this build and processor run, fastest first (x86-64 with AVX2:
    // avx2 everywhere; other processors: the baseline rows and the plain
    // halftone stretch).
    const bool avx2 = core::ProcessorFeatures().avx2;
    KernelPath halftone = KernelPath::Plain;
    for (KernelPath path : {KernelPath::Sse2, KernelPath::Avx2})
        if (area_average::KernelPathAvailable(path)) halftone = path;
    ZoomPath zoom = ZoomPath::Portable;
    for (ZoomPath path : {ZoomPath::Sse2, ZoomPath::Avx2})
        if (zoomdemo::ZoomPathRuns(path)) zoom = path;
    const std::string fastest = Choices(avx2 ? "avx2" : "baseline", HalftoneName(halftone),
                                        zoomdemo::ZoomPathName(zoom));
    for (const char* simd : {static_cast<const char*>(nullptr), "", "native", "PLAIN"}) {
        SetEnvironment({simd, nullptr, nullptr});
        EXPECT_EXIT(ReportChoices(), ::testing::ExitedWithCode(0), fastest)
            << "VS_SIMD=" << (simd ? simd : "(unset)");
    }
}

// An engine's own switch is finer and wins for that engine alone.
TEST_F(PlainSwitchDeathTest, AnEnginesOwnSwitchOverridesItForThatEngine) {
    SetEnvironment({"plain", "sse2", "portable"});
    // SSE2 is the halftone's wherever it has a fast path at all.
    const bool sse2 = area_average::KernelPathAvailable(area_average::KernelPath::Sse2);
    EXPECT_EXIT(ReportChoices(), ::testing::ExitedWithCode(0),
                Choices("plain", sse2 ? "sse2" : "plain", "portable"));
}

}  // namespace
