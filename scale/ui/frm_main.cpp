/*
 * Runs the main window: it lays out the controls, loads a picture, scales it into a second
 * surface, shows one of the two and saves it. Signals are connected before Form_Load sets the
 * slider, so the first zoom factor comes through the same handler as later ones. PicData draws
 * from the surface last handed to ShowPicture, so the open and scale commands pass it the new
 * surface before control returns to the event loop. After a change of picture or window size,
 * UpdateScrollBars recomputes both scroll fits, which the bar handlers and the wheel code then
 * read.
 */
#include "frm_main.h"

#include <cstdlib>
#include <new>
#include <utility>

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "compact_controls.h"
#include "forms/key_slider.h"
#include "image_box.h"
#include "number_format.h"
#include "platform/clock.h"
#include "program_icon.h"
#include "spare_memory.h"
#include "scale/resample.h"

namespace scale::ui {

namespace {

constexpr int kClientWidth = 392;
constexpr int kClientHeight = 293;
constexpr int kScrollBarThickness = 16;
constexpr int kEmptyPicDataSide = 16;
// PicRect's standard single border, drawn sunken.
constexpr int kPicRectBorder = 2;
// Pixels that one line of wheel scrolling moves the picture.
constexpr int kWheelLinePixels = 20;

// These texts are UTF-8 bytes and go through QString::fromUtf8 before they are shown.
constexpr char kTimeLabel[] = "    处理时间：";
constexpr char kSecondsUnit[] = "秒";
constexpr char kBadPicture[] = "错误的图像文件";
constexpr char kOpenFirst[] = "请打开图片";
constexpr char kScaleFailed[] = "处理失败";
constexpr char kNothingToSave[] = "没有处理的图片";
constexpr char kSaveFailed[] = "保存失败";
constexpr char kCannotShow[] = "图片无法显示";

// The designed filters first; their patterns also take the other names of
// what opens (.jpeg, .png, upper case), and any file can be picked.
constexpr char kOpenFilter[] =
    "图像文件(*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.BMP;*.JPG;*.JPEG;*.GIF;*.PNG"
    "|所有文件 (*)|*";
constexpr char kSaveFilter[] = "BMP位图(*.bmp)|*.bmp;*.BMP|所有文件 (*)|*";

// The parent widget owns the button and deletes it, so the window keeps plain pointers.
QPushButton* MakeButton(const char* caption, QRect place, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setGeometry(place);
    return button;
}

QScrollBar* MakeScrollBar(Qt::Orientation orientation, QWidget* parent) {
    auto* bar = new QScrollBar(orientation, parent);
    bar->setSingleStep(1);
    return bar;
}

// One step of the layout: a place with a negative size is refused and the
// control keeps its old place, as the forms layer refuses it with an error.
bool TryPlace(QWidget* control, QRect place) {
    // The result is ignored by Form_Resize, which reads the control's actual geometry in its next
    // steps instead.
    if (place.width() < 0 || place.height() < 0) return false;
    control->setGeometry(place);
    return true;
}

}  // namespace

FrmMain::Engine FrmMain::Engine::Default() {
    return Engine{&scale::ScaleDIB, &platform::timeGetTime};
}

// Members are initialised in the order the header declares them, so PicRect has to stay ahead of
// PicClip, the bars and PicData there: each is built with an earlier one as its parent.
FrmMain::FrmMain(Dialogs& dialogs, Engine engine, QWidget* parent)
    : QWidget(parent),
      CmdOpen(MakeButton("打开(&O)", {0, 0, 52, 20}, this)),
      CmdSave(MakeButton("保存(&S)", {52, 0, 52, 20}, this)),
      SolScale(new forms::KeySlider(Qt::Horizontal, this)),
      TxtScale(new QLineEdit(QStringLiteral("100%"), this)),
      CboScale(new QComboBox(this)),
      CmdScale(MakeButton("生成(&c)", {340, 0, 52, 20}, this)),
      PicRect(new QFrame(this)),
      PicClip(new QWidget(PicRect)),
      PicData(new ImageBox(PicClip)),
      HSol(MakeScrollBar(Qt::Horizontal, PicRect)),
      VSol(MakeScrollBar(Qt::Vertical, PicRect)),
      dialogs_(dialogs),
      engine_(std::move(engine)) {
    setWindowTitle(QString::fromUtf8(kCaption));
    setWindowIcon(ProgramIcon());
    resize(kClientWidth, kClientHeight);

    // The row is placed in fixed pixels: slider 106 to 206, percent box to 254, method list to
    // 338, and the scale button from 340 to 392, the full client width.
    SolScale->setGeometry(106, 2, 100, 16);
    SolScale->setRange(-30, 30);
    SolScale->setPageStep(10);
    SolScale->setSingleStep(1);

    TxtScale->setGeometry(206, 1, 48, 18);
    TxtScale->setReadOnly(true);
    TxtScale->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette buttonFace = TxtScale->palette();
    buttonFace.setColor(QPalette::Base, buttonFace.color(QPalette::Button));
    TxtScale->setPalette(buttonFace);
    // Every slider position is formatted as a sample, so the font is chosen for the widest text
    // the box can show and need not change while the slider moves.
    QStringList percents;
    for (int v = SolScale->minimum(); v <= SolScale->maximum(); ++v)
        percents << QString::fromStdString(FormatPercentValue(ZoomFactorForSlider(v) * 100.0f)) + u'%';
    FitNumberBox(TxtScale, percents);

    CboScale->setGeometry(254, 0, 84, 20);
    CboScale->setEditable(false);

    // Dark outside and black inside at the top and left, so the border
    // stands out from the workspace grey of the clip area.
    PicRect->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    PicRect->setLineWidth(kPicRectBorder);
    PicRect->setGeometry(0, 0, kClientWidth, kClientHeight - 20);

    PicClip->setAutoFillBackground(true);
    QPalette workspace = PicClip->palette();
    workspace.setColor(QPalette::Window, workspace.color(QPalette::Dark));
    PicClip->setPalette(workspace);
    // What is left for the picture: 392 - 4 - 16 = 372 pixels across and 293 - 20 - 4 - 16 = 253
    // down.
    PicClip->resize(kClientWidth - 2 * kPicRectBorder - kScrollBarThickness,
                    kClientHeight - 20 - 2 * kPicRectBorder - kScrollBarThickness);
    PicData->resize(kEmptyPicDataSide, kEmptyPicDataSide);
    // The wheel over any part of the viewport scrolls it.
    for (QWidget* part : {static_cast<QWidget*>(PicRect), PicClip, static_cast<QWidget*>(PicData)})
        part->installEventFilter(this);

    SetUpDesktopUse();

    // This connection must exist before Form_Load runs, or the slider's first value would leave
    // ScaleRate at 0 and the text at its initial 100%.
    connect(SolScale, &QScrollBar::valueChanged, this, [this] { SolScale_Change(); });
    connect(HSol, &QScrollBar::valueChanged, this, [this] { HSol_Change(); });
    connect(VSol, &QScrollBar::valueChanged, this, [this] { VSol_Change(); });
    connect(CmdOpen, &QPushButton::clicked, this, [this] { CmdOpen_Click(); });
    connect(CmdScale, &QPushButton::clicked, this, [this] { CmdScale_Click(); });
    connect(CmdSave, &QPushButton::clicked, this, [this] { CmdSave_Click(); });

    Form_Load();
}

FrmMain::~FrmMain() { Form_Unload(); }

void FrmMain::Form_Load() {
    InitPtrs();
    SolScale->setValue(10);  // runs the zoom handler: 200.00%

    PicRect->move(0, CmdOpen->height());
    PicClip->move(InPicRect(0, 0));
    PicData->move(0, 0);

    // These calls settle HSol's left edge and height and VSol's top edge and width. Form_Resize
    // reads those back and works out the other coordinates from the clip area.
    HSol->setGeometry(QRect(InPicRect(0, HSol->y()), QSize(HSol->width(), kScrollBarThickness)));
    VSol->setGeometry(QRect(InPicRect(VSol->x(), 0), QSize(kScrollBarThickness, VSol->height())));
    for (QScrollBar* bar : {HSol, VSol}) {
        bar->setRange(0, 0);
        bar->setEnabled(false);
    }

    // Items go in by mode number, because CmdScale_Click passes the list's current index to the
    // engine as the mode. Sorting or inserting items would select another method.
    for (std::int32_t mode = 0; mode <= 3; ++mode)
        CboScale->addItem(QString::fromStdString(ScaleModeName(mode)));
    CboScale->setCurrentIndex(kModeBilinear);
    // The fit measures the items, so it has to follow the filling of the list.
    FitDropDownList(CboScale);

    CDlgOpen.Filter = QString::fromUtf8(kOpenFilter);
    CDlgOpen.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    CDlgSave.Filter = QString::fromUtf8(kSaveFilter);
    CDlgSave.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;

    // Both pointers refer to empty surfaces from here until Form_Unload, so the handlers test
    // DataPtr for a picture and never the pointer itself.
    LoadedDIB = std::make_unique<ClsDIB>();
    ResultDIB = std::make_unique<ClsDIB>();
}

// The flag makes a second call harmless; the surfaces are released before FreePtrs runs.
void FrmMain::Form_Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    LoadedDIB.reset();
    ResultDIB.reset();
    FreePtrs();
}

