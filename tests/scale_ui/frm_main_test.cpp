// FrmMain driven end to end on the offscreen platform: every command through
// its button, with the dialogs answered by a script, checked against the
// window's real state (captions, texts, scroll bars, saved bytes, the pixels
// of the persistent image).
#include <memory>
#include <new>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "frm_main.h"
#include "image_box.h"
#include "scale/resample.h"
#include "window_harness.h"

namespace scale::ui {
namespace {

using testing::BmpBytes;
using testing::BytesOf;
using testing::FakeDialogs;
using testing::Gradient;
using testing::Picture;
using testing::PictureOf;
using testing::ReadFile;
using testing::ResizeAndWait;
using testing::WriteFile;

// The caption before any scale. A finished scale appends its time to it, so the tests compare
// either with this text or with this text and a time.
const QString kCaptionText = QString::fromUtf8("Varnok图像平滑放大 V1.1");

// Runs a real window whose dialogs are answered from queues. A test calls Start first, then drives
// the window by Open, Save and ScaleAt, and reads the messages and dialog settings back from
// dialogs_.
class FrmMainTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // The reference returned is good until window_ is reset or replaced. Waiting for the window to
    // be exposed lets the first layout and painting happen before a test reads geometry or grabs
    // pixels.
    FrmMain& Start(FrmMain::Engine engine = FrmMain::Engine::Default()) {
        window_ = std::make_unique<FrmMain>(dialogs_, std::move(engine));
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return *window_;
    }

    QString Path(const QString& name) const { return dir_.filePath(name); }
    // Returns the full path, so a call can be passed straight to Open.
    QString WriteBmp(const QString& name, const Picture& picture) {
        WriteFile(Path(name), BmpBytes(picture));
        return Path(name);
    }

    // The answer has to be queued before the click, because click() runs the button's handler
    // before it returns. An empty optional stands for a cancelled dialog.
    void Open(const std::optional<QString>& answer) {
        dialogs_.openAnswers.push_back(answer);
        window_->CmdOpen->click();
    }
    void Save(const std::optional<QString>& answer) {
        dialogs_.saveAnswers.push_back(answer);
        window_->CmdSave->click();
    }
    // The slider counts tenths of a doubling: 10 is a zoom of 2, -10 is 0.5 and 0 is 1. The mode
    // is used as the list index, so the list must keep the order of the method numbers.
    void ScaleAt(int slider, int mode = kModeBilinear) {
        window_->SolScale->setValue(slider);
        window_->CboScale->setCurrentIndex(mode);
        window_->CmdScale->click();
    }

    // A control's place in PicRect's coordinates, inside its border.
    QRect InPicRect(const QWidget* control) const {
        // geometry() counts from the outer corner of PicRect, border included. Taking off the
        // corner of the contents turns a control at (2, 2) into one at (0, 0).
        return control->geometry().translated(-window_->PicRect->contentsRect().topLeft());
    }
    // What the picture box paints, the whole of it.
    Picture Shown() const { return PictureOf(window_->PicData->grab().toImage()); }

    FakeDialogs dialogs_;
    QTemporaryDir dir_;
    // Declared last so that it is destroyed first: the window is built on dialogs_, which must
    // still exist while it closes.
    std::unique_ptr<FrmMain> window_;
};

TEST_F(FrmMainTest, StartsWithTheDesignedControlsAndState) {
    FrmMain& w = Start();
    EXPECT_EQ(w.windowTitle(), kCaptionText);
    EXPECT_EQ(w.size(), QSize(392, 293));
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_TRUE(PtrsReady());

    // Places are in the coordinates of each control's parent.
    struct Control {
        const QWidget* widget;
        QRect place;
    };
    for (const Control& c : {Control{w.CmdOpen, {0, 0, 52, 20}}, Control{w.CmdSave, {52, 0, 52, 20}},
                             Control{w.SolScale, {106, 2, 100, 16}},
                             Control{w.TxtScale, {206, 1, 48, 18}},
                             Control{w.CboScale, {254, 0, 84, 20}},
                             Control{w.CmdScale, {340, 0, 52, 20}}})
        EXPECT_EQ(c.widget->geometry(), c.place) << c.widget->metaObject()->className();

    EXPECT_EQ(w.CmdOpen->text(), QString::fromUtf8("打开(&O)"));
    EXPECT_EQ(w.CmdSave->text(), QString::fromUtf8("保存(&S)"));
    EXPECT_EQ(w.CmdScale->text(), QString::fromUtf8("生成(&c)"));
    EXPECT_EQ(w.CmdOpen->shortcut(), QKeySequence(Qt::ALT | Qt::Key_O));
    EXPECT_EQ(w.CmdSave->shortcut(), QKeySequence(Qt::ALT | Qt::Key_S));
    // The lower-case letter in the button's text still gives Alt+C.
    EXPECT_EQ(w.CmdScale->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));

