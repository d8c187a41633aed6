// Form1 on a Linux desktop: the keyboard's way through the window and a
// file dropped on it.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "form1.h"
#include "forms/dropped_file.h"
#include "forms/focus_ring.h"
#include "forms/viewport_keys.h"

namespace sorvel {

namespace {

// Pixels that an arrow key moves the picture.
constexpr int kKeyLinePixels = 20;

}  // namespace

void Form1::SetUpDesktopUse() {
    // The magnification box only shows what the slider sets: a mouse can
    // still select its text, Tab passes it by.
    txtMag->setFocusPolicy(Qt::ClickFocus);
    // The viewport is one Tab stop; its keys move both bars, which
    // therefore take no focus of their own.
    Frame1->setFocusPolicy(Qt::StrongFocus);
    new forms::FocusRing(Frame1);
    for (QScrollBar* bar : {HorzSB, VertSB}) bar->setFocusPolicy(Qt::NoFocus);
    QWidget::setTabOrder(Command1, HSBMag);
    QWidget::setTabOrder(HSBMag, Command2);
    QWidget::setTabOrder(Command2, Frame1);
    setAcceptDrops(true);
}

bool Form1::ScrollByKey(QKeyEvent* event) {
    return forms::ScrollViewportByKey(*event, HorzSB, VertSB, kKeyLinePixels, kKeyLinePixels);
}

void Form1::dragEnterEvent(QDragEnterEvent* event) { forms::AcceptFileDrag(event); }

void Form1::dragMoveEvent(QDragMoveEvent* event) { forms::AcceptFileDrag(event); }

void Form1::dropEvent(QDropEvent* event) {
    const std::optional<QString> path = forms::TakeDroppedFile(event);
    if (!path) return;
    // Opened once the drop has been answered, so that a message box about
    // the file does not hold up the program it was dragged from.
    QMetaObject::invokeMethod(this, [this, file = *path] { OpenPicture(file); },
                              Qt::QueuedConnection);
}

}  // namespace sorvel