// With the 2-pixel border, (0, 0) becomes (2, 2) in PicRect's own coordinates.
QPoint FrmMain::InPicRect(int left, int top) const {
    return PicRect->contentsRect().topLeft() + QPoint(left, top);
}

void FrmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void FrmMain::Form_Resize() {
    if (isMinimized()) return;
    // Each step works from what the steps before it managed to set.
    TryPlace(PicRect, QRect(PicRect->pos(),
                            QSize(width() - PicRect->x(), height() - PicRect->y())));

    const QRect inner = PicRect->contentsRect();
    // If the inner width were 10, the 16-pixel bar would leave -6: the step is refused, PicClip
    // keeps its old size, and both bars are then placed by that old size.
    TryPlace(PicClip, QRect(PicClip->pos(), QSize(inner.width() - VSol->width(),
                                                  inner.height() - HSol->height())));
    TryPlace(HSol, QRect(QPoint(HSol->x(), inner.top() + PicClip->height()),
                         QSize(PicClip->width(), HSol->height())));
    TryPlace(VSol, QRect(QPoint(inner.left() + PicClip->width(), VSol->y()),
                         QSize(VSol->width(), PicClip->height())));
    // A new viewport size changes how far the picture can scroll, so the ranges and PicData's
    // position are worked out again.
    UpdateScrollBars();
}