    EXPECT_EQ(w.SolScale->minimum(), -30);
    EXPECT_EQ(w.SolScale->maximum(), 30);
    EXPECT_EQ(w.SolScale->pageStep(), 10);
    EXPECT_EQ(w.SolScale->singleStep(), 1);
    EXPECT_EQ(w.SolScale->value(), 10);
    // Slider value 10 is 2^(10/10) = 2, the same zoom the text below shows as a percentage.
    EXPECT_EQ(w.Zoom(), 2.0f);
    EXPECT_EQ(w.TxtScale->text(), QStringLiteral("200.00%"));
    EXPECT_TRUE(w.TxtScale->isReadOnly());
    EXPECT_EQ(w.TxtScale->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    ASSERT_EQ(w.CboScale->count(), 4);
    // Ties list index to method number, on which choosing a method by its index depends.
    for (int mode = 0; mode < 4; ++mode)
        EXPECT_EQ(w.CboScale->itemText(mode).toStdString(), ScaleModeName(mode));
    EXPECT_EQ(w.CboScale->currentText(), QString::fromUtf8("双线性内插值"));
    EXPECT_FALSE(w.CboScale->isEditable());

    // The designed filters first, with the other names of what opens, then
    // any file.
    EXPECT_EQ(w.OpenDialog().Filter,
              QString::fromUtf8("图像文件(*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.jpeg;*.gif;*.png;"
                                "*.BMP;*.JPG;*.JPEG;*.GIF;*.PNG|所有文件 (*)|*"));
    EXPECT_EQ(w.OpenDialog().Flags, 0x1004u);
    EXPECT_EQ(w.SaveDialog().Filter, QString::fromUtf8("BMP位图(*.bmp)|*.bmp;*.BMP|所有文件 (*)|*"));
    EXPECT_EQ(w.SaveDialog().Flags, 0x806u);

    // The viewport at the designed inner size: PicRect's border is 2 pixels.
    EXPECT_EQ(w.PicRect->geometry(), QRect(0, 20, 392, 273));
    // The border takes 2 pixels on each side: 392 - 4 = 388 and 273 - 4 = 269. Taking 16 more for
    // a scroll bar in each direction leaves the 372 x 253 of the clip area.
    EXPECT_EQ(w.PicRect->contentsRect().size(), QSize(388, 269));
    EXPECT_EQ(InPicRect(w.PicClip), QRect(0, 0, 372, 253));
    EXPECT_EQ(InPicRect(w.HSol), QRect(0, 253, 372, 16));
    EXPECT_EQ(InPicRect(w.VSol), QRect(372, 0, 16, 253));
    // The size of the picture box while nothing is loaded. Both scroll bars are off because it
    // fits the clip area.
    EXPECT_EQ(w.PicData->geometry(), QRect(0, 0, 16, 16));
    EXPECT_FALSE(w.HSol->isEnabled());
    EXPECT_FALSE(w.VSol->isEnabled());
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(FrmMainTest, ZoomTextFollowsTheSliderWithoutRescaling) {
    FrmMain& w = Start();
    struct Case {
        int slider;
        const char* text;
    };
    // The text is 2^(slider/10) as a percentage with two decimals: 2^-0.1 = 0.93303 gives 93.30%
    // and 2^2.9 = 7.4643 gives 746.43%.
    for (const Case& c : {Case{-30, "12.50%"}, Case{-1, "93.30%"}, Case{0, "100.00%"},
                          Case{1, "107.18%"}, Case{29, "746.43%"}, Case{30, "800.00%"}}) {
        w.SolScale->setValue(c.slider);
        EXPECT_EQ(w.TxtScale->text(), QString::fromLatin1(c.text)) << c.slider;
        EXPECT_EQ(w.Zoom(), ZoomFactorForSlider(c.slider)) << c.slider;
    }
    // Dragging the thumb changes the text as it goes; nothing is scaled.
    w.SolScale->setSliderDown(true);
    // With the slider held down this also emits sliderMoved, as a mouse drag does. The text must
    // follow before the release: 2^-1 is 50.00%.
    w.SolScale->setSliderPosition(-10);
    EXPECT_EQ(w.TxtScale->text(), QStringLiteral("50.00%"));
    w.SolScale->setSliderDown(false);
    // Had any of these moves run a scale, the result would hold pixels; without a picture a scale
    // could only have left a message.
    EXPECT_EQ(w.ResultPicture().DataPtr(), nullptr);
}

TEST_F(FrmMainTest, OpenShowsThePictureAtItsOwnSize) {
    FrmMain& w = Start();
    // A row of 5 pixels is 15 bytes and needs one of padding, so a reader that ignored the padding
    // would shift the rows after the first.
    const Picture picture = Gradient(5, 3);
    Open(WriteBmp("a.bmp", picture));

    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(PictureOf(w.LoadedPicture()), picture);
    EXPECT_EQ(w.PicData->geometry(), QRect(0, 0, 5, 3));
    EXPECT_EQ(Shown(), picture);  // upright: the top row of the file is on top
    EXPECT_EQ(PictureOf(w.PicData->grab().toImage()), picture);  // and painted so
    EXPECT_FALSE(w.HSol->isEnabled());
    EXPECT_FALSE(w.VSol->isEnabled());
    EXPECT_EQ(w.windowTitle(), kCaptionText);
}

TEST_F(FrmMainTest, OpenReadsJpegThroughTheDecoder) {
    FrmMain& w = Start();
    QImage jpeg(40, 30, QImage::Format_RGB32);
    jpeg.fill(QColor(200, 100, 50));
    // Ends the test here if the JPEG cannot be written, so that a failure further down speaks of
    // the window's reading and not of the test's file.
    ASSERT_TRUE(jpeg.save(Path("photo.jpg"), "JPEG", 95));
    Open(Path("photo.jpg"));

    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(w.LoadedPicture().Width(), 40);
    EXPECT_EQ(w.LoadedPicture().Height(), 30);
    EXPECT_EQ(w.PicData->size(), QSize(40, 30));
    // JPEG is lossy, so each channel may be off by 3. The picture has one colour, and its three
    // channels are far enough apart that swapping two of them would fail.
    const QRgb centre = w.PicData->grab().toImage().pixel(20, 15);
    EXPECT_NEAR(qRed(centre), 200, 3);
    EXPECT_NEAR(qGreen(centre), 100, 3);
    EXPECT_NEAR(qBlue(centre), 50, 3);
}

TEST_F(FrmMainTest, OpenReadsGif) {
    FrmMain& w = Start();
    // 3 x 2, four-colour table: blue red red / red red lime.
    WriteFile(Path("dots.gif"),
              {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x03, 0x00, 0x02, 0x00, 0xf1, 0x00, 0x00,
               0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x21,
               0xf9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x03,
               0x00, 0x02, 0x00, 0x00, 0x02, 0x03, 0x14, 0x0e, 0x51, 0x00, 0x3b});
    Open(Path("dots.gif"));
    EXPECT_TRUE(dialogs_.messages.empty());
    // Colours are written as 0xRRGGBB, row by row from the top. Blue sits in the first corner and
    // lime in the last, so a flipped or mirrored picture would not match.
    const Picture expected{3, 2, {0x0000FF, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0x00FF00}};
    EXPECT_EQ(PictureOf(w.LoadedPicture()), expected);
    EXPECT_EQ(Shown(), expected);
}

TEST_F(FrmMainTest, AFileThatIsNoPictureKeepsPictureResultAndView) {
    FrmMain& w = Start();
    const Picture picture = Gradient(6, 4);
    Open(WriteBmp("a.bmp", picture));
    ScaleAt(10);
    // Taken before the bad file is opened, since afterwards there would be nothing to compare
    // with.
    const std::vector<std::uint8_t> result = BytesOf(w.ResultPicture());
    const Picture shown = Shown();

    // The name ends in .bmp but the content is text, so it is the content that has the file
    // refused.
    WriteFile(Path("notes.bmp"), {'h', 'e', 'l', 'l', 'o', '\n'});
    Open(Path("notes.bmp"));

    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].title, QStringLiteral("Varnok_Scale"));
    EXPECT_EQ(dialogs_.messages[0].text, QString::fromUtf8("错误的图像文件"));
    EXPECT_EQ(PictureOf(w.LoadedPicture()), picture);
    EXPECT_EQ(BytesOf(w.ResultPicture()), result);
    EXPECT_EQ(Shown(), shown);
    // 6 x 4 at zoom 2 is 12 x 8: the window still shows the scaled result and has not fallen back
    // to the loaded picture.
    EXPECT_EQ(w.PicData->size(), QSize(12, 8));
}

