#include "forms/key_slider.h"

#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace forms {

KeySlider::KeySlider(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Scroll bars invert Up and PageUp so that they move content up (to lower
    // values); a slider's Up means more.
    setInvertedControls(false);
}

void KeySlider::paintEvent(QPaintEvent* event) {
    QScrollBar::paintEvent(event);
    if (!hasFocus()) return;
    // Styles draw no focus mark on scroll bars: the style's own focus
    // rectangle just inside the edge, as buttons get one.
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect().adjusted(1, 1, -1, -1);
    option.backgroundColor = palette().color(QPalette::Button);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

}  // namespace forms