void FrmMain::SolScale_Change() {
    // The engine's factor is 2^(v / 10), 10 being this slider's large step.
    ScaleRate = ZoomFactorForSlider(SolScale->value());
    // Position 10 gives factor 2 and 200 percent, -10 gives 0.5 and 50, and the ends at 30 and -30
    // give 800 and 12.5. Only the factor and the text change here; the picture waits for
    // CmdScale_Click.
    const float percent = ScaleRate * 100.0f;
    TxtScale->setText(QString::fromStdString(FormatPercentValue(percent)) + u'%');
}

void FrmMain::CmdOpen_Click() {
    // Until a path has been chosen, the dialog starts in the program's own folder.
    if (!InitDirDone[0]) CDlgOpen.InitDir = QCoreApplication::applicationDirPath();
    const std::optional<QString> chosen = dialogs_.getOpenFileName(this, CDlgOpen);
    if (!chosen) return;
    OpenChosenFile(*chosen);
}

void FrmMain::OpenChosenFile(const QString& path) {
    // Done before loading, so a file that turns out to be unreadable still counts as the last
    // choice.
    RememberChoice(CDlgOpen, InitDirDone[0], path);
    // Loading goes into a separate surface, so a failure leaves the current picture and result as
    // they were.
    auto opened = std::make_unique<ClsDIB>();
    if (!LoadDIB(*opened, path.toStdString(), true, 24)) {
        opened.reset();
        ShowError(kBadPicture);
        return;
    }
    // PicData may still refer to the old surface or to the result freed below. No paint can come
    // in between, as ShowPicture hands over the new surface within this same handler.
    LoadedDIB = std::move(opened);
    // CmdSave_Click prefers a result over the loaded picture, so one left from the previous file
    // would be saved in place of the new picture.
    ResultDIB->Free();
    const bool shown = ShowPicture(*LoadedDIB);
    // A new picture starts at its top left corner. If the bars already stand at 0 no signal comes,
    // and UpdateScrollBars places PicData itself.
    HSol->setValue(0);
    VSol->setValue(0);
    UpdateScrollBars();
    PicData->update();
    if (!shown) ShowError(kCannotShow);
    GiveBackSpareMemorySoon();
}

