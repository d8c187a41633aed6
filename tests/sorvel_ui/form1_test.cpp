// Form1 driven end to end offscreen: its dialogs answer from a script, and
// the checks read the window's real state (captions, texts, scroll bars, the
// grids and the pixels of the persistent image).
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "decode_reason.h"
#include "form1.h"
#include "picture_files.h"
#include "platform/picture.h"
#include "core/pixel_memory.h"
#include "zoomdemo/run_zoom.h"

namespace {

using sorvel::Form1;
using sorvel::MsgIcon;
using sorvel_test::Pattern;
using sorvel_test::Rgb;
using sorvel_test::Rgba;
using sorvel_test::WriteTempFile;

// One application for the whole run, gone before the program's exit
// handlers take Qt's own globals down.
class QtApplicationEnvironment final : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    // QApplication keeps references to argc and argv, so both live here as members. They are
    // declared before app_ and therefore outlast it.
    int argc_ = 1;
    char name_[16] = "test_sorvel_ui";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};
// Registration happens during static initialisation, ahead of the test run, and googletest takes
// ownership of the environment. The variable exists just to make the call run; the QApplication
// itself is built later, in SetUp.
[[maybe_unused]] const auto* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

struct Message {
    QString text;
    QString title;
    MsgIcon icon;
};

// Replaces the form's dialogs. Open dialogs take their answers from the front of the queue, and
// the arguments of each call are kept in order for the checks.
class ScriptedDialogs final : public sorvel::Form1Dialogs {
public:
    std::deque<std::optional<QString>> answers;  // one per open dialog
    std::vector<QString> filters;
    std::vector<QString> folders;  // where each showing started
    std::vector<Message> messages;

    std::optional<QString> ShowOpen(QWidget*, const QString& filter,
                                    const QString& folder) override {
        // Recorded before the answer is looked up, so a cancelled showing counts as well.
        filters.push_back(filter);
        folders.push_back(folder);
        // With no answer left the dialog cancels, just as it does for a queued nullopt.
        if (answers.empty()) return std::nullopt;
        std::optional<QString> answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void MsgBox(QWidget*, const QString& text, const QString& title, MsgIcon icon) override {
        messages.push_back({text, title, icon});
    }
};

const QString kStartCaption = QStringLiteral("快速Sorvel演示(图像大小最好在800×800之内)");
const QString kTooLarge = QStringLiteral("图像太大无法处理，请另选图像！");

// Bytes 0 to 2 of grid pixel (x, row), both from 0, row 0 the bottom row.
Rgb GridRgb(const zoomdemo::PixelGrid& grid, int x, int row) {
    // The cast widens before the multiplication, so the offset is not computed in int. In a grid 7
    // wide, pixel (2, 1) starts at byte (7 + 2) * 4 = 36. Blue lies first in memory, hence the
    // reversed order below.
    const std::uint8_t* p = grid.Data() + (static_cast<std::ptrdiff_t>(row) * grid.Width() + x) * 4;
    return {p[2], p[1], p[0]};
}

Rgb BoxRgb(const sorvel::PictureBox& box, int x, int y) {
    // Red sits in bits 16 to 23; each narrowing cast keeps the low byte of its shift. Here y
    // counts from the top, unlike the row of GridRgb.
    const std::uint32_t p = box.PixelAt(x, y);
    return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
            static_cast<std::uint8_t>(p)};
}

constexpr Rgb kBlack{0, 0, 0};

std::string PatternBmp(int width, int height) {
    // The size is part of the name, so pictures of different sizes in one test do not overwrite
    // each other, while the same size gives the same name again.
    return WriteTempFile("pattern_" + std::to_string(width) + "x" + std::to_string(height) + ".bmp",
                         sorvel_test::Bmp24(width, height, Pattern));
}

// Gives each test a fresh form on scripted dialogs. Choose and Process press the real buttons, so
// the tests go through the same path as a user, including a button that is switched off.
class Form1Test : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<Form1>(dialogs);
        form->show();
    }

    void Choose(std::optional<std::string> path) {
        // The answer has to be queued before the click, because the dialog asks for it while the
        // click is handled.
        dialogs.answers.push_back(path ? std::optional(QString::fromStdString(*path))
                                       : std::nullopt);
        QTest::mouseClick(form->Command1, Qt::LeftButton);
    }
    void Process() { QTest::mouseClick(form->Command2, Qt::LeftButton); }

    // A failed ASSERT returns from this helper alone; the calling test goes on with its next line.
    void ExpectBoxShowsPattern(int width, int height) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(BoxRgb(*form->PIC, x, y), Pattern(x, y)) << "at " << x << ", " << y;
    }
    void ExpectBoxBlack() {
        // The bounds are the box's present size, so this works for the empty viewport as well as
        // for a box that has taken a picture's size.
        for (int y = 0; y < form->PIC->ScaleHeight(); ++y)
            for (int x = 0; x < form->PIC->ScaleWidth(); ++x)
                ASSERT_EQ(BoxRgb(*form->PIC, x, y), kBlack) << "at " << x << ", " << y;
    }

    // Declared before form, so it is built first and destroyed last: the form is constructed on
    // it.
    ScriptedDialogs dialogs;
    std::unique_ptr<Form1> form;
};

