// Form1, Sorvel's one window: choose a picture of at most 1024 x 1024, set
// the magnification on a slider, let ZoomRoutine enlarge or shrink it, and
// see the result and the routine's time in a fixed 513 x 433 viewport.
//
// Controls keep their designed names and places (pixels, at 15 twips per
// pixel); nothing moves when the window is resized. Every command runs to
// its end inside its handler, on the window's thread.
#pragma once

#include <cstdint>

#include <QWidget>

#include "form1_dialogs.h"
#include "picture_box.h"
#include "platform/gdi.h"
#include "zoomdemo/pixel_grid.h"
#include "zoomdemo/zoom_routine.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace sorvel {

// Texts of the window.
inline constexpr char kStartCaption[] = "快速Sorvel演示(图像大小最好在800×800之内)";
inline constexpr char kProgramTitle[] = "Sorvel";
// The open dialog's filter: pictures the decoder reads, under their other
// names too (.jpeg, upper case), or any file.
inline constexpr char kPictureFilter[] =
    "Pictures (*.bmp *.gif *.jpg *.jpeg *.png *.wmf *.ico *.cur"
    " *.BMP *.GIF *.JPG *.JPEG *.PNG *.WMF *.ICO *.CUR);;All files (*)";

class Form1 : public QWidget {
    Q_OBJECT

public:
    // The window answers its dialogs through `dialogs`, which must outlive it.
    explicit Form1(Form1Dialogs& dialogs, QWidget* parent = nullptr);
    ~Form1() override;

    // The controls, by their designed names.
    QPushButton* const Command1;  // 选择图片: choose a picture
    QLabel* const Label1;         // the slider's range
    QScrollBar* const HSBMag;     // magnification in tenths
    QLineEdit* const txtMag;      // the magnification as text
    QPushButton* const Command2;  // Sorvel处理: process
    QLabel* const Label2;         // the routine's time
    QFrame* const Frame1;         // clips PIC to the viewport
    PictureBox* const PIC;
    QScrollBar* const HorzSB;
    QScrollBar* const VertSB;

    // The window's state, for whoever watches it (tests).
    std::int32_t SrcW() const { return SrcW_; }
    std::int32_t SrcH() const { return SrcH_; }
    std::int32_t DestW() const { return DestW_; }
    std::int32_t DestH() const { return DestH_; }
    float Mag() const { return Mag_; }
    const zoomdemo::PixelGrid& SrcGrid() const { return SrcGrid_; }
    const zoomdemo::PixelGrid& DestGrid() const { return DestGrid_; }

    // The folder the open dialog starts in next: that of the last file
    // chosen, empty before the first.
    const QString& OpenFolder() const { return openFolder_; }

    // The choose-picture command from the point where the dialog has given
    // a path; a file named on the command line or dropped on the window
    // goes the same way.
    void OpenPicture(const QString& chosen);

public slots:
    void Command1_Click();
    void Command2_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Form_Load();
    void Form_Unload();
    void HSBMag_Change();
    void HorzSB_Change();
    void VertSB_Change();

    void LayoutViewport();
    void FitScrollBars(std::int32_t Width, std::int32_t Height);
    bool CaptureSource();
    void ShowResult();
    // The process button works only when there is a source grid and the
    // result would be at least 1 x 1.
    void UpdateProcessButton();
    void ScrollByWheel(QScrollBar* bar, int angleDelta);
    void ShowMessage(const QString& text);
    // Tab order, focus marks and drops.
    void SetUpDesktopUse();
    // The viewport's keys when it has the focus.
    bool ScrollByKey(class QKeyEvent* event);

    Form1Dialogs& dialogs_;

    std::int32_t SrcW_ = 0;
    std::int32_t SrcH_ = 0;
    std::int32_t DestW_ = 0;
    std::int32_t DestH_ = 0;
    float Mag_ = 0.0f;
    zoomdemo::PixelGrid SrcGrid_;
    zoomdemo::PixelGrid DestGrid_;
    zoomdemo::ZoomParams ZoomParams_;
    // Shared by capture and display: 32 bits a pixel, bottom row first.
    platform::BITMAPINFO DibHeader_{};
    // Wheel turns below one step, kept until they add up.
    int wheelRemainder_ = 0;
    QString openFolder_;
};

}  // namespace sorvel