TEST_F(FrmMainTest, EachDialogStartsInTheProgramFolderThenInItsOwnLastFolder) {
    FrmMain& w = Start();
    const QString programFolder = QCoreApplication::applicationDirPath();
    // The nested folder must exist before the second picture can be written into it.
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("typed/deeper")));
    const QString file = WriteBmp("a.bmp", Gradient(3, 3));
    const QString typed = WriteBmp("typed/deeper/b.bmp", Gradient(2, 2));

    Open(std::nullopt);  // cancelled: nothing happens, nothing is said
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(w.LoadedPicture().DataPtr(), nullptr);
    // A cancelled dialog does not count as used, so the next one starts in the program folder
    // again.
    EXPECT_FALSE(w.DialogUsedOnce(0));

    Open(file);
    Open(typed);  // a path typed into the name box, folders and all
    Open(file);
    // Each entry holds the settings as the dialog opened, before its answer took effect. Entry 2
    // therefore shows the folder of the file chosen in entry 1, and entry 3 that of the typed
    // path.
    ASSERT_EQ(dialogs_.openShown.size(), 4u);
    EXPECT_EQ(dialogs_.openShown[0].settings.InitDir, programFolder);
    EXPECT_EQ(dialogs_.openShown[1].settings.InitDir, programFolder);
    EXPECT_EQ(dialogs_.openShown[2].settings.InitDir, dir_.path());
    EXPECT_EQ(dialogs_.openShown[3].settings.InitDir, Path("typed/deeper"));
    EXPECT_TRUE(w.DialogUsedOnce(0));
    EXPECT_EQ(dialogs_.openShown[0].settings.Filter, w.OpenDialog().Filter);

    // The save dialog has its own first use and folder, and saving never
    // moves the open dialog's.
    Save(std::nullopt);
    // The picture opened above is still loaded, so the save dialog does appear. This answer moves
    // the save folder to typed, which the third save dialog must start in.
    Save(Path("typed/out.bmp"));
    Save(Path("out.bmp"));
    ASSERT_EQ(dialogs_.saveShown.size(), 3u);
    EXPECT_EQ(dialogs_.saveShown[0].settings.InitDir, programFolder);
    EXPECT_EQ(dialogs_.saveShown[1].settings.InitDir, programFolder);
    EXPECT_EQ(dialogs_.saveShown[2].settings.InitDir, Path("typed"));
    EXPECT_EQ(w.SaveDialog().InitDir, dir_.path());
    EXPECT_EQ(w.OpenDialog().InitDir, dir_.path());
    Open(std::nullopt);
    EXPECT_EQ(dialogs_.openShown.back().settings.InitDir, dir_.path());
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(FrmMainTest, ScaleWithNothingOpenedAsksForAPicture) {
    Start();
    window_->CmdScale->click();
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QString::fromUtf8("请打开图片")});
    // The refusal leaves no time in the caption.
    EXPECT_EQ(window_->windowTitle(), kCaptionText);
}