TEST_F(Form1Test, StartsWithTheDesignedControlsAndNoPicture) {
    EXPECT_EQ(form->windowTitle(), kStartCaption);
    EXPECT_EQ(form->Command1->text(), QStringLiteral("选择图片"));
    EXPECT_EQ(form->Command2->text(), QStringLiteral("Sorvel处理"));
    EXPECT_EQ(form->Label1->text(), QStringLiteral("缩放比例选择"));
    EXPECT_EQ(form->Label2->text(), QString());
    EXPECT_EQ(form->txtMag->text(), QStringLiteral("1"));
    EXPECT_TRUE(form->txtMag->isReadOnly());

    EXPECT_FALSE(form->HSBMag->isEnabled());
    EXPECT_EQ(form->HSBMag->minimum(), 1);
    EXPECT_EQ(form->HSBMag->maximum(), 50);
    // The slider counts in tenths: 10 stands for a magnification of 1, and the lowest position, 1,
    // for 0.1.
    EXPECT_EQ(form->HSBMag->value(), 10);
    EXPECT_EQ(form->Mag(), 1.0f);
    EXPECT_FALSE(form->HorzSB->isEnabled());
    EXPECT_FALSE(form->VertSB->isEnabled());
    // Nothing to process yet.
    EXPECT_FALSE(form->Command2->isEnabled());
    EXPECT_TRUE(form->SrcGrid().Empty());

    // The rectangles are relative to each control's parent, so PIC's (0, 0) is the corner of the
    // frame that holds it and not a place in the window.
    const struct {
        QWidget* control;
        QRect place;
    } places[] = {
        {form->Command1, {536, 8, 89, 25}},  {form->Label1, {536, 48, 97, 25}},
        {form->HSBMag, {536, 72, 89, 17}},   {form->txtMag, {560, 88, 49, 18}},
        {form->Command2, {536, 120, 89, 25}}, {form->Label2, {528, 152, 105, 25}},
        {form->Frame1, {0, 0, 513, 433}},    {form->PIC, {0, 0, 513, 433}},
        {form->HorzSB, {0, 432, 513, 17}},   {form->VertSB, {512, 0, 17, 433}},
    };
    for (const auto& [control, place] : places)
        EXPECT_EQ(control->geometry(), place) << control->metaObject()->className();
    EXPECT_EQ(form->size(), QSize(632, 453));
    ExpectBoxBlack();
}

TEST_F(Form1Test, CancelledDialogChangesNothing) {
    Choose(std::nullopt);
    // One recorded filter proves that the dialog was really shown; without it the checks below
    // would also pass if the click had done nothing.
    ASSERT_EQ(dialogs.filters.size(), 1u);
    EXPECT_EQ(dialogs.filters[0],
              QStringLiteral("Pictures (*.bmp *.gif *.jpg *.jpeg *.png *.wmf *.ico *.cur *.BMP *.GIF "
                             "*.JPG *.JPEG *.PNG *.WMF *.ICO *.CUR);;All files (*)"));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(form->windowTitle(), kStartCaption);
    EXPECT_FALSE(form->HSBMag->isEnabled());
    EXPECT_TRUE(form->SrcGrid().Empty());
}

TEST_F(Form1Test, ChosenPictureIsShownAndCapturedBottomRowFirst) {
    const std::string path = PatternBmp(7, 5);
    Choose(path);

    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(form->windowTitle(),
              QStringLiteral("快速Sorvel演示--") + QString::fromStdString(path) +
                  QStringLiteral(" ( 7 × 5 )"));
    // The box shrinks from 513 x 433 to the picture, so its whole surface can be compared.
    EXPECT_EQ(form->PIC->size(), QSize(7, 5));
    ExpectBoxShowsPattern(7, 5);

    const zoomdemo::PixelGrid& grid = form->SrcGrid();
    ASSERT_EQ(grid.Width(), 7);
    ASSERT_EQ(grid.Height(), 5);
    EXPECT_EQ(form->SrcW(), 7);
    EXPECT_EQ(form->SrcH(), 5);
    // Grid row 0 is the bottom of the picture: it must equal Pattern(x, 4), and grid row 4 must
    // equal Pattern(x, 0).
    for (int row = 0; row < 5; ++row)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(GridRgb(grid, x, row), Pattern(x, 4 - row)) << x << ", " << row;

    EXPECT_TRUE(form->HSBMag->isEnabled());
    // The start value of 50 gives way to a maximum that depends on the picture's size; the label
    // shows it divided by ten.
    EXPECT_EQ(form->HSBMag->maximum(), 100);
    EXPECT_EQ(form->Label1->text(), QStringLiteral("缩放比例选择(0.1--10)"));
    EXPECT_TRUE(form->Command2->isEnabled());
    EXPECT_FALSE(form->HorzSB->isEnabled());
    EXPECT_FALSE(form->VertSB->isEnabled());
}

// One picture size with the slider maximum it must lead to, in tenths, and the label that states
// the same range: 90 goes with 0.1 to 9.
struct SliderCase {
    int width, height;
    int max;
    const char* label;
};

