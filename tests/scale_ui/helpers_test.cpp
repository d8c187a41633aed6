// The window's small helpers: number patterns, dialog filters, the fitting
// of scroll bars to pictures and of numbers to the percent box.
#include <memory>

#include <QImage>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include "compact_controls.h"
#include "dialog_filter.h"
#include "number_format.h"
#include "scroll_fit.h"

namespace scale::ui {
namespace {

TEST(FormatSeconds, GroupsThousandsAndKeepsThreeDecimals) {
    struct Case {
        std::uint32_t ms;
        const char* text;
    };
    // The cases sit on both sides of each change of form: 999 to 1000 ms fills the integer digit,
    // 999999 to 1000000 ms brings the first comma, and 4294967295 is the largest value the 32-bit
    // argument holds.
    for (const Case& c : {Case{0, "0.000"}, Case{7, "0.007"}, Case{47, "0.047"},
                          Case{999, "0.999"}, Case{1000, "1.000"}, Case{999999, "999.999"},
                          Case{1000000, "1,000.000"}, Case{1234567, "1,234.567"},
                          Case{4294967295u, "4,294,967.295"}})
        EXPECT_EQ(FormatSeconds(c.ms), c.text) << c.ms;
}

TEST(FormatPercentValue, ShowsTwoDecimalsAndOneIntegerDigitAtLeast) {
    EXPECT_EQ(FormatPercentValue(12.5f), "12.50");
    EXPECT_EQ(FormatPercentValue(0.5f), "0.50");
    EXPECT_EQ(FormatPercentValue(800.0f), "800.00");
    // The third decimal rounds up here, 107.177 to 107.18; the next case rounds down and must keep
    // its trailing zero.
    EXPECT_EQ(FormatPercentValue(107.177345f), "107.18");
    EXPECT_EQ(FormatPercentValue(93.303299f), "93.30");
}

TEST(QtFilterFromCommonDialog, GivesQtsFilterForm) {
    // The patterns repeated in the label must not appear twice: the parentheses are rebuilt from
    // the part after the bar, with spaces in place of semicolons.
    EXPECT_EQ(QtFilterFromCommonDialog(
                  QString::fromUtf8("图像文件(*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.gif")),
              QString::fromUtf8("图像文件 (*.bmp *.jpg *.gif)"));
    EXPECT_EQ(QtFilterFromCommonDialog(QString::fromUtf8("BMP位图(*.bmp)|*.bmp")),
              QString::fromUtf8("BMP位图 (*.bmp)"));
    EXPECT_EQ(QtFilterFromCommonDialog(QStringLiteral("Pictures|*.png|All files|*.*")),
              QStringLiteral("Pictures (*.png);;All files (*.*)"));
    // This label already has a space before its parenthesis, and the result still has just one.
    // Its own list lacks *.BMP, which shows that the second half decides.
    EXPECT_EQ(QtFilterFromCommonDialog(QString::fromUtf8("BMP位图(*.bmp)|*.bmp;*.BMP|所有文件 (*)|*")),
              QString::fromUtf8("BMP位图 (*.bmp *.BMP);;所有文件 (*)"));
}

TEST(FitNumberBox, TheWidestPercentKeepsClearOfTheFrameInEveryStyle) {
    for (const char* name : {"fusion", "windows"}) {
        // QWidget::setStyle takes no ownership, so the style is declared before the box and
        // outlives it.
        std::unique_ptr<QStyle> style(QStyleFactory::create(QString::fromLatin1(name)));
        ASSERT_NE(style, nullptr) << name;
        QLineEdit box(QStringLiteral("800.00%"));
        box.setStyle(style.get());
        box.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The program's face and size.
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(12);
        box.setFont(font);
        box.setGeometry(0, 0, 48, 18);
        FitNumberBox(&box, {QStringLiteral("800.00%")});

        // The column just inside the frame on either side has no more of the
        // (dark) text than the edge of a smoothed stroke: no digit touches
        // the frame or is cut by it.
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &box);
        const QImage shown = box.grab().toImage();
        // Both columns are the first ones inside the frame: with a frame of 2 and a width of 48
        // they are x = 2 and x = 45.
        for (const int x : {frame, shown.width() - 1 - frame})
            for (int y = frame; y < shown.height() - frame; ++y)
                ASSERT_GT(qGray(shown.pixel(x, y)), 0x80) << name << " at " << x << ", " << y;
    }
}

TEST(FitScrollBar, OnePixelPerValueUpTo32767PixelsOfOverflow) {
    // A picture exactly as large as the clip area leaves nothing to scroll.
    EXPECT_FALSE(FitScrollBar(372, 372).enabled);
    EXPECT_FALSE(FitScrollBar(16, 372).enabled);

    const ScrollFit fit = FitScrollBar(1000, 372);
    EXPECT_TRUE(fit.enabled);
    EXPECT_EQ(fit.maximum, 628);
    EXPECT_EQ(fit.largeStep, 372);
    EXPECT_EQ(fit.unit, 1);
    EXPECT_EQ(fit.OffsetFor(628), 628);

    // An overflow of 32767 is the largest a 16-bit maximum can hold at one pixel per value.
    const ScrollFit edge = FitScrollBar(32767 + 372, 372);
    EXPECT_EQ(edge.unit, 1);
    EXPECT_EQ(edge.maximum, 32767);
}

TEST(FitScrollBar, LargerOverflowsTakeSeveralPixelsPerValueAndReachTheEdge) {
    struct Case {
        std::int32_t picture, clip;
        std::int32_t unit;
        std::int16_t maximum, largeStep;
    };
    // Unit and maximum round up, the large step rounds down but stays at least 1. For 524280 the
    // overflow is 523908: 523908 / 32767 gives unit 16, 523908 / 16 gives 32745, and 372 / 16
    // gives 23.
    for (const Case& c : {Case{32768 + 372, 372, 2, 16384, 186},
                          Case{40000, 372, 2, 19814, 186},
                          Case{524280, 372, 16, 32745, 23},
                          Case{715827882, 100, 21846, 32767, 1}}) {
        const ScrollFit fit = FitScrollBar(c.picture, c.clip);
        EXPECT_EQ(fit.unit, c.unit) << c.picture;
        EXPECT_EQ(fit.maximum, c.maximum) << c.picture;
        EXPECT_EQ(fit.largeStep, c.largeStep) << c.picture;
        // The last value must land on the exact edge although 32745 * 16 = 523920 passes the
        // overflow of 523908.
        EXPECT_EQ(fit.OffsetFor(fit.maximum), c.picture - c.clip) << c.picture;
        EXPECT_EQ(fit.OffsetFor(1), c.unit) << c.picture;
    }
}

}  // namespace
}  // namespace scale::ui