TEST_F(FrmMainTest, ScaleShowsTheResultAndTheTimeInTheCaption) {
    std::vector<std::int32_t> asked;  // Mode, nWidth, nHeight of each call
    // Noted inside the engine call, because the pointer is already back to normal when the click
    // returns.
    bool hourglass = false;
    FrmMain::Engine engine = FrmMain::Engine::Default();
    // Wraps the real engine: it notes the arguments and then scales as usual. It goes through
    // window_ because the reference w does not exist yet when the lambda is written.
    engine.ScaleDIB = [&](std::int32_t Mode, ClsDIB& DestDIB, const ClsDIB* SrcDIB,
                          std::int32_t nWidth, std::int32_t nHeight) {
        asked.insert(asked.end(), {Mode, nWidth, nHeight});
        hourglass = window_->cursor().shape() == Qt::WaitCursor;
        return ScaleDIB(Mode, DestDIB, SrcDIB, nWidth, nHeight);
    };
    FrmMain& w = Start(engine);
    Open(WriteBmp("a.bmp", Gradient(7, 5)));

    ScaleAt(10, kModeNearest);
    EXPECT_TRUE(dialogs_.messages.empty());
    // 7 x 5 at zoom 2: the window computes 14 x 10 and passes width before height.
    EXPECT_EQ(asked, (std::vector<std::int32_t>{kModeNearest, 14, 10}));
    EXPECT_TRUE(hourglass);
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(w.ResultPicture().Width(), 14);
    EXPECT_EQ(w.PicData->size(), QSize(14, 10));
    EXPECT_EQ(Shown(), PictureOf(w.ResultPicture()));
    // The real clock gives a time that cannot be foretold, so only its form is checked: thousands
    // separated by commas, then three decimals. The pattern is anchored so that nothing else may
    // stand in the title.
    const QRegularExpression caption(QRegularExpression::anchoredPattern(
        kCaptionText + QString::fromUtf8("    处理时间：\\d{1,3}(,\\d{3})*\\.\\d{3}秒")));
    EXPECT_TRUE(caption.match(w.windowTitle()).hasMatch()) << w.windowTitle().toStdString();

    // Every method, by its list index, and the rounding of the target size:
    // 7 x 0.5 = 3.5 and 5 x 0.5 = 2.5 round to the even 4 and 2.
    asked.clear();
    for (int mode = 0; mode < 4; ++mode) ScaleAt(-10, mode);
    // Four calls of three numbers each. One missing or extra call would change the length of the
    // list.
    EXPECT_EQ(asked, (std::vector<std::int32_t>{0, 4, 2, 1, 4, 2, 2, 4, 2, 3, 4, 2}));
    EXPECT_EQ(Shown(), PictureOf(w.ResultPicture()));
}

TEST_F(FrmMainTest, CaptionTimeIsFormattedFromTheMillisecondClock) {
    struct Case {
        std::uint32_t t1, t2;
        const char* seconds;
    };
    // The second case crosses the end of the 32-bit counter: 0x27 - 0xFFFFFFF0 wraps to 0x37,
    // which is 55 ms. The third is 1234572 - 5 = 1234567 ms and needs a thousands separator.
    for (const Case& c : {Case{1000, 1047, "0.047"}, Case{0xFFFFFFF0u, 0x27, "0.055"},
                          Case{5, 1234572, "1,234.567"}, Case{0, 0, "0.000"}}) {
        // Exactly one reading for the start and one for the end. A third call would take the front
        // of an empty queue, which is undefined, so neither opening a file nor anything else may
        // read this clock.
        std::deque<std::uint32_t> readings{c.t1, c.t2};
        FrmMain::Engine engine = FrmMain::Engine::Default();
        engine.timeGetTime = [&] {
            const std::uint32_t t = readings.front();
            readings.pop_front();
            return t;
        };
        FrmMain& w = Start(engine);
        Open(WriteBmp("a.bmp", Gradient(4, 4)));
        ScaleAt(10);
        EXPECT_EQ(w.windowTitle(), kCaptionText + QString::fromUtf8("    处理时间：") +
                                       QString::fromLatin1(c.seconds) + QString::fromUtf8("秒"));
        // The time of the last scale stays across an open.
        Open(WriteBmp("b.bmp", Gradient(3, 3)));
        EXPECT_TRUE(w.windowTitle().contains(QString::fromLatin1(c.seconds)));
        // Ends the window before readings goes out of scope, since its engine refers to it. It
        // also keeps the order right for the next round: Start would otherwise build the new
        // window first and then destroy the old one, which frees the pixel cursors.
        window_.reset();
    }
}

TEST_F(FrmMainTest, SameSizeIsAByteCopyForEveryMethod) {
    FrmMain& w = Start();
    const Picture picture = Gradient(5, 3);  // 15 bytes of pixels, 1 of padding a row
    const QString file = WriteBmp("a.bmp", picture);
    Open(file);
    for (int mode = 0; mode < 4; ++mode) {
        // Slider value 0 is a zoom of 1, so the target has the size of the source and the method
        // no longer matters.
        ScaleAt(0, mode);
        ASSERT_TRUE(dialogs_.messages.empty()) << mode;
        EXPECT_EQ(BytesOf(w.ResultPicture()), BytesOf(w.LoadedPicture())) << mode;
    }
    Save(Path("copy.bmp"));
    // Compares whole files, so header and padding must come out as in the file that was opened.
    EXPECT_EQ(ReadFile(Path("copy.bmp")), ReadFile(file));
}