// Adds a size parameter to the form fixture, so each case starts from a new form with no earlier
// picture's maximum.
class SliderMaximumTest : public Form1Test, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(SliderMaximumTest, FollowsTheLargerSide) {
    const SliderCase c = GetParam();
    Choose(PatternBmp(c.width, c.height));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(form->HSBMag->maximum(), c.max);
    EXPECT_EQ(form->Label1->text(), QString::fromUtf8(c.label));
}

// 215 and 216, like 819 and 820, lie on the two sides of a change in the maximum. The cases with
// the larger number second show that height counts as width does. 1024 is the largest side the
// form accepts; 1025 is refused in a later test.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, SliderMaximumTest,
    ::testing::Values(SliderCase{215, 1, 100, "缩放比例选择(0.1--10)"},
                      SliderCase{216, 1, 90, "缩放比例选择(0.1--9)"},
                      SliderCase{3, 216, 90, "缩放比例选择(0.1--9)"},
                      SliderCase{819, 2, 30, "缩放比例选择(0.1--3)"},
                      SliderCase{820, 2, 20, "缩放比例选择(0.1--2)"},
                      SliderCase{1024, 1, 20, "缩放比例选择(0.1--2)"},
                      SliderCase{1, 1024, 20, "缩放比例选择(0.1--2)"}));

TEST_F(Form1Test, TheTwoLineRangeLabelClearsTheSliderBelowIt) {
    QFont programFont(QStringLiteral("Noto Sans CJK SC"));  // as the program sets it
    programFont.setPixelSize(12);
    form->Label1->setFont(programFont);
    Choose(PatternBmp(819, 2));
    ASSERT_EQ(form->Label1->text(), QStringLiteral("缩放比例选择(0.1--3)"));
    // The label's last row lies under the slider; the row above it stays
    // clear, and the second line is drawn above that.
    const QImage label = form->Label1->grab().toImage();
    // Counts the pixels of one row darker than mid grey; each true comparison adds 1.
    const auto inkIn = [&](int row) {
        int dark = 0;
        for (int x = 0; x < label.width(); ++x) dark += qGray(label.pixel(x, row)) < 0x80;
        return dark;
    };
    // The label covers rows 48 to 72 of the window and the slider starts at 72. Of the label's 25
    // rows, row 24 is therefore covered and row 23, tested here, is the last one in the open.
    EXPECT_EQ(inkIn(label.height() - 2), 0);
    // Without this count a label cut down to a single line would also leave row 23 clear and pass.
    int secondLine = 0;
    for (int row = 13; row < label.height() - 2; ++row) secondLine += inkIn(row);
    EXPECT_GT(secondLine, 0);
}

TEST_F(Form1Test, SliderValueDropsToASmallerNewMaximum) {
    Choose(PatternBmp(215, 1));
    // 100 is possible because a picture 215 wide allows it. The next one, 1024 wide, allows 20, so
    // the value must fall to 20 and the magnification to 2 without anyone moving the slider.
    form->HSBMag->setValue(100);
    EXPECT_EQ(form->txtMag->text(), QStringLiteral("10"));
    Choose(PatternBmp(1024, 1));
    EXPECT_EQ(form->HSBMag->value(), 20);
    EXPECT_EQ(form->Mag(), 2.0f);
    EXPECT_EQ(form->txtMag->text(), QStringLiteral("2"));
}

TEST_F(Form1Test, MagnificationTextUsesTheDecimalSeparator) {
    Choose(PatternBmp(9, 7));
    form->HSBMag->setValue(25);
    EXPECT_EQ(form->Mag(), 2.5f);
    // The separator comes from the system's locale, so the test holds on machines that write 2,5
    // as well as on those that write 2.5.
    EXPECT_EQ(form->txtMag->text(), QStringLiteral("2") + QLocale::system().decimalPoint() +
                                        QStringLiteral("5"));
    form->HSBMag->setValue(1);
    // A value below one keeps its leading zero.
    EXPECT_EQ(form->txtMag->text(), QStringLiteral("0") + QLocale::system().decimalPoint() +
                                        QStringLiteral("1"));
}

TEST_F(Form1Test, ArrowKeysStepTheMagnification) {
    Choose(PatternBmp(9, 7));
    QTest::keyClick(form->HSBMag, Qt::Key_Right);
    EXPECT_EQ(form->HSBMag->value(), 11);
    QTest::keyClick(form->HSBMag, Qt::Key_Left);
    QTest::keyClick(form->HSBMag, Qt::Key_Left);
    EXPECT_EQ(form->HSBMag->value(), 9);
    // An exact comparison of floats: Mag has to give the same single-precision value as the
    // literal, not merely one close to it.
    EXPECT_EQ(form->Mag(), 0.9f);
}

