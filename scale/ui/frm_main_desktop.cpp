// FrmMain on a Linux desktop: the keyboard's way through the window, a file
// dropped on it, and the folder each file dialog starts in.
#include <algorithm>

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "forms/dropped_file.h"
#include "forms/viewport_keys.h"
#include "frm_main.h"

namespace scale::ui {

namespace {

// Pixels that an arrow key moves the picture.
constexpr int kKeyLinePixels = 20;

}  // namespace

void FrmMain::SetUpDesktopUse() {
    // The percent box only shows what the slider sets: a mouse can still
    // select its text, Tab passes it by.
    TxtScale->setFocusPolicy(Qt::ClickFocus);
    forms::MakeViewportTabStop(PicRect, {HSol, VSol});
    forms::ChainTabOrder({CmdOpen, CmdSave, SolScale, CboScale, CmdScale, PicRect});
    setAcceptDrops(true);
}

void FrmMain::RememberChoice(CommonDialog& dialog, bool& usedOnce, const QString& path) {
    // The folder of the path as chosen, also one typed into the name box.
    dialog.InitDir = QFileInfo(path).absolutePath();
    dialog.FileName = path;
    usedOnce = true;
}

bool FrmMain::ScrollByKey(QKeyEvent* event) {
    const auto line = [](const ScrollFit& fit) {
        return std::max(1, kKeyLinePixels / std::max<std::int32_t>(1, fit.unit));
    };
    return forms::ScrollViewportByKey(*event, HSol, VSol, line(hFit_), line(vFit_));
}

void FrmMain::dragEnterEvent(QDragEnterEvent* event) { forms::AcceptFileDrag(event); }

void FrmMain::dragMoveEvent(QDragMoveEvent* event) { forms::AcceptFileDrag(event); }

void FrmMain::dropEvent(QDropEvent* event) {
    forms::OpenDroppedFileLater(event, this, [this](const QString& path) { OpenChosenFile(path); });
}

}  // namespace scale::ui