TEST_F(FrmMainTest, ATargetOfOnePixelIsRefusedAndThePointerComesBack) {
    FrmMain& w = Start();
    Open(WriteBmp("a.bmp", Gradient(11, 40)));
    ScaleAt(-30);  // 11 x 0.125 = 1.375 -> 1: below the engine's 2

    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, QString::fromUtf8("处理失败"));
    EXPECT_EQ(dialogs_.messages[0].title, QStringLiteral("Varnok_Scale"));
    // waitCursor is the pointer state when the message appeared: the hourglass must be gone before
    // the user has to answer, not merely afterwards.
    EXPECT_FALSE(dialogs_.messages[0].waitCursor);
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(w.ResultPicture().DataPtr(), nullptr);
    EXPECT_EQ(w.windowTitle(), kCaptionText);
    // The height, 40 x 0.125 = 5, would have been accepted, so the width alone fails the scale.
    // The view stays on the loaded picture.
    EXPECT_EQ(w.PicData->size(), QSize(11, 40));
}

TEST_F(FrmMainTest, MemoryRunningOutInTheEngineIsAFailedScale) {
    // Captured by reference, so clearing it below makes the same window's engine work again.
    bool exhausted = true;
    FrmMain::Engine engine = FrmMain::Engine::Default();
    engine.ScaleDIB = [&](std::int32_t Mode, ClsDIB& DestDIB, const ClsDIB* SrcDIB,
                          std::int32_t nWidth, std::int32_t nHeight) -> bool {
        if (exhausted) {
            DestDIB.Create(nWidth, nHeight, 24, false);  // as the engine leaves it
            throw std::bad_alloc();
        }
        return ScaleDIB(Mode, DestDIB, SrcDIB, nWidth, nHeight);
    };
    FrmMain& w = Start(engine);
    Open(WriteBmp("a.bmp", Gradient(4, 4)));
    ScaleAt(10);

    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QString::fromUtf8("处理失败")});
    EXPECT_FALSE(dialogs_.messages[0].waitCursor);
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
    // The failing engine had already created the destination, so a null pointer here means the
    // window let go of the half-made result. Otherwise it could be shown or saved as if it were
    // finished.
    EXPECT_EQ(w.ResultPicture().DataPtr(), nullptr);
    EXPECT_EQ(w.windowTitle(), kCaptionText);

    exhausted = false;  // the program goes on
    ScaleAt(10);
    // 4 pixels at zoom 2. That the message count stays at 1 shows this second scale raised no new
    // failure.
    EXPECT_EQ(w.ResultPicture().Width(), 8);
    EXPECT_EQ(dialogs_.messages.size(), 1u);
}

TEST_F(FrmMainTest, SaveWritesTheResultElseTheLoadedPicture) {
    FrmMain& w = Start();
    w.CmdSave->click();
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QString::fromUtf8("没有处理的图片")});
    EXPECT_TRUE(dialogs_.saveShown.empty());  // no dialog without a picture
    // Drops the expected message so that the check at the end covers all the steps after it.
    dialogs_.messages.clear();

    const QString first = WriteBmp("first.bmp", Gradient(5, 3));
    Open(first);
    Save(Path("opened.bmp"));
    EXPECT_EQ(ReadFile(Path("opened.bmp")), ReadFile(first));

    ScaleAt(10);
    Save(Path("scaled"));  // saved under the name exactly as chosen
    const std::vector<std::uint8_t> scaled = ReadFile(Path("scaled"));
    const std::vector<std::uint8_t> result = BytesOf(w.ResultPicture());
    // A 24-bit BMP has 14 bytes of file header and 40 of picture header before its pixels.
    ASSERT_EQ(scaled.size(), 54 + result.size());
    // BMP stores the width at offset 18 and the height at 22, low byte first. 10 and 6 fit in that
    // byte, so reading one byte of each is enough.
    EXPECT_EQ(scaled[18], 10);  // width
    EXPECT_EQ(scaled[22], 6);   // height
    EXPECT_TRUE(std::equal(result.begin(), result.end(), scaled.begin() + 54));
    EXPECT_FALSE(QFile::exists(Path("scaled.bmp")));

    const QString second = WriteBmp("second.bmp", Gradient(2, 7));
    // Opening discards the scaled result. If it were kept, the save below would write the first
    // picture's enlargement instead of this one.
    Open(second);
    Save(Path("reopened.bmp"));
    EXPECT_EQ(ReadFile(Path("reopened.bmp")), ReadFile(second));
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(FrmMainTest, AFailingSaveSaysSoAndWhy) {
    Start();
    Open(WriteBmp("a.bmp", Gradient(3, 2)));
    // A folder with the chosen name cannot be opened as a file for writing, which gives a second
    // cause of failure beside the missing folder.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("taken.bmp")));
    Save(Path("no-such-folder/out.bmp"));
    Save(Path("taken.bmp"));  // a folder stands at the name
    EXPECT_EQ(dialogs_.MessageTexts(),
              (QStringList{QString::fromUtf8("保存失败"), QString::fromUtf8("保存失败")}));
    // The cause goes in the detail text, naming what could not be written.
    EXPECT_TRUE(dialogs_.messages[0].detail.contains(Path("no-such-folder")))
        << dialogs_.messages[0].detail.toStdString();
    EXPECT_TRUE(dialogs_.messages[1].detail.contains(Path("taken.bmp")))
        << dialogs_.messages[1].detail.toStdString();
    // The failed save must not create the missing folder.
    EXPECT_FALSE(QFile::exists(Path("no-such-folder")));
    // Other messages have no detail.
    dialogs_.messages.clear();
    Open(Path("missing.bmp"));
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].detail, QString());
}

