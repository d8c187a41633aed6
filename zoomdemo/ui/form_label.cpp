#include "form_label.h"

#include <cmath>

#include <QFontInfo>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

namespace sorvel {

FormLabel::FormLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setWordWrap(true);
}

void FormLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   QPalette::WindowText));
    QTextLayout layout(text(), font());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);

    // Lines one em apart, as the design's 12-pixel face sets them, so two
    // fit in 25 pixels. CJK faces carry generous leading beyond that; an
    // ideograph's em box reaches 0.88 em above the baseline and 0.12 below.
    const qreal em = QFontInfo(font()).pixelSize();
    const qreal baseline = std::round(em * 0.88);
    qreal top = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width());
        line.setPosition(QPointF(0, top + baseline - line.ascent()));
        top += em;
    }
    layout.endLayout();
    layout.draw(&painter, QPointF(0, 0));
}

}  // namespace sorvel