TEST_F(Form1Test, TooLargePictureIsRefusedAndEmptiesTheViewport) {
    const std::string first = PatternBmp(7, 5);
    Choose(first);
    const QString caption = form->windowTitle();
    // A copy of the bytes, since the grid belongs to the form and a later choice could change it
    // under a reference.
    const std::vector<std::uint8_t> grid(form->SrcGrid().Bytes().begin(),
                                         form->SrcGrid().Bytes().end());

    // Each pair exceeds the limit of 1024 by one on a single side, so width and height are tested
    // apart.
    for (const auto& [width, height] : {std::pair{1025, 1}, std::pair{1, 1025}}) {
        // Emptied so that the count of one below belongs to this round.
        dialogs.messages.clear();
        Choose(PatternBmp(width, height));
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, kTooLarge);
        EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("警告"));
        EXPECT_EQ(dialogs.messages[0].icon, MsgIcon::Exclamation);
        // The refusal blanks the box but leaves the caption, the slider range and the captured
        // grid of the first picture as they were.
        EXPECT_EQ(form->windowTitle(), caption);
        EXPECT_EQ(form->HSBMag->maximum(), 100);
        EXPECT_TRUE(std::equal(grid.begin(), grid.end(), form->SrcGrid().Bytes().begin(),
                               form->SrcGrid().Bytes().end()));
        ExpectBoxBlack();
    }
}

TEST_F(Form1Test, UnreadableFileIsReportedAndChangesNothing) {
    Choose(PatternBmp(7, 5));
    const QString caption = form->windowTitle();
    // The two signature bytes mark it as a BMP, but it ends after seven bytes. That makes the
    // reason an early end of data and not an unknown format.
    const std::string bad = WriteTempFile("bad.bmp", {'B', 'M', 1, 2, 3, 4, 5});
    Choose(bad);

    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The reason in the window's language, not the decoder's English.
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("无法读取图片：") + QString::fromStdString(bad) +
                                            QStringLiteral("\n文件不完整：图片数据提前结束。"));
    EXPECT_EQ(dialogs.messages[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(form->windowTitle(), caption);
    EXPECT_EQ(form->SrcGrid().Width(), 7);
    // Unlike a picture that is too large, an unreadable one leaves the old picture in view.
    ExpectBoxShowsPattern(7, 5);
}

TEST_F(Form1Test, ProcessButtonDoesNothingBeforeACapture) {
    // The click meets a disabled button; the direct call after it reaches the handler's own check.
    Process();
    form->Command2_Click();  // even when called past the disabled button
    EXPECT_TRUE(form->DestGrid().Empty());
    EXPECT_EQ(form->Label2->text(), QString());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Form1Test, ProcessButtonIsOffWhileTheResultWouldBeEmpty) {
    Choose(PatternBmp(4, 9));
    // The height would still come out as 1, from 0.9; one side of zero is enough to switch the
    // button off.
    form->HSBMag->setValue(1);  // 4 x 0.1 rounds to 0
    EXPECT_FALSE(form->Command2->isEnabled());
    form->Command2_Click();
    EXPECT_TRUE(form->DestGrid().Empty());
    // At 0.2 the sides are 0.8 and 1.8, which round to 1 and 2, so there is a result again.
    form->HSBMag->setValue(2);
    EXPECT_TRUE(form->Command2->isEnabled());

    // 5 x 0.1 in single precision is just above one half.
    Choose(PatternBmp(5, 5));
    form->HSBMag->setValue(1);
    // An exact half would go to the even neighbour, 0, and turn the button off. The small excess
    // is what yields a result of 1 x 1.
    ASSERT_TRUE(form->Command2->isEnabled());
    Process();
    EXPECT_EQ(form->DestW(), 1);
    EXPECT_EQ(form->DestH(), 1);
}

TEST_F(Form1Test, ProcessZoomsTheSourceAndShowsTheResultUpright) {
    Choose(PatternBmp(9, 7));
    form->HSBMag->setValue(25);
    Process();

    // 22.5 and 17.5 go to the even neighbours.
    ASSERT_EQ(form->DestW(), 22);
    ASSERT_EQ(form->DestH(), 18);
    std::optional<zoomdemo::PixelGrid> expected = zoomdemo::PixelGrid::Zeroed(22, 18);
    ASSERT_TRUE(expected);
    zoomdemo::ZoomParams params;
    // The expected pixels come from calling RunZoom directly with default parameters on the same
    // source. This ties the form to RunZoom's output but does not check the arithmetic of the
    // zoom.
    zoomdemo::RunZoom(params, form->SrcGrid(), *expected, 2.5f);
    EXPECT_TRUE(form->DestGrid() == *expected);

    EXPECT_EQ(form->PIC->size(), QSize(22, 18));
    // The box counts rows from the top and the grid from the bottom, so box row 0 is compared with
    // grid row 17.
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 22; ++x)
            ASSERT_EQ(BoxRgb(*form->PIC, x, y), GridRgb(*expected, x, 17 - y)) << x << ", " << y;
    // The time differs from run to run, so just its form is checked: whole digits between the
    // fixed words.
    EXPECT_TRUE(form->Label2->text().contains(QRegularExpression(QStringLiteral("^耗时：\\d+ 毫数$"))))
        << form->Label2->text().toStdString();
    EXPECT_TRUE(dialogs.messages.empty());

    // A new picture lets go of the old result.
    Choose(PatternBmp(7, 5));
    EXPECT_TRUE(form->DestGrid().Empty());
}