TEST_F(FrmMainTest, ScrollBarsFitTheShownPicture) {
    FrmMain& w = Start();
    Open(WriteBmp("big.bmp", Gradient(1000, 800)));

    // Clip area 372 x 253 at the designed size.
    EXPECT_TRUE(w.HSol->isEnabled());
    // The range is what does not fit: 1000 - 372 = 628 columns, and 800 - 253 = 547 rows below.
    // One page is one clip area.
    EXPECT_EQ(w.HSol->maximum(), 1000 - 372);
    EXPECT_EQ(w.HSol->pageStep(), 372);
    EXPECT_TRUE(w.VSol->isEnabled());
    EXPECT_EQ(w.VSol->maximum(), 800 - 253);
    EXPECT_EQ(w.VSol->pageStep(), 253);

    w.HSol->setValue(w.HSol->maximum());
    w.VSol->setValue(100);
    // The picture moves against the scroll values, so values of 628 and 100 put its corner at
    // negative coordinates.
    EXPECT_EQ(w.PicData->pos(), QPoint(-628, -100));
    EXPECT_EQ(w.PicData->geometry().right(), w.PicClip->rect().right());
    const Picture clip = PictureOf(w.PicClip->grab().toImage());
    // The clip's first pixel is picture pixel (628, 100), and its last is (628 + 371, 100 + 252) =
    // (999, 352), the picture's last column.
    EXPECT_EQ(clip.At(0, 0), Gradient(1000, 800).At(628, 100));
    EXPECT_EQ(clip.At(371, 252), Gradient(1000, 800).At(999, 352));

    // Scaling keeps the values, clamped to the new ranges: 500 x 400.
    ScaleAt(-10);
    EXPECT_EQ(w.HSol->maximum(), 500 - 372);
    // The old value of 628 is cut to the new maximum of 128, while the vertical 100 stays because
    // 400 - 253 = 147 still allows it.
    EXPECT_EQ(w.HSol->value(), 128);
    EXPECT_EQ(w.VSol->value(), 100);
    EXPECT_EQ(w.PicData->pos(), QPoint(-128, -100));

    // A larger window lowers the maximum; the picture moves with the value.
    ASSERT_TRUE(ResizeAndWait(w, 420, 500));
    // 420 less 4 of border and 16 of scroll bar is 400; 500 less the 20 of the button row, 4 and
    // 16 is 460.
    EXPECT_EQ(InPicRect(w.PicClip).size(), QSize(400, 460));
    EXPECT_EQ(w.HSol->maximum(), 100);
    EXPECT_EQ(w.HSol->value(), 100);
    EXPECT_EQ(w.PicData->x(), -100);
    EXPECT_FALSE(w.VSol->isEnabled());  // 400 rows fit in 460
    EXPECT_EQ(w.VSol->value(), 0);
    EXPECT_EQ(w.PicData->y(), 0);

    // Opening again starts at the top left.
    Open(WriteBmp("wide.bmp", Gradient(900, 10)));
    EXPECT_EQ(w.HSol->value(), 0);
    EXPECT_EQ(w.PicData->pos(), QPoint(0, 0));
}

TEST_F(FrmMainTest, PicturesBeyondSixteenBitScrollRangesStillScrollToTheirEdge) {
    FrmMain& w = Start();
    Open(WriteBmp("strip.bmp", Gradient(40000, 2)));
    ASSERT_TRUE(dialogs_.messages.empty());

    // 39628 pixels of overflow: two pixels per scroll value.
    EXPECT_EQ(w.HSol->maximum(), 19814);
    // The page is halved with the range: 372 / 2 = 186 values still move the picture by one clip
    // width.
    EXPECT_EQ(w.HSol->pageStep(), 186);
    w.HSol->setValue(1000);
    EXPECT_EQ(w.PicData->x(), -2000);
    w.HSol->setValue(w.HSol->maximum());
    EXPECT_EQ(w.PicData->geometry().right(), w.PicClip->rect().right());
    const Picture clip = PictureOf(w.PicClip->grab().toImage());
    // At the maximum the offset is 19814 x 2 = 39628, so clip column 371 shows column 39999, the
    // last. Halving the range must not lose the final pixel.
    EXPECT_EQ(clip.At(371, 0), Gradient(40000, 2).At(39999, 0));
    EXPECT_EQ(clip.At(0, 1), Gradient(40000, 2).At(39999 - 371, 1));
}

