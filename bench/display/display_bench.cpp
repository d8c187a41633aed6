// From the command to the picture on screen, in both windows: the time from
// a press of 生成 (Varnok_Scale) or Sorvel处理 to the end of the first paint
// of the result, beside the engine's own time for the same press; the
// repaint after one scroll step; and the process's peak resident memory
// while the result is shown.
//
//   vs_display_bench                         # headless, offscreen platform
//   QT_QPA_PLATFORM=xcb xvfb-run -a vs_display_bench   # through an X server
//   VS_BENCH_THREADS=1 vs_display_bench      # the engines on one thread
//
// Each press runs the window's real handler; the engine is the real one,
// timed by a wrapper. Between presses the picture is opened again (not
// timed), which lets the last result go as a user's next job would. The
// window is 1600 x 900, a maximised window's viewport on a common screen.
// Reports the median and the minimum of the repetitions. Memory: the
// process's resident size before the window was made, and its peak during
// the presses (reset after each open), beside the source's and the
// result's own bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QString>

#include "form1.h"
#include "frm_main.h"
#include "platform/gdi.h"
#include "scale/resample.h"
#include "scale/surface.h"
#include "../bench_statistics.h"

namespace {

#if defined(NDEBUG) && defined(__OPTIMIZE__)
constexpr const char* kBuild = "optimised";
#else
constexpr const char* kBuild = "NOT OPTIMISED: timings are not representative";
#endif

constexpr int kWindowWidth = 1600;
constexpr int kWindowHeight = 900;

using Clock = std::chrono::steady_clock;
double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Resident memory now (VmRSS) or at its peak since the last reset (VmHWM),
// in MiB.
double StatusMiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) / 1024.0;
    return 0;
}
double RssMiB() { return StatusMiB("VmRSS:"); }
double PeakRssMiB() { return StatusMiB("VmHWM:"); }
void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Answers every open dialog with one file; messages fail the case.
class Answers final : public scale::ui::Dialogs {
public:
    QString file;
    QString lastMessage;
    std::optional<QString> getOpenFileName(QWidget*, const scale::ui::CommonDialog&) override {
        return file;
    }
    std::optional<QString> getSaveFileName(QWidget*, const scale::ui::CommonDialog&) override {
        return std::nullopt;
    }
    void showError(QWidget*, const QString&, const QString& text, const QString&) override {
        lastMessage = text;
    }
};

class SorvelAnswers final : public sorvel::Form1Dialogs {
public:
    QString file;
    QString lastMessage;
    std::optional<QString> ShowOpen(QWidget*, const QString&, const QString&) override {
        return file;
    }
    void MsgBox(QWidget*, const QString& text, const QString&, sorvel::MsgIcon) override {
        lastMessage = text;
    }
};

// A photo-like BMP of the given size in the temporary folder, made once.
QString PictureFile(int width, int height) {
    const std::string path = "/tmp/vs_display_bench_" + std::to_string(width) + "x" +
                             std::to_string(height) + ".bmp";
    if (std::ifstream(path).good()) return QString::fromStdString(path);
    scale::ClsDIB dib;
    if (!dib.Create(width, height, 24, false)) return {};
    for (int row = 0; row < height; ++row) {
        std::uint8_t* p = dib.DataPtr() + std::int64_t{row} * dib.WidthBytes();
        std::uint32_t noise = 0x9E3779B9u * (row + 1);
        for (int x = 0; x < width; ++x, p += 3) {
            noise = noise * 1664525u + 1013904223u;
            p[0] = static_cast<std::uint8_t>(x * 255 / width + (noise >> 29));
            p[1] = static_cast<std::uint8_t>(row * 255 / height + (noise >> 27 & 3));
            p[2] = static_cast<std::uint8_t>((x + row) * 127 / (width + height) + 64);
        }
    }
    if (!dib.SaveBMP(path)) return {};
    return QString::fromStdString(path);
}

struct ScaleCase {
    const char* name;
    int src_w, src_h;
    int slider;  // the zoom slider: 10 = 200 %, 20 = 400 %, 24 = 528 %
};

constexpr ScaleCase kScaleCases[] = {
    {"3000x2000_200%", 3000, 2000, 10},
    {"6000x4000_400%", 6000, 4000, 20},
    {"6000x4000_528%", 6000, 4000, 24},
    {"10000x2000_400%", 10000, 2000, 20},  // 40000 x 8000
};

// One window, shown, with the picture opened; the engine wrapped so that
// each press tells its own engine time.
struct ScaleWindow {
    Answers answers;
    double engine_ms = 0;
    std::unique_ptr<scale::ui::FrmMain> window;

    explicit ScaleWindow(const ScaleCase& c) {
        answers.file = PictureFile(c.src_w, c.src_h);
        scale::ui::FrmMain::Engine engine = scale::ui::FrmMain::Engine::Default();
        engine.ScaleDIB = [this](std::int32_t Mode, scale::ClsDIB& DestDIB,
                                 const scale::ClsDIB* SrcDIB, std::int32_t nWidth,
                                 std::int32_t nHeight) {
            const Clock::time_point start = Clock::now();
            const bool done = scale::ScaleDIB(Mode, DestDIB, SrcDIB, nWidth, nHeight);
            engine_ms = MillisecondsSince(start);
            return done;
        };
        window = std::make_unique<scale::ui::FrmMain>(answers, std::move(engine));
        window->resize(kWindowWidth, kWindowHeight);
        window->show();
        QApplication::processEvents();
        window->SolScale->setValue(c.slider);
        window->CboScale->setCurrentIndex(scale::kModeBilinear);
    }
    void Open() {
        window->CmdOpen->click();
        QApplication::processEvents();
    }
    // The press; returns the milliseconds until its handler has painted.
    double Press() {
        const Clock::time_point start = Clock::now();
        window->CmdScale->click();
        return MillisecondsSince(start);
    }
};

