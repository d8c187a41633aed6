// FrmMain: the one window of Varnok_Scale. A row of controls across the top
// (open, save, the zoom slider with its percent text, the method list, scale)
// and below it a scrolling viewport that shows the loaded picture or the
// latest result. Every command runs to its end inside its handler.
//
// The viewport is three nested boxes: PicRect (the bordered frame, which also
// holds the two scroll bars), PicClip (the clip area) and PicData (the shown
// picture at its own size). Scrolling only moves PicData inside PicClip.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QWidget>

#include "common_dialog.h"
#include "scale/surface.h"
#include "scroll_fit.h"

class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace scale::ui {

class ImageBox;

inline constexpr char kProgramTitle[] = "Varnok_Scale";
inline constexpr char kCaption[] = "Varnok图像平滑放大 V1.1";

class FrmMain : public QWidget {
    Q_OBJECT
public:
    // What the window calls beyond the surfaces; tests replace them.
    struct Engine {
        std::function<bool(std::int32_t Mode, ClsDIB& DestDIB, const ClsDIB* SrcDIB,
                           std::int32_t nWidth, std::int32_t nHeight)>
            ScaleDIB;
        std::function<std::uint32_t()> timeGetTime;
        static Engine Default();
    };

    explicit FrmMain(Dialogs& dialogs, Engine engine = Engine::Default(),
                     QWidget* parent = nullptr);
    ~FrmMain() override;

    // The controls, under the names of the design.
    QPushButton* const CmdOpen;
    QPushButton* const CmdSave;
    QScrollBar* const SolScale;
    QLineEdit* const TxtScale;
    QComboBox* const CboScale;
    QPushButton* const CmdScale;
    QFrame* const PicRect;
    QWidget* const PicClip;
    ImageBox* const PicData;
    QScrollBar* const HSol;
    QScrollBar* const VSol;

    // Read-only views of the window's state.
    const ClsDIB& LoadedPicture() const { return *LoadedDIB; }
    const ClsDIB& ResultPicture() const { return *ResultDIB; }
    float Zoom() const { return ScaleRate; }
    const CommonDialog& OpenDialog() const { return CDlgOpen; }
    const CommonDialog& SaveDialog() const { return CDlgSave; }
    bool DialogUsedOnce(int index) const { return InitDirDone.at(index); }

    // The open command from the point where the open dialog has given a
    // path: a file named on the command line or dropped on the window goes
    // the same way, with the same checks and messages.
    void OpenChosenFile(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Form_Load();
    void Form_Resize();
    void Form_Unload();
    void SolScale_Change();
    void CmdOpen_Click();
    void CmdScale_Click();
    void CmdSave_Click();
    void HSol_Change();
    void VSol_Change();
    void UpdateScrollBars();

    // Shows a surface in PicData: sizes it to the surface, which PicData
    // then draws from at every repaint. False when it cannot be shown.
    bool ShowPicture(const ClsDIB& picture);
    // `detail`, when there is one, goes in the box's detail text.
    void ShowError(const char* text, const std::string& detail = {});
    // Positions in PicRect are inside its border.
    QPoint InPicRect(int left, int top) const;
    // Scrolls by the wheel: vertical wheel on VSol, Shift or a sideways
    // wheel on HSol.
    bool ScrollByWheel(class QWheelEvent* event);
    // The viewport's keys (arrows, pages, Home, End) when it has the focus.
    bool ScrollByKey(class QKeyEvent* event);
    // Tab order, focus marks and drops.
    void SetUpDesktopUse();
    // A completed showing of a dialog: it starts in the chosen file's folder
    // next time.
    static void RememberChoice(CommonDialog& dialog, bool& usedOnce, const QString& path);

    Dialogs& dialogs_;
    Engine engine_;

    std::unique_ptr<ClsDIB> LoadedDIB;
    std::unique_ptr<ClsDIB> ResultDIB;
    float ScaleRate = 0;
    std::array<bool, 2> InitDirDone{false, false};
    CommonDialog CDlgOpen;
    CommonDialog CDlgSave;
    ScrollFit hFit_;
    ScrollFit vFit_;
    bool unloaded_ = false;
};

}  // namespace scale::ui