TEST_F(FrmMainTest, TheWheelScrollsTheViewport) {
    FrmMain& w = Start();
    Open(WriteBmp("big.bmp", Gradient(1000, 800)));
    const auto wheel = [&](QPoint angle, Qt::KeyboardModifiers modifiers) {
        const QPointF at(10, 10);
        QWheelEvent event(at, w.PicData->mapToGlobal(at), QPoint(), angle, Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        // Sent to the picture box, since that is what lies under the pointer, although it is the
        // scroll bars that have to react.
        QApplication::sendEvent(w.PicData, &event);
    };
    // A notch of 120 scrolls as many lines as the desktop setting says, at 20 pixels a line: 3
    // lines would be 60.
    const int notch = QApplication::wheelScrollLines() * 20;
    wheel({0, -120}, Qt::NoModifier);
    EXPECT_EQ(w.VSol->value(), notch);
    EXPECT_EQ(w.PicData->y(), -notch);
    wheel({0, -120}, Qt::ShiftModifier);
    EXPECT_EQ(w.HSol->value(), notch);
    wheel({0, 240}, Qt::NoModifier);
    // 240 is two notches up from a value of one notch, so the value must stop at 0.
    EXPECT_EQ(w.VSol->value(), 0);
}

TEST_F(FrmMainTest, LayoutSurvivesAWindowSmallerThanItsScrollBars) {
    FrmMain& w = Start();
    Open(WriteBmp("big.bmp", Gradient(1000, 800)));
    ASSERT_TRUE(ResizeAndWait(w, 30, 30));
    // 30 less the 20 of the button row leaves 10. Inside, the clip height would be 10 - 4 - 16 =
    // -10.
    EXPECT_EQ(w.PicRect->size(), QSize(30, 10));
    // PicClip would need a negative size: that step is refused and the
    // others still run from what it kept.
    EXPECT_EQ(InPicRect(w.PicClip).size(), QSize(372, 253));
    EXPECT_TRUE(w.HSol->isEnabled());

    // Going back to the starting size must give the starting layout, so nothing of the refused
    // step may linger.
    ASSERT_TRUE(ResizeAndWait(w, 392, 293));
    EXPECT_EQ(InPicRect(w.PicClip), QRect(0, 0, 372, 253));
    EXPECT_EQ(InPicRect(w.HSol), QRect(0, 253, 372, 16));
    EXPECT_EQ(InPicRect(w.VSol), QRect(372, 0, 16, 253));

    w.showMinimized();
    // Gives the event loop time to deliver the change of state. Minimizing and restoring must
    // leave layout and scroll range as they were.
    QTest::qWait(20);
    w.showNormal();
    QTest::qWait(20);
    EXPECT_EQ(InPicRect(w.PicClip), QRect(0, 0, 372, 253));
    EXPECT_EQ(w.HSol->maximum(), 628);
}

TEST_F(FrmMainTest, UnloadReleasesThePixelCursors) {
    Start();
    Open(WriteBmp("a.bmp", Gradient(3, 3)));
    ASSERT_TRUE(PtrsReady());
    // Destroying the window is what unloads it. The check before it makes sure that there was
    // something to release.
    window_.reset();
    EXPECT_FALSE(PtrsReady());
}

// Sends a drag of `data` and, when the window takes it, the drop, to the
// widget under the pointer; true when the drop was taken.
bool DragAndDrop(QWidget* under, QMimeData* data) {
    const QPointF at(8, 8);
    // A drop counts only after its drag was accepted, as in a real drag, so a refused enter ends
    // the exchange here. The data stays the caller's.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &drop);
    QCoreApplication::processEvents();  // the file opens once the drop is answered
    return drop.isAccepted();
}

// The caller owns the data returned, and each caller here puts it in a unique_ptr. Local paths
// become file URLs, the form in which a file manager offers them.
QMimeData* FilesData(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

TEST_F(FrmMainTest, AFileFromOutsideOpensAsIfChosenInTheOpenDialog) {
    FrmMain& w = Start();
    // A bad file gives the dialog's message and leaves the window empty.
    WriteFile(Path("notes.jpg"), {'h', 'i', '\n'});
    w.OpenChosenFile(Path("notes.jpg"));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QString::fromUtf8("错误的图像文件")});
    EXPECT_EQ(w.LoadedPicture().DataPtr(), nullptr);
    // The picture box still has the size it starts with, so the failed file changed nothing on
    // screen.
    EXPECT_EQ(w.PicData->size(), QSize(16, 16));

    const Picture picture = Gradient(5, 3);
    w.OpenChosenFile(WriteBmp("a.bmp", picture));
    EXPECT_EQ(PictureOf(w.LoadedPicture()), picture);
    EXPECT_EQ(Shown(), picture);
    // The open dialog then starts beside the file.
    Open(std::nullopt);
    EXPECT_EQ(dialogs_.openShown.back().settings.InitDir, dir_.path());
}

TEST_F(FrmMainTest, ADroppedFileOpensAndOtherDropsAreRefused) {
    FrmMain& w = Start();
    const Picture first = Gradient(4, 3);
    const QString a = WriteBmp("a.bmp", first);
    const QString b = WriteBmp("b.bmp", Gradient(2, 2));

    std::unique_ptr<QMimeData> two(FilesData({a, b}));
    std::unique_ptr<QMimeData> folder(FilesData({dir_.path()}));
    std::unique_ptr<QMimeData> text(new QMimeData);
    text->setText(a);
    std::unique_ptr<QMimeData> remote(new QMimeData);
    remote->setUrls({QUrl(QStringLiteral("https://example.org/a.bmp"))});
    // Two files, a folder, a path given as plain text and a web address: each misses being exactly
    // one local file in its own way.
    for (QMimeData* refused : {two.get(), folder.get(), text.get(), remote.get()})
        EXPECT_FALSE(DragAndDrop(w.PicData, refused)) << refused->formats().join(u' ').toStdString();
    EXPECT_EQ(w.LoadedPicture().DataPtr(), nullptr);

    std::unique_ptr<QMimeData> one(FilesData({a}));
    EXPECT_TRUE(DragAndDrop(w.PicData, one.get()));
    EXPECT_EQ(PictureOf(w.LoadedPicture()), first);
    EXPECT_EQ(Shown(), first);

    // A dropped file that is no picture says so, as the dialog's would.
    WriteFile(Path("notes.bmp"), {'x'});
    std::unique_ptr<QMimeData> bad(FilesData({Path("notes.bmp")}));
    // Dropped on a button this time, so the whole window takes files and not just the picture
    // area. The drop is accepted although the file is bad, because its content is looked at only
    // when it is opened.
    EXPECT_TRUE(DragAndDrop(w.CmdScale, bad.get()));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QString::fromUtf8("错误的图像文件")});
    EXPECT_EQ(PictureOf(w.LoadedPicture()), first);
}

