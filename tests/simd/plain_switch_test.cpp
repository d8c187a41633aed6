// VS_SIMD=plain is read once, at the first choice of code, so each case
// runs in a process of its own: a death test re-runs this program with the
// environment the case sets, and the child reports what every engine chose.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../resample/picture.h"
#include "halftone.h"
#include "platform/cpu_features.h"
#include "scale/resample_kernels.h"
#include "zoomdemo/zoom_paths.h"

namespace {

using resample_test::FrameOf;
using resample_test::Picture;

const char* HalftoneName(platform::gdi::KernelPath path) {
    switch (path) {
        case platform::gdi::KernelPath::Plain: return "plain";
        case platform::gdi::KernelPath::Sse2: return "sse2";
        case platform::gdi::KernelPath::Avx2: return "avx2";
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
                 HalftoneName(platform::gdi::CurrentKernelPath()),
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
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(PlainSwitchDeathTest, VsSimdPlainMakesEveryEnginePlain) {
    SetEnvironment({"plain", nullptr, nullptr});
    EXPECT_EXIT(ReportChoices(), ::testing::ExitedWithCode(0),
                "resample=plain,plain,plain halftone=plain zoom=plain\n");
}

TEST_F(PlainSwitchDeathTest, WithoutItEachEngineTakesItsFastestCode) {
    const bool avx2 = platform::ProcessorFeatures().avx2;
    const std::string fastest = avx2 ? "resample=avx2,avx2,avx2 halftone=avx2 zoom=avx2\n"
                                     : "resample=baseline,baseline,baseline halftone=sse2 zoom=sse2\n";
    for (const char* simd : {static_cast<const char*>(nullptr), "", "native", "PLAIN"}) {
        SetEnvironment({simd, nullptr, nullptr});
        EXPECT_EXIT(ReportChoices(), ::testing::ExitedWithCode(0), fastest)
            << "VS_SIMD=" << (simd ? simd : "(unset)");
    }
}

// An engine's own switch is finer and wins for that engine alone.
TEST_F(PlainSwitchDeathTest, AnEnginesOwnSwitchOverridesItForThatEngine) {
    SetEnvironment({"plain", "sse2", "portable"});
    EXPECT_EXIT(ReportChoices(), ::testing::ExitedWithCode(0),
                "resample=plain,plain,plain halftone=sse2 zoom=portable\n");
}

}  // namespace