void FrmMain::CmdScale_Click() {
    if (LoadedDIB->DataPtr() == nullptr) {
        ShowError(kOpenFirst);
        return;
    }
    const std::int32_t w = ScaledSide(LoadedDIB->Width(), ScaleRate);
    const std::int32_t h = ScaledSide(LoadedDIB->Height(), ScaleRate);

    setCursor(Qt::WaitCursor);
    QGuiApplication::sync();  // show the hourglass before the work starts
    const std::uint32_t t1 = engine_.timeGetTime();
    const std::int32_t Mode = CboScale->currentIndex();
    // The engine writes to a fresh surface, so a failed scale leaves the earlier result intact, on
    // screen and for saving.
    auto scaled = std::make_unique<ClsDIB>();
    bool done = false;
    try {
        done = engine_.ScaleDIB(Mode, *scaled, LoadedDIB.get(), w, h);
    } catch (const std::bad_alloc&) {
        // The engine's tables could not be had: a failed scale like any other.
        done = false;
    }
    if (!done) {
        // The cursor is restored before the modal error box opens, so the user does not meet the
        // box with an hourglass.
        unsetCursor();
        scaled.reset();
        ShowError(kScaleFailed);
        GiveBackSpareMemorySoon();
        return;
    }
    // Unsigned subtraction stays right across the counter's wrap-around.
    const std::uint32_t elapsed = engine_.timeGetTime() - t1;
    // The old result goes once the new one is on screen, so giving its
    // memory back does not delay the first paint.
    const std::unique_ptr<ClsDIB> replaced = std::exchange(ResultDIB, std::move(scaled));
    // PicData must move to the new surface while `replaced` still holds the old one, which is
    // freed when the handler returns.
    const bool shown = ShowPicture(*ResultDIB);
    // The caption tells the time only over a picture that is shown.
    QString caption = QString::fromUtf8(kCaption);
    if (shown)
        caption += QString::fromUtf8(kTimeLabel) + QString::fromStdString(FormatSeconds(elapsed)) +
                   QString::fromUtf8(kSecondsUnit);
    setWindowTitle(caption);
    UpdateScrollBars();
    // The hourglass stays until the new picture is painted.
    PicData->repaint();
    unsetCursor();
    // The result is kept even if it cannot be shown, so the save command can still write it.
    if (!shown) ShowError(kCannotShow);
    GiveBackSpareMemorySoon();
}

void FrmMain::CmdSave_Click() {
    // The latest result comes first, then the loaded picture if nothing has been scaled since it
    // was opened.
    const ClsDIB* picture = ResultDIB->DataPtr() != nullptr   ? ResultDIB.get()
                            : LoadedDIB->DataPtr() != nullptr ? LoadedDIB.get()
                                                              : nullptr;
    if (picture == nullptr) {
        ShowError(kNothingToSave);
        return;
    }
    if (!InitDirDone[1]) CDlgSave.InitDir = QCoreApplication::applicationDirPath();
    const std::optional<QString> chosen = dialogs_.getSaveFileName(this, CDlgSave);
    if (!chosen) return;
    // The folder is remembered even if the write below fails, so a retry starts in the same place.
    RememberChoice(CDlgSave, InitDirDone[1], *chosen);
    std::string why;
    if (!picture->SaveBMP(chosen->toStdString(), &why)) ShowError(kSaveFailed, why);
}

