// The viewport on the offscreen platform: what reaches the screen after
// showing a result and after each scroll step, against the result's own
// pixels, and results whose 32-bit copy would not fit in a section.
#include <cstdint>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "frm_main.h"
#include "image_box.h"
#include "scale/resample.h"
#include "core/pixel_memory.h"
#include "window_harness.h"

namespace scale::ui {
namespace {

using testing::BmpBytes;
using testing::FakeDialogs;
using testing::Gradient;
using testing::Picture;
using testing::PictureOf;
using testing::WriteFile;

const QString kCaptionText = QString::fromUtf8("Varnok图像平滑放大 V1.1");

// Sections above a size are refused while it lives, as if their memory
// could not be had.
class SectionLimit {
public:
    explicit SectionLimit(std::size_t bytes) { core::LimitPixelMemory(bytes); }
    ~SectionLimit() { core::LimitPixelMemory(SIZE_MAX); }
};

class ViewportTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    FrmMain& Start() {
        window_ = std::make_unique<FrmMain>(dialogs_);
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return *window_;
    }
    void Open(const Picture& picture) {
        const QString path = dir_.filePath(QStringLiteral("picture.bmp"));
        WriteFile(path, BmpBytes(picture));
        dialogs_.openAnswers.push_back(path);
        window_->CmdOpen->click();
    }
    void ScaleAt(int slider, int mode = kModeBilinear) {
        window_->SolScale->setValue(slider);
        window_->CboScale->setCurrentIndex(mode);
        window_->CmdScale->click();
    }

    // What the screen shows of the clip area, once pending repaints are done.
    Picture OnScreen() {
        QApplication::processEvents();
        const QRect clip(window_->PicClip->mapTo(window_.get(), QPoint(0, 0)),
                         window_->PicClip->size());
        const QImage screen = window_->screen()->grabWindow(window_->winId()).toImage();
        return PictureOf(screen.copy(clip));
    }
    // The part of `picture` the clip area shows at the current scroll place.
    Picture InView(const Picture& picture) const {
        const QPoint origin = -window_->PicData->pos();
        const QSize clip = window_->PicClip->size();
        Picture view{clip.width(), clip.height(), {}};
        for (int y = 0; y < clip.height(); ++y)
            for (int x = 0; x < clip.width(); ++x) {
                const int px = origin.x() + x, py = origin.y() + y;
                const bool inside = px < picture.width && py < picture.height;
                view.rgb.push_back(inside ? picture.At(px, py) : kWorkspace);
            }
        return view;
    }
    std::uint32_t Workspace() const {
        return window_->PicClip->palette().color(QPalette::Window).rgb() & 0xFFFFFF;
    }

    FakeDialogs dialogs_;
    QTemporaryDir dir_;
    std::unique_ptr<FrmMain> window_;
    std::uint32_t kWorkspace = 0;
};

TEST_F(ViewportTest, TheScreenShowsTheResultsOwnPixelsAtEveryScrollPlace) {
    FrmMain& w = Start();
    kWorkspace = Workspace();
    // 3 x 301 bytes a row: rows padded, so a stride mistake shows.
    Open(Gradient(301, 203));
    ScaleAt(10, kModeCubic);  // 602 x 406 in a 372 x 253 clip area
    ASSERT_TRUE(dialogs_.messages.empty());
    const Picture result = PictureOf(w.ResultPicture());
    ASSERT_EQ(result.width, 602);
    EXPECT_EQ(OnScreen(), InView(result));

    // Steps as the bars and the wheel make them, each repainting only what
    // the move uncovers, and jumps to the far corner and back.
    struct Place {
        int h, v;
    };
    for (const Place p : {Place{1, 0}, Place{2, 1}, Place{20, 13}, Place{19, 40}, Place{230, 153},
                          Place{w.HSol->maximum(), w.VSol->maximum()}, Place{229, 0},
                          Place{0, 0}}) {
        w.HSol->setValue(p.h);
        w.VSol->setValue(p.v);
        ASSERT_EQ(OnScreen(), InView(result)) << "at " << p.h << ", " << p.v;
    }

    // A larger window shows more of the result where it was.
    w.HSol->setValue(100);
    ASSERT_TRUE(testing::ResizeAndWait(w, 560, 400));
    EXPECT_EQ(OnScreen(), InView(result));
}

TEST_F(ViewportTest, TheViewportCostsTheVisibleAreaNotThePicture) {
    FrmMain& w = Start();
    Open(Gradient(8000, 3));
    ScaleAt(10, kModeNearest);  // 16000 x 6
    ASSERT_TRUE(dialogs_.messages.empty());
    EXPECT_LE(w.PicData->VisibleImageBytes(), std::int64_t{372} * 6 * 4);
    EXPECT_EQ(w.PicData->size(), QSize(16000, 6));
}

// Results whose 24 bits fit in a section while 32 bits of them would not
// (537 to 715 Mpx with 2 GiB sections) are shown like any other: here
// with the section limit brought down to the result's own size.
TEST_F(ViewportTest, AResultIsShownWhenOnlyIts24BitsFitInASection) {
    FrmMain& w = Start();
    kWorkspace = Workspace();
    Open(Gradient(301, 251));
    // 602 x 502: 1808 bytes a row, 907,616 in all; 32 bits would be 1,208,816.
    const SectionLimit limit(1808 * 502);
    ScaleAt(10);
    ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0].text.toStdString();
    ASSERT_EQ(w.ResultPicture().DataSize(), 1808 * 502);
    EXPECT_TRUE(w.windowTitle().startsWith(kCaptionText + QString::fromUtf8("    处理时间：")));
    const Picture result = PictureOf(w.ResultPicture());
    EXPECT_EQ(OnScreen(), InView(result));
    w.HSol->setValue(w.HSol->maximum());
    w.VSol->setValue(w.VSol->maximum() / 2);
    EXPECT_EQ(OnScreen(), InView(result));
}

// Where a result cannot be shown after all, the user hears so, and no time
// stands in the caption over an empty viewport; the result can be saved.
TEST_F(ViewportTest, AResultThatCannotBeShownIsReportedNotPassedOffAsDone) {
    FrmMain& w = Start();
    Open(Gradient(186, 127));
    // 372 x 254 (283,464 bytes): the result fits, the clip area's
    // 372 x 253 x 4 = 376,464 bytes of painting image do not.
    const SectionLimit limit(300000);
    ScaleAt(10);
    EXPECT_EQ(w.ResultPicture().Width(), 372);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QString::fromUtf8("图片无法显示")});
    EXPECT_FALSE(dialogs_.messages[0].waitCursor);
    EXPECT_EQ(w.windowTitle(), kCaptionText);
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
}

// The hourglass lasts until the new result's first paint is done.
TEST_F(ViewportTest, ThePointerStaysBusyUntilTheResultIsPainted) {
    FrmMain& w = Start();
    Open(Gradient(40, 30));
    QApplication::processEvents();

    struct PaintWatch : QObject {
        QWidget* window = nullptr;
        std::vector<bool> busy;  // the pointer at each paint of the box
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                busy.push_back(window->cursor().shape() == Qt::WaitCursor);
            return false;
        }
    } watch;
    watch.window = &w;
    w.PicData->installEventFilter(&watch);
    ScaleAt(10);
    ASSERT_FALSE(watch.busy.empty());
    EXPECT_TRUE(watch.busy.front());
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
    w.PicData->removeEventFilter(&watch);
}

}  // namespace
}  // namespace scale::ui