TEST_F(Form1Test, SameSizeCopiesThePictureExceptTheFirstColumnAndRow) {
    Choose(PatternBmp(5, 3));
    // The slider still stands at its start value of 10, so the magnification is 1.
    Process();
    ASSERT_EQ(form->DestW(), 5);
    ASSERT_EQ(form->DestH(), 3);
    // Of the 15 pixels, the 8 with x from 1 to 4 and y from 0 to 1 carry the pattern; the other 7
    // are black.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // The bottom row and the left column are never written.
            const Rgb expected = (x == 0 || y == 2) ? kBlack : Pattern(x, y);
            ASSERT_EQ(BoxRgb(*form->PIC, x, y), expected) << x << ", " << y;
        }
}

TEST_F(Form1Test, ScrollBarsFitThePictureAndMoveIt) {
    Choose(PatternBmp(600, 500));
    EXPECT_TRUE(form->HorzSB->isEnabled());
    // The maximum is what does not fit in the 513 x 433 viewport: 600 - 513 = 87 across and 500 -
    // 433 = 67 down. The page step is a tenth of the picture's side.
    EXPECT_EQ(form->HorzSB->maximum(), 87);
    EXPECT_EQ(form->HorzSB->pageStep(), 60);
    EXPECT_TRUE(form->VertSB->isEnabled());
    EXPECT_EQ(form->VertSB->maximum(), 67);
    EXPECT_EQ(form->VertSB->pageStep(), 50);

    form->HorzSB->setValue(40);
    form->VertSB->setValue(67);
    // Scrolling moves the box the opposite way under the frame.
    EXPECT_EQ(form->PIC->pos(), QPoint(-40, -67));

    // A result of its own size starts again at the origin.
    form->HSBMag->setValue(20);
    Process();
    // The bars stood at 40 and 67, both within the new ranges, so zeros here mean a reset and not
    // a clamped value.
    EXPECT_EQ(form->HorzSB->value(), 0);
    EXPECT_EQ(form->VertSB->value(), 0);
    EXPECT_EQ(form->PIC->pos(), QPoint(0, 0));
    EXPECT_EQ(form->HorzSB->maximum(), 1200 - 513);
    EXPECT_EQ(form->HorzSB->pageStep(), 120);
    EXPECT_EQ(form->VertSB->maximum(), 1000 - 433);
    EXPECT_EQ(form->VertSB->pageStep(), 100);
}

TEST_F(Form1Test, ResultWidthsAtTheScrollBarEdges) {
    // A width of 513 just fits and leaves the bar off, so the last two numbers of that row go
    // unchecked. For the others the maximum is the result's width less 513: 1000 gives 487 and
    // 1025 gives 512.
    const struct {
        int srcWidth, slider;
        bool enabled;
        int max, largeChange;
    } cases[] = {
        {513, 10, false, 0, 0},
        {500, 20, true, 487, 100},   // 1000 wide
        {205, 50, true, 512, 102},   // 1025 wide: 102.5 goes to 102
    };
    for (const auto& c : cases) {
        Choose(PatternBmp(c.srcWidth, 3));
        // Set after Choose, because the new picture first fixes the maximum that this value must
        // fit under.
        form->HSBMag->setValue(c.slider);
        Process();
        EXPECT_EQ(form->HorzSB->isEnabled(), c.enabled) << c.srcWidth;
        if (c.enabled) {
            EXPECT_EQ(form->HorzSB->maximum(), c.max) << c.srcWidth;
            EXPECT_EQ(form->HorzSB->pageStep(), c.largeChange) << c.srcWidth;
        }
        // Even at five times its size the picture is 15 high, far below 433.
        EXPECT_FALSE(form->VertSB->isEnabled());
    }
}

