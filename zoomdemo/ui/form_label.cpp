#include "form_label.h"

#include <algorithm>
#include <cmath>

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

namespace sorvel {

namespace {

// The smallest size a later line may shrink to, below the label's own.
constexpr int kMaxShrinkPixels = 2;

// The text broken into lines of at most `width` pixels.
QStringList WrappedLines(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

}  // namespace

FormLabel::FormLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setWordWrap(true);
}

void FormLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   QPalette::WindowText));

    // Lines one em apart, as the design's 12-pixel face sets them, so two
    // fit in 25 pixels. CJK faces carry generous leading beyond that; an
    // ideograph's em box reaches 0.88 em above the baseline and 0.12 below.
    const int em = QFontInfo(font()).pixelSize();
    const qreal baseline = std::round(em * 0.88);
    // The lowest row that shows: the control below a label overlaps its
    // last row (the slider under Label1 does).
    const int lastRow = height() - 2;
    int inkBottomAbove = -1;
    const QStringList lines = WrappedLines(text(), font(), width());
    for (int i = 0; i < lines.size(); ++i) {
        QFont lineFont = font();
        qreal y = i * em + baseline;
        QRect ink = QFontMetrics(lineFont).tightBoundingRect(lines[i]);
        // Brackets and digits reach lower than ideographs: a later line
        // that would run into the row below is raised, and made smaller
        // (by at most two pixels) until it clears the line above.
        if (i > 0 && y + ink.bottom() > lastRow) {
            for (int size = em; size >= em - kMaxShrinkPixels; --size) {
                lineFont.setPixelSize(size);
                ink = QFontMetrics(lineFont).tightBoundingRect(lines[i]);
                y = lastRow - ink.bottom();
                if (y + ink.top() >= inkBottomAbove) break;
            }
        }
        painter.setFont(lineFont);
        const qreal x = (width() - QFontMetricsF(lineFont).horizontalAdvance(lines[i])) / 2;
        painter.drawText(QPointF(x, y), lines[i]);
        inkBottomAbove = int(y) + ink.bottom();
    }
}

}  // namespace sorvel
