/*
 * Keeps a masked child widget laid over its target and shows it only while the target has the
 * focus. The event filter drives it: a resize refits the ring, focus changes show or hide it.
 * Events still reach the target, as the filter only watches.
 */
#include "forms/focus_ring.h"

#include <QEvent>
#include <QPainter>
#include <QRegion>

namespace forms {

FocusRing::FocusRing(QWidget* target, int thickness)
    : QWidget(target), target_(target), thickness_(thickness) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    Fit();
    // The target may already have the focus, in which case no FocusIn will come.
    setVisible(target->hasFocus());
}

void FocusRing::Fit() {
    const QRect all = target_->rect();
    setGeometry(all);
    // With thickness 2, a 100 x 50 target loses its inner 96 x 46 from the mask; paintEvent can
    // then fill the whole rectangle.
    setMask(QRegion(all).subtracted(
        QRegion(all.adjusted(thickness_, thickness_, -thickness_, -thickness_))));
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == target_) {
        switch (event->type()) {
            case QEvent::Resize: Fit(); break;
            case QEvent::FocusIn:
                raise();  // above children added since
                show();
                break;
            case QEvent::FocusOut: hide(); break;
            default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Highlight));
}

}  // namespace forms