TEST_F(Form1Test, MouseWheelScrollsTheViewport) {
    Choose(PatternBmp(600, 500));
    // Sends a wheel turn straight to the target. An angle of 120 is one notch, and a negative one
    // turns towards the user.
    const auto turn = [&](QWidget* target, QPoint angle, Qt::KeyboardModifiers modifiers) {
        QWheelEvent wheel(QPointF(10, 10), form->mapToGlobal(QPointF(10, 10)), QPoint(), angle,
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    };
    // Turns over the picture reach the frame (sent events are not passed
    // on to parents, so the test sends them there).
    turn(form->Frame1, QPoint(0, -120), Qt::NoModifier);  // one notch down
    // A notch moves 60 in both directions although the page steps are 60 across and 50 down, so
    // the distance is not the page step.
    EXPECT_EQ(form->VertSB->value(), 60);
    EXPECT_EQ(form->PIC->y(), -60);
    // Shift turns the same vertical movement into horizontal scrolling.
    turn(form->Frame1, QPoint(0, -120), Qt::ShiftModifier);
    EXPECT_EQ(form->HorzSB->value(), 60);
    turn(form->VertSB, QPoint(0, 240), Qt::NoModifier);  // two notches up
    // Two notches would go from 60 to -60; the bar stops at its minimum.
    EXPECT_EQ(form->VertSB->value(), 0);
    EXPECT_EQ(form->PIC->pos(), QPoint(-60, 0));
}

TEST_F(Form1Test, TransparentPartsOfIconsAndGifsComeOutBlack) {
    // The clear pixels are given white as their colour, so black in the grid shows that alpha was
    // honoured and not merely dropped.
    const Rgba red{200, 10, 30, 255};
    Choose(WriteTempFile("half.ico", sorvel_test::Ico32(4, 4, [&](int x, int) {
                             return x < 2 ? red : Rgba{255, 255, 255, 0};
                         })));
    ASSERT_TRUE(dialogs.messages.empty());
    ASSERT_EQ(form->SrcGrid().Width(), 4);
    for (int row = 0; row < 4; ++row)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(GridRgb(form->SrcGrid(), x, row), (x < 2 ? Rgb{200, 10, 30} : kBlack));

    const std::vector<Rgb> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    // The top row gets 0, 1, 2 and the bottom row 2, 3, 0, so (1, 1) is the one clear pixel; its
    // palette entry is white.
    const auto index = [](int x, int y) { return (x + 2 * y) % 4; };  // 3 is see-through
    Choose(WriteTempFile("holes.gif", sorvel_test::Gif(3, 2, palette, 3, index)));
    ASSERT_TRUE(dialogs.messages.empty());
    ASSERT_EQ(form->SrcGrid().Width(), 3);
    ASSERT_EQ(form->SrcGrid().Height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const int i = index(x, y);
            EXPECT_EQ(GridRgb(form->SrcGrid(), x, 1 - y), i == 3 ? kBlack : palette[i])
                << x << ", " << y;
        }
}

TEST_F(Form1Test, MetafileIsDrawnOnBlackAtItsOwnSize) {
    // Played by the metafile helper at its frame's size: the left half blue,
    // the rest the box's black.
    const std::string path =
        WriteTempFile("left_half.wmf", sorvel_test::WmfLeftHalf(96, 48, Rgb{0, 0, 255}));
    Choose(path);

    ASSERT_TRUE(dialogs.messages.empty());
    ASSERT_EQ(form->SrcGrid().Width(), 96);
    ASSERT_EQ(form->SrcGrid().Height(), 48);
    EXPECT_TRUE(form->windowTitle().contains(QString::fromStdString(path)));
    // The halves meet at x = 48. Columns 20 and 70 lie well away from that edge, so its exact
    // place does not matter here.
    EXPECT_EQ(GridRgb(form->SrcGrid(), 20, 24), (Rgb{0, 0, 255}));
    EXPECT_EQ(GridRgb(form->SrcGrid(), 70, 24), kBlack);
}

// The viewport's part that the scroll bars leave in view (they overlap its
// last column and row).
QRect ViewportInView(const Form1& form) {
    // The frame's 513 x 433 is cut to 512 x 432, because the bars start at x = 512 and y = 432.
    return QRect(form.Frame1->mapTo(&form, QPoint(0, 0)), form.Frame1->size())
        .intersected(QRect(0, 0, form.VertSB->x(), form.HorzSB->y()));
}

// What reaches the screen of the viewport, once pending repaints are done.
std::vector<Rgb> ViewportOnScreen(Form1& form) {
    // Repaints have to run before the grab; otherwise the image could still show the previous
    // scroll place.
    QApplication::processEvents();
    const QImage screen = form.screen()->grabWindow(form.winId()).toImage();
    const QRect frame = ViewportInView(form);
    std::vector<Rgb> pixels;
    // QRect's bottom and right name the last row and column inside it, hence the <= in both loops.
    for (int y = frame.top(); y <= frame.bottom(); ++y)
        for (int x = frame.left(); x <= frame.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            pixels.push_back({static_cast<std::uint8_t>(qRed(p)),
                              static_cast<std::uint8_t>(qGreen(p)),
                              static_cast<std::uint8_t>(qBlue(p))});
        }
    return pixels;
}

// The part of the result grid the viewport shows with PIC at its place, upright.
std::vector<Rgb> GridInView(const Form1& form, const zoomdemo::PixelGrid& grid) {
    std::vector<Rgb> pixels;
    const QRect frame = ViewportInView(form);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            // With the bar at 30 the box sits at -30, so the leftmost view column shows grid
            // column 30. The box is expected at zero or a negative place, which keeps both numbers
            // from going below zero; just the upper ends are tested.
            const int gx = x - form.PIC->x(), gy = y - form.PIC->y();
            const bool inside = gx < grid.Width() && gy < grid.Height();
            // What lies beyond the result is expected black, and the row is flipped because the
            // grid starts at the bottom.
            pixels.push_back(inside ? GridRgb(grid, gx, grid.Height() - 1 - gy) : kBlack);
        }
    return pixels;
}

TEST_F(Form1Test, TheScreenShowsTheResultGridAtEveryScrollPlace) {
    Choose(PatternBmp(301, 203));
    form->HSBMag->setValue(30);
    Process();
    // Three times 301 x 203, larger than the viewport both ways, so both bars can move.
    ASSERT_EQ(form->DestW(), 903);
    ASSERT_EQ(form->DestH(), 609);
    ASSERT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(ViewportOnScreen(*form), GridInView(*form, form->DestGrid()));

    // The places mix small steps, a move that goes back across while going down, and the far
    // corner: 903 - 513 = 390 and 609 - 433 = 176. The last one returns to the origin after all of
    // them.
    const struct {
        int h, v;
    } places[] = {{1, 0}, {2, 1}, {30, 17}, {29, 60}, {390, 176}, {0, 0}};
    for (const auto& p : places) {
        form->HorzSB->setValue(p.h);
        form->VertSB->setValue(p.v);
        ASSERT_EQ(ViewportOnScreen(*form), GridInView(*form, form->DestGrid()))
            << "at " << p.h << ", " << p.v;
    }
    // The box holds no copy of the result: it paints through the view's size.
    EXPECT_LE(form->PIC->VisibleImageBytes(), std::int64_t{513} * 433 * 4);
}

