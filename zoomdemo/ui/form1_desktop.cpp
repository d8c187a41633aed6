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
    forms::MakeViewportTabStop(Frame1, {HorzSB, VertSB});
    forms::ChainTabOrder({Command1, HSBMag, Command2, Frame1});
    setAcceptDrops(true);
}

bool Form1::ScrollByKey(QKeyEvent* event) {
    return forms::ScrollViewportByKey(*event, HorzSB, VertSB, kKeyLinePixels, kKeyLinePixels);
}

void Form1::dragEnterEvent(QDragEnterEvent* event) { forms::AcceptFileDrag(event); }

void Form1::dragMoveEvent(QDragMoveEvent* event) { forms::AcceptFileDrag(event); }

void Form1::dropEvent(QDropEvent* event) {
    forms::OpenDroppedFileLater(event, this, [this](const QString& path) { OpenPicture(path); });
}

}  // namespace sorvel