void BM_ScaleToFirstPaint(benchmark::State& state, ScaleCase c) {
    platform::ReleaseSpareSectionMemory();
    const double start_rss = RssMiB();
    ScaleWindow w(c);
    double engine = 0, total = 0, peak = 0;
    for (auto _ : state) {
        w.Open();
        // The peak of the press itself: the new result made and shown.
        ResetPeakRss();
        const double ms = w.Press();
        peak = std::max(peak, PeakRssMiB());
        state.SetIterationTime(ms / 1000.0);
        engine += w.engine_ms;
        total += ms;
    }
    if (!w.answers.lastMessage.isEmpty()) state.SkipWithError(w.answers.lastMessage.toStdString().c_str());
    const double n = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = engine / n;
    state.counters["after_engine_ms"] = (total - engine) / n;
    const scale::ClsDIB& result = w.window->ResultPicture();
    // The goal: peak - start <= source + result + 64 MiB.
    state.counters["start_rss_MiB"] = start_rss;
    state.counters["peak_rss_MiB"] = peak;
    state.counters["source_MiB"] = w.window->LoadedPicture().DataSize() / 1048576.0;
    state.counters["result_MiB"] = result.DataSize() / 1048576.0;
    state.SetLabel(std::to_string(result.Width()) + "x" + std::to_string(result.Height()));
}

// One step of the vertical bar (a wheel notch moves three of them' worth
// of pixels), down and up in turn, until the paint it causes is done.
void BM_ScaleScrollStep(benchmark::State& state, ScaleCase c) {
    ScaleWindow w(c);
    w.Open();
    w.Press();
    QScrollBar* bar = w.window->VSol;
    bar->setValue(bar->maximum() / 2);
    QApplication::processEvents();
    int direction = 1;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        bar->setValue(bar->value() + direction * state.range(0));
        QApplication::processEvents();
        state.SetIterationTime(MillisecondsSince(start) / 1000.0);
        direction = -direction;
    }
}

void BM_SorvelToFirstPaint(benchmark::State& state) {
    const double start_rss = RssMiB();
    ResetPeakRss();
    SorvelAnswers answers;
    answers.file = PictureFile(1024, 1024);
    sorvel::Form1 form(answers);
    form.show();
    QApplication::processEvents();
    form.Command1_Click();
    form.HSBMag->setValue(20);  // 2048 x 2048
    QApplication::processEvents();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        form.Command2->click();
        state.SetIterationTime(MillisecondsSince(start) / 1000.0);
    }
    if (!answers.lastMessage.isEmpty()) state.SkipWithError(answers.lastMessage.toStdString().c_str());
    state.counters["start_rss_MiB"] = start_rss;
    state.counters["peak_rss_MiB"] = PeakRssMiB();
    state.SetLabel(form.Label2->text().toStdString());
}

void BM_SorvelScrollStep(benchmark::State& state) {
    SorvelAnswers answers;
    answers.file = PictureFile(1024, 1024);
    sorvel::Form1 form(answers);
    form.show();
    form.Command1_Click();
    form.HSBMag->setValue(20);
    form.Command2->click();
    form.VertSB->setValue(form.VertSB->maximum() / 2);
    QApplication::processEvents();
    int direction = 1;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        form.VertSB->setValue(form.VertSB->value() + direction * state.range(0));
        QApplication::processEvents();
        state.SetIterationTime(MillisecondsSince(start) / 1000.0);
        direction = -direction;
    }
}


void Register() {
    benchmark::AddCustomContext("build", kBuild);
    benchmark::AddCustomContext("window", std::to_string(kWindowWidth) + "x" +
                                              std::to_string(kWindowHeight));
    for (const ScaleCase& c : kScaleCases) {
        const bool huge = std::int64_t{c.src_w} * c.src_h > 10'000'000;
        benchmark::RegisterBenchmark((std::string("VarnokFirstPaint/") + c.name).c_str(),
                                     BM_ScaleToFirstPaint, c)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(huge ? 1 : 3)
            ->Repetitions(huge ? 3 : 5)
            ->ComputeStatistics("min", vs_bench::Min)
            ->ReportAggregatesOnly(true);
    }
    // One line of the bar and one wheel notch (60 pixels at three lines).
    benchmark::RegisterBenchmark("VarnokScrollStep/6000x4000_400%", BM_ScaleScrollStep,
                                 kScaleCases[1])
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->Arg(1)
        ->Arg(60)
        ->Iterations(200)
        ->Repetitions(3)
        ->ComputeStatistics("min", vs_bench::Min)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("SorvelFirstPaint/1024x1024_x2", BM_SorvelToFirstPaint)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5)
        ->Repetitions(3)
        ->ComputeStatistics("min", vs_bench::Min)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("SorvelScrollStep/1024x1024_x2", BM_SorvelScrollStep)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->Arg(1)
        ->Arg(60)
        ->Iterations(200)
        ->Repetitions(3)
        ->ComputeStatistics("min", vs_bench::Min)
        ->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Register();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