TEST_F(Form1Test, AResultThatCannotBeDrawnIsABlitError) {
    Choose(PatternBmp(150, 150));
    form->HSBMag->setValue(20);
    // The 300 x 300 result's grid is had, the image of its view is not.
    core::LimitPixelMemoryGrants(1);
    // The limit is set after the picture is loaded, so the single grant goes to the result's grid
    // and the request for the view's image is the one that fails.
    Process();
    // Lifted ahead of the first ASSERT: a failed one returns at once and would leave the limit on
    // for the tests that follow.
    core::LimitPixelMemoryGrants(SIZE_MAX);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Blit Error"));
    // The grid had been allocated, yet it must be given up when it cannot be shown, and the
    // pointer must be back to the arrow.
    EXPECT_TRUE(form->DestGrid().Empty());
    EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
    ExpectBoxBlack();
}

TEST(DecodeReason, WordsEveryDecoderCodeInChinese) {
    using platform::DecodeError;
    QStringList seen;
    // The list is written out by hand, so a new code is covered once it is added here.
    for (const DecodeError e : {DecodeError::CannotOpen, DecodeError::UnknownFormat,
                                DecodeError::Corrupt, DecodeError::Truncated, DecodeError::TooLarge,
                                DecodeError::Unsupported, DecodeError::OutOfMemory}) {
        const QString reason = sorvel::DecodeReason(e);
        // Each wording is compared with those before it, so two codes may not share one. The
        // letter test then catches English text passed through.
        EXPECT_FALSE(seen.contains(reason)) << reason.toStdString();
        EXPECT_FALSE(reason.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
            << reason.toStdString();
        seen << reason;
    }
}

TEST_F(Form1Test, OpenDialogStartsInTheFolderOfTheLastFileChosen) {
    const QString first = QString::fromStdString(PatternBmp(3, 3));
    Choose(first.toStdString());
    // Cancelled on purpose: this showing serves to record the folder in which the dialog starts.
    Choose(std::nullopt);
    // A file named on the command line or dropped counts as chosen.
    QTemporaryDir other;
    const QString elsewhere = other.filePath(QStringLiteral("e.bmp"));
    QFile::copy(first, elsewhere);
    form->OpenPicture(elsewhere);
    Choose(std::nullopt);
    // Three calls of Choose give three folders; OpenPicture asks nothing. The first is empty
    // because no file had been chosen, the second follows the first file and the third follows the
    // copy.
    ASSERT_EQ(dialogs.folders.size(), 3u);
    EXPECT_EQ(dialogs.folders[0], QString());
    EXPECT_EQ(dialogs.folders[1], QFileInfo(first).absolutePath());
    EXPECT_EQ(dialogs.folders[2], other.path());
    EXPECT_EQ(form->SrcGrid().Width(), 3);
}

TEST_F(Form1Test, AFileFromOutsideOpensAsIfChosen) {
    const std::string path = PatternBmp(7, 5);
    form->OpenPicture(QString::fromStdString(path));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("快速Sorvel演示--") + QString::fromStdString(path) +
                                       QStringLiteral(" ( 7 × 5 )"));
    ExpectBoxShowsPattern(7, 5);

    // An unreadable one is told as the dialog's would be.
    const std::string bad = WriteTempFile("notes.gif", {'G', 'I', 'F'});
    form->OpenPicture(QString::fromStdString(bad));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // Just the opening words and the path are compared, so the test does not depend on which
    // reason follows.
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("无法读取图片：") +
                                                    QString::fromStdString(bad)));
    EXPECT_EQ(form->SrcGrid().Width(), 7);
}

// A drag of `urls` onto `under`, and the drop when the window takes it;
// true when the drop was taken.
bool DragAndDrop(QWidget* under, const QList<QUrl>& urls) {
    // The events hold a pointer to this object, so it has to live until the drop has been
    // delivered and the pending events have run.
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(8, 8), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &enter);
    // As in a real drag, a target that refuses the enter event is not sent a drop.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(8, 8), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &drop);
    QCoreApplication::processEvents();  // the file opens once the drop is answered
    return drop.isAccepted();
}

TEST_F(Form1Test, OneDroppedFileOpensSeveralAreRefused) {
    const QUrl a = QUrl::fromLocalFile(QString::fromStdString(PatternBmp(7, 5)));
    const QUrl b = QUrl::fromLocalFile(QString::fromStdString(PatternBmp(3, 3)));
    // The refusals come first, while the form has no picture, so the empty grid afterwards proves
    // that neither drag opened anything.
    EXPECT_FALSE(DragAndDrop(form->PIC, {a, b}));
    EXPECT_FALSE(DragAndDrop(form->PIC, {QUrl(QStringLiteral("https://example.org/a.bmp"))}));
    EXPECT_TRUE(form->SrcGrid().Empty());
    EXPECT_TRUE(DragAndDrop(form->PIC, {a}));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(form->SrcGrid().Width(), 7);
    ExpectBoxShowsPattern(7, 5);
}