void FrmMain::HSol_Change() {
    // The picture moves against the bar: an offset of 50 puts PicData at x = -50. The other
    // coordinate is kept, so the two bars work independently.
    PicData->move(-hFit_.OffsetFor(HSol->value()), PicData->y());
}

void FrmMain::VSol_Change() {
    PicData->move(PicData->x(), -vFit_.OffsetFor(VSol->value()));
}

void FrmMain::UpdateScrollBars() {
    const auto fit = [](QScrollBar* bar, ScrollFit& kept, ScrollFit now) {
        // Stored first, because the setMaximum and setValue calls below can change the value and
        // so run the bar's handler at once, which must convert it with the new fit.
        kept = now;
        if (now.enabled) {
            bar->setPageStep(now.largeStep);
            bar->setMaximum(now.maximum);  // clamps the value to it
            bar->setEnabled(true);
        } else {
            bar->setValue(0);
            // An empty range: a disabled bar shows no thumb.
            bar->setMaximum(0);
            bar->setEnabled(false);
        }
    };
    fit(HSol, hFit_, FitScrollBar(PicData->width(), PicClip->width()));
    fit(VSol, vFit_, FitScrollBar(PicData->height(), PicClip->height()));
    // The value may stand for another offset than before when the unit of a
    // huge picture changed, so place the picture whether it moved or not.
    HSol_Change();
    VSol_Change();
}

// Only the address is passed on, so the surface has to outlive its time on screen.
bool FrmMain::ShowPicture(const ClsDIB& picture) { return PicData->Show(&picture); }

void FrmMain::ShowError(const char* text, const std::string& detail) {
    dialogs_.showError(this, QString::fromUtf8(kProgramTitle), QString::fromUtf8(text),
                       QString::fromStdString(detail));
}

bool FrmMain::eventFilter(QObject* watched, QEvent* event) {
    // Keys that ScrollByKey does not use fall through to the normal handling.
    if (event->type() == QEvent::KeyPress && watched == PicRect &&
        ScrollByKey(static_cast<QKeyEvent*>(event)))
        return true;
    if (event->type() == QEvent::Wheel &&
        (watched == PicRect || watched == PicClip || watched == PicData))
        return ScrollByWheel(static_cast<QWheelEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

bool FrmMain::ScrollByWheel(QWheelEvent* event) {
    QPoint pixels = event->pixelDelta();
    // Devices that report no pixel distance give an angle, 120 for one notch: at 3 lines a notch,
    // 120 * 60 / 120 moves 60 pixels.
    if (pixels.isNull()) {
        const int lines = QApplication::wheelScrollLines() * kWheelLinePixels;
        pixels = event->angleDelta() * lines / 120;
    }
    const bool sideways = (event->modifiers() & Qt::ShiftModifier) ||
                          std::abs(pixels.x()) > std::abs(pixels.y());
    // An ordinary wheel turned with Shift held may report only y, which then drives the horizontal
    // bar.
    const int delta = sideways ? (pixels.x() != 0 ? pixels.x() : pixels.y()) : pixels.y();
    QScrollBar* bar = sideways ? HSol : VSol;
    const ScrollFit& fit = sideways ? hFit_ : vFit_;
    // The event counts as handled even when nothing can scroll, so it does not travel on to a
    // parent widget.
    if (!bar->isEnabled() || delta == 0) return true;
    // Pixels become bar values by the fit's unit: with a unit of 4, 60 pixels are 15 values. A
    // movement smaller than the unit would divide to 0, so it counts as one step in its direction.
    const int values = delta / fit.unit != 0 ? delta / fit.unit : (delta > 0 ? 1 : -1);
    // A positive delta means towards the top or left, hence the subtraction; setValue clamps the
    // result to the bar's range.
    bar->setValue(bar->value() - values);
    return true;
}

}  // namespace scale::ui