// Adds an active window to the fixture, because keyboard focus, and with it focusWidget(), needs
// one.
class FrmMainKeysTest : public FrmMainTest {
protected:
    FrmMain& StartActive() {
        FrmMain& w = Start();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return w;
    }
    // Goes to whatever has the focus at that moment, so a test must set the focus before its first
    // key, and each Tab decides where the next key lands.
    static void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }
};

TEST_F(FrmMainKeysTest, TabVisitsTheRowInOrderThenTheViewport) {
    FrmMain& w = StartActive();
    w.CmdOpen->setFocus(Qt::TabFocusReason);
    // The expected order ends with CmdOpen again to show that Tab wraps around. TxtScale and the
    // scroll bars are not in it and must be passed over.
    const std::vector<QWidget*> row{w.CmdOpen, w.CmdSave, w.SolScale, w.CboScale,
                                    w.CmdScale, w.PicRect, w.CmdOpen};
    std::vector<QWidget*> visited{QApplication::focusWidget()};
    for (std::size_t i = 1; i < row.size(); ++i) {
        Press(Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(visited, row);
    Press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), w.PicRect);
}

TEST_F(FrmMainKeysTest, FocusedSliderAndViewportShowAMark) {
    FrmMain& w = StartActive();
    // The focus is put on the save button first so that both pictures are taken unfocused. One Tab
    // then reaches the slider, and three more pass the list and the scale button to the viewport.
    w.CmdSave->setFocus(Qt::TabFocusReason);
    const QImage slider = w.SolScale->grab().toImage();
    const QImage viewport = w.PicRect->grab().toImage();
    Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.SolScale);
    EXPECT_NE(w.SolScale->grab().toImage(), slider);
    for (int i = 0; i < 3; ++i) Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.PicRect);
    const QImage marked = w.PicRect->grab().toImage();
    const QColor highlight = w.palette().color(QPalette::Active, QPalette::Highlight);
    // Checks that the corner was not already in the highlight colour without focus; otherwise the
    // corner checks below would prove nothing.
    EXPECT_NE(viewport.pixelColor(0, 0), highlight);
    for (const QPoint corner : {QPoint(0, 0), QPoint(marked.width() - 1, marked.height() - 1)})
        EXPECT_EQ(marked.pixelColor(corner), highlight) << corner.x() << ", " << corner.y();
    // Only the border: the picture's area is not covered.
    EXPECT_EQ(w.PicRect->contentsRect().topLeft(), QPoint(2, 2));
}

TEST_F(FrmMainKeysTest, SliderKeysGoTheNaturalWay) {
    FrmMain& w = StartActive();
    w.SolScale->setFocus(Qt::TabFocusReason);
    struct Case {
        int key;
        int value;
    };
    for (const Case& c : {Case{Qt::Key_Right, 1}, Case{Qt::Key_Up, 1}, Case{Qt::Key_Left, -1},
                          Case{Qt::Key_Down, -1}, Case{Qt::Key_PageUp, 10},
                          Case{Qt::Key_PageDown, -10}, Case{Qt::Key_Home, -30},
                          Case{Qt::Key_End, 30}}) {
        // Back to 0 before each key, so every expected value is the effect of that key alone. The
        // last case leaves the slider at 30, which the text check after the loop relies on.
        w.SolScale->setValue(0);
        Press(c.key);
        EXPECT_EQ(w.SolScale->value(), c.value) << QKeySequence(c.key).toString().toStdString();
    }
    // The percent text follows, as it does for the mouse.
    EXPECT_EQ(w.TxtScale->text(), QStringLiteral("800.00%"));
}

TEST_F(FrmMainKeysTest, ArrowAndPageKeysScrollTheFocusedViewport) {
    FrmMain& w = StartActive();
    Open(WriteBmp("big.bmp", Gradient(1000, 800)));
    w.PicRect->setFocus(Qt::TabFocusReason);
    // The cases build on one another, each starting where the last ended. Page Down adds 253 to
    // 20, with Shift it adds 372 to the horizontal 20, and End goes to the vertical 547. Shift
    // with Page Up takes 372 back to 0.
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QPoint values;  // HSol, VSol after the key
    };
    // Clip area 372 x 253; bars at most 628 and 547.
    for (const Case& c : {Case{Qt::Key_Right, {}, {20, 0}}, Case{Qt::Key_Down, {}, {20, 20}},
                          Case{Qt::Key_PageDown, {}, {20, 273}},
                          Case{Qt::Key_PageDown, Qt::ShiftModifier, {392, 273}},
                          Case{Qt::Key_End, {}, {392, 547}}, Case{Qt::Key_Up, {}, {392, 527}},
                          Case{Qt::Key_Left, {}, {372, 527}},
                          Case{Qt::Key_PageUp, Qt::ShiftModifier, {0, 527}},
                          Case{Qt::Key_Home, {}, {0, 0}}}) {
        Press(c.key, c.modifiers);
        EXPECT_EQ(QPoint(w.HSol->value(), w.VSol->value()), c.values)
            << QKeySequence(c.key | c.modifiers).toString().toStdString();
        // The picture must have moved along with the bars by the time the key press returns, one
        // pixel per value at this size.
        EXPECT_EQ(w.PicData->pos(), -c.values);
    }
    // Tab still leaves the viewport.
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.CmdOpen);
}

}  // namespace
}  // namespace scale::ui