// Adds an active window to the form fixture. Keyboard focus depends on it: without one,
// focusWidget() is null and Press has no target.
class Form1KeysTest : public Form1Test {
protected:
    void SetUp() override {
        Form1Test::SetUp();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    static void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The key goes to whichever widget has the focus at that moment, so a sequence of presses
        // follows the focus as it moves.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }
};

TEST_F(Form1KeysTest, TabVisitsButtonsSliderAndViewportWithAMarkOnEach) {
    // Needed first: the slider and the second button are disabled until a picture is loaded, and
    // Tab passes over disabled controls.
    Choose(PatternBmp(9, 7));
    form->Command1->setFocus(Qt::TabFocusReason);
    // Both images are taken while the first button has the focus, so they show the slider and the
    // viewport without a mark.
    const QImage slider = form->HSBMag->grab().toImage();
    const QImage viewport = form->Frame1->grab().toImage();
    std::vector<QWidget*> visited{QApplication::focusWidget()};
    // Four presses pass the other three stops and return to the first button, which proves that
    // the round is closed.
    for (int i = 0; i < 4; ++i) {
        Press(Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
        if (visited.back() == form->HSBMag) {
            EXPECT_NE(form->HSBMag->grab().toImage(), slider);
        }
    }
    EXPECT_EQ(visited, (std::vector<QWidget*>{form->Command1, form->HSBMag, form->Command2,
                                              form->Frame1, form->Command1}));
    // Going backwards from the first button must reach the last stop, the viewport.
    Press(Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), form->Frame1);
    const QColor highlight = form->palette().color(QPalette::Active, QPalette::Highlight);
    const QImage marked = form->Frame1->grab().toImage();
    EXPECT_NE(viewport.pixelColor(0, 0), highlight);
    EXPECT_EQ(marked.pixelColor(0, 0), highlight);
    // The last pixel of the 513 x 433 frame; with (0, 0) it shows that the mark reaches opposite
    // corners.
    EXPECT_EQ(marked.pixelColor(512, 432), highlight);
    EXPECT_EQ(marked.pixelColor(4, 4), viewport.pixelColor(4, 4));  // the picture stays
}

TEST_F(Form1KeysTest, SliderKeysGoTheNaturalWay) {
    Choose(PatternBmp(9, 7));  // maximum 100
    form->HSBMag->setFocus(Qt::TabFocusReason);
    // Arrow and page keys all move by 1, up and right increasing the value. Home and End go to the
    // ends of the range, 1 and 100.
    const struct {
        int key;
        int value;
    } cases[] = {{Qt::Key_Right, 51}, {Qt::Key_Up, 51},       {Qt::Key_Left, 49},
                 {Qt::Key_Down, 49},  {Qt::Key_PageUp, 51},   {Qt::Key_PageDown, 49},
                 {Qt::Key_Home, 1},   {Qt::Key_End, 100}};
    for (const auto& c : cases) {
        // Back to the middle for each key, so that no case depends on the one before it.
        form->HSBMag->setValue(50);
        Press(c.key);
        EXPECT_EQ(form->HSBMag->value(), c.value) << QKeySequence(c.key).toString().toStdString();
    }
    // The last case was End, which left the slider at 100, a magnification of 10.
    EXPECT_EQ(form->txtMag->text(), QStringLiteral("10"));
}

TEST_F(Form1KeysTest, ArrowAndPageKeysScrollTheFocusedViewport) {
    Choose(PatternBmp(600, 500));  // bars at most 87 and 67, pages 60 and 50
    form->Frame1->setFocus(Qt::TabFocusReason);
    // The cases build on one another, since the bars are not reset. Arrows move by 20 and page
    // keys by the page step, down or, with Shift, across. From (20, 20) PageDown would reach 70
    // and stops at 67; Shift with PageDown adds 60 to give 80. End with Shift goes to 87, and Home
    // alone returns the vertical bar to 0.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        QPoint values;
    } cases[] = {{Qt::Key_Right, {}, {20, 0}},
                 {Qt::Key_Down, {}, {20, 20}},
                 {Qt::Key_PageDown, {}, {20, 67}},
                 {Qt::Key_PageDown, Qt::ShiftModifier, {80, 67}},
                 {Qt::Key_Up, {}, {80, 47}},
                 {Qt::Key_Left, {}, {60, 47}},
                 {Qt::Key_End, Qt::ShiftModifier, {87, 47}},
                 {Qt::Key_Home, {}, {87, 0}}};
    for (const auto& c : cases) {
        Press(c.key, c.modifiers);
        EXPECT_EQ(QPoint(form->HorzSB->value(), form->VertSB->value()), c.values)
            << QKeySequence(c.key | c.modifiers).toString().toStdString();
        EXPECT_EQ(form->PIC->pos(), -c.values);
    }
}

}  // namespace
