/*
 * Gives a viewport its focus behaviour and turns key presses into scroll bar values. Step and Jump
 * make the moves and leave a disabled bar alone; setValue keeps the result within the bar's range.
 * ScrollViewportByKey reports whether the key was its own, not whether anything moved.
 */
#include "forms/viewport_keys.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QWidget>

#include "forms/focus_ring.h"

namespace forms {

namespace {

void Step(QScrollBar* bar, int by) {
    if (bar->isEnabled()) bar->setValue(bar->value() + by);
}

void Jump(QScrollBar* bar, int to) {
    if (bar->isEnabled()) bar->setValue(to);
}

}  // namespace

void MakeViewportTabStop(QWidget* viewport, std::initializer_list<QScrollBar*> bars) {
    viewport->setFocusPolicy(Qt::StrongFocus);
    // Owned by the viewport as its child; each call adds another ring, so call this once per
    // viewport.
    new FocusRing(viewport);
    for (QScrollBar* bar : bars) bar->setFocusPolicy(Qt::NoFocus);
}

void ChainTabOrder(std::initializer_list<QWidget*> order) {
    QWidget* previous = nullptr;
    for (QWidget* next : order) {
        // Pairs are linked from first to last, since each call places the second widget directly
        // after the first.
        if (previous != nullptr) QWidget::setTabOrder(previous, next);
        previous = next;
    }
}

bool ScrollViewportByKey(const QKeyEvent& key, QScrollBar* horizontal, QScrollBar* vertical,
                         int horizontalLine, int verticalLine) {
    // Arrows on the numeric keypad carry KeypadModifier and should count as plain ones.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier) return false;
    const bool sideways = modifiers == Qt::ShiftModifier;
    // Shift redirects only paging, Home and End; the arrows name their own bar and act the same
    // with or without it.
    QScrollBar* paged = sideways ? horizontal : vertical;
    switch (key.key()) {
        case Qt::Key_Left: Step(horizontal, -horizontalLine); return true;
        case Qt::Key_Right: Step(horizontal, horizontalLine); return true;
        case Qt::Key_Up: Step(vertical, -verticalLine); return true;
        case Qt::Key_Down: Step(vertical, verticalLine); return true;
        case Qt::Key_PageUp: Step(paged, -paged->pageStep()); return true;
        case Qt::Key_PageDown: Step(paged, paged->pageStep()); return true;
        case Qt::Key_Home: Jump(paged, paged->minimum()); return true;
        case Qt::Key_End: Jump(paged, paged->maximum()); return true;
        default: return false;
    }
}

}  // namespace forms
