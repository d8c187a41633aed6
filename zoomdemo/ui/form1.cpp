#include "form1.h"

#include <utility>

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

#include "decode_reason.h"
#include "form_label.h"
#include "forms/key_slider.h"
#include "platform/clock.h"
#include "platform/picture.h"
#include "zoomdemo/capture.h"
#include "zoomdemo/magnification.h"
#include "zoomdemo/run_zoom.h"
#include "zoomdemo/scroll_fit.h"
#include "zoomdemo/slider_limits.h"

namespace sorvel {

using namespace platform;
using zoomdemo::ViewH;
using zoomdemo::ViewW;

namespace {

// The designed inner size of the window, in pixels.
constexpr int kFormWidth = 632;
constexpr int kFormHeight = 453;
// One notch of the mouse wheel scrolls the viewport by this many pixels.
constexpr int kWheelNotchPixels = 60;

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

QScrollBar* MakeScrollBar(Qt::Orientation orientation, QWidget* parent) {
    auto* bar = new QScrollBar(orientation, parent);
    bar->setRange(0, 0);  // nothing to scroll: no thumb
    bar->setEnabled(false);
    return bar;
}

}  // namespace

Form1::Form1(Form1Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      Command1(new QPushButton(QStringLiteral("选择图片"), this)),
      Label1(new FormLabel(QStringLiteral("缩放比例选择"), this)),
      HSBMag(new forms::KeySlider(Qt::Horizontal, this)),
      txtMag(new QLineEdit(QStringLiteral("1"), this)),
      Command2(new QPushButton(QStringLiteral("Sorvel处理"), this)),
      Label2(new FormLabel(QString(), this)),
      Frame1(new QFrame(this)),
      PIC(new PictureBox(Frame1)),
      HorzSB(MakeScrollBar(Qt::Horizontal, this)),
      VertSB(MakeScrollBar(Qt::Vertical, this)),
      dialogs_(dialogs) {
    setObjectName(QStringLiteral("Form1"));
    resize(kFormWidth, kFormHeight);

    Command1->setGeometry(536, 8, 89, 25);
    Label1->setGeometry(536, 48, 97, 25);
    HSBMag->setGeometry(536, 72, 89, 17);
    txtMag->setGeometry(560, 88, 49, 18);
    txtMag->setAlignment(Qt::AlignCenter);
    txtMag->setReadOnly(true);
    Command2->setGeometry(536, 120, 89, 25);
    Label2->setGeometry(528, 152, 105, 25);

    Frame1->setFrameShape(QFrame::NoFrame);
    Frame1->setAutoFillBackground(true);
    QPalette black = Frame1->palette();
    black.setColor(QPalette::Window, Qt::black);
    Frame1->setPalette(black);
    Frame1->installEventFilter(this);
    PIC->setGeometry(0, 0, ViewW, 361);

    HorzSB->setGeometry(0, 432, 513, 17);
    VertSB->setGeometry(512, 0, 17, 433);
    HorzSB->installEventFilter(this);
    VertSB->installEventFilter(this);

    // The slider's designed state; Form_Load moves it to its start value.
    HSBMag->setEnabled(false);
    HSBMag->setRange(zoomdemo::kSliderMin, zoomdemo::kSliderMaxBeforePicture);
    HSBMag->setPageStep(10);
    HSBMag->setValue(20);

    // Change events, for code's changes as well as the person's.
    connect(HSBMag, &QScrollBar::valueChanged, this, &Form1::HSBMag_Change);
    connect(HorzSB, &QScrollBar::valueChanged, this, &Form1::HorzSB_Change);
    connect(VertSB, &QScrollBar::valueChanged, this, &Form1::VertSB_Change);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);

    SetUpDesktopUse();
    Form_Load();
}

Form1::~Form1() = default;

void Form1::Form_Load() {
    setWindowTitle(QString::fromUtf8(kStartCaption));
    LayoutViewport();
    HSBMag->setEnabled(false);
    HSBMag->setSingleStep(1);
    HSBMag->setPageStep(1);
    HSBMag->setValue(zoomdemo::kSliderStartValue);  // differs from 20: the change runs
    // The routine is ordinary code here: there is no image to load.
    UpdateProcessButton();
}

void Form1::Form_Unload() {
    PIC->EmptyPicture();  // it may show one of the grids
    SrcGrid_ = {};
    DestGrid_ = {};
}

void Form1::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

void Form1::LayoutViewport() {
    Frame1->setGeometry(0, 0, ViewW, ViewH);
    PIC->Cls();
    PIC->move(0, 0);
    PIC->SetSize(ViewW, ViewH);
}

void Form1::HSBMag_Change() {
    Mag_ = zoomdemo::MagFromSlider(HSBMag->value());
    const std::string decimalPoint = QLocale::system().decimalPoint().toStdString();
    txtMag->setText(Text(zoomdemo::MagText(Mag_, decimalPoint)));
    UpdateProcessButton();
}

void Form1::Command1_Click() {
    const std::optional<QString> chosen =
        dialogs_.ShowOpen(this, QString::fromUtf8(kPictureFilter), openFolder_);
    if (!chosen) return;
    OpenPicture(*chosen);
}

void Form1::OpenPicture(const QString& chosen) {
    // The folder of the path as chosen, also one typed into the name box.
    openFolder_ = QFileInfo(chosen).absolutePath();
    const QString path = QDir::toNativeSeparators(chosen);

    auto refuse_too_large = [this] {
        dialogs_.MsgBox(this, QStringLiteral("图像太大无法处理，请另选图像！"),
                        QStringLiteral("警告"), MsgIcon::Exclamation);
        PIC->EmptyPicture();
    };
    // A picture over the limit is refused from its header, undecoded.
    DecodeResult decoded = LoadPicture(chosen.toStdString(), zoomdemo::SourceLimits());
    if (decoded.error == DecodeError::OverCallerLimits) {
        refuse_too_large();
        return;
    }
    if (!decoded.picture) {
        // An unreadable file changes nothing: the shown image is not passed
        // off as the chosen picture. The reason is told in the window's
        // language.
        const QString text = QStringLiteral("无法读取图片：") + path + QStringLiteral("\n") +
                             DecodeReason(decoded.error);
        dialogs_.MsgBox(this, text, QStringLiteral("警告"), MsgIcon::Exclamation);
        return;
    }
    // Measured before drawing, so an oversized picture never gets an image.
    if (zoomdemo::IsTooLarge(decoded.picture->Width(), decoded.picture->Height())) {
        refuse_too_large();
        return;
    }
    if (!PIC->SetPicture(std::move(decoded.picture))) {
        ShowMessage(QStringLiteral("Error"));
        return;
    }
    const std::int32_t measuredW = PIC->ScaleWidth();
    const std::int32_t measuredH = PIC->ScaleHeight();

    setWindowTitle(QStringLiteral("快速Sorvel演示--%1 ( %2 × %3 )")
                       .arg(path, QString::number(measuredW), QString::number(measuredH)));
    FitScrollBars(measuredW, measuredH);
    setCursor(Qt::WaitCursor);
    SrcGrid_ = {};
    DestGrid_ = {};
    SrcW_ = measuredW;
    SrcH_ = measuredH;
    CaptureSource();

    const std::int32_t max = zoomdemo::SliderMax(SrcW_, SrcH_);
    HSBMag->setMaximum(max);  // a value above it drops to it, and the change runs
    if (!HSBMag->isEnabled()) HSBMag->setEnabled(true);
    Label1->setText(Text(zoomdemo::SliderLimitCaption(max)));
    unsetCursor();
    UpdateProcessButton();
}

bool Form1::CaptureSource() {
    zoomdemo::CaptureResult captured = zoomdemo::ReadBitmapBits(PIC->Image());
    if (!captured.Ok()) {
        ShowMessage(QStringLiteral("Error"));
        return false;
    }
    SrcGrid_ = std::move(captured.grid);
    // The grid's own size is the source's size from here on.
    SrcW_ = SrcGrid_.Width();
    SrcH_ = SrcGrid_.Height();

    BITMAPINFOHEADER& header = DibHeader_.bmiHeader;
    header = {};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = SrcW_;
    header.biHeight = SrcH_;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(SrcW_) * 4 * static_cast<DWORD>(SrcH_);
    // From here on the box shows the grid itself, and the drawn picture's
    // image, a second copy of it, goes.
    PIC->ShowBits(SrcGrid_.Data(), DibHeader_);
    return true;
}

void Form1::Command2_Click() {
    if (SrcGrid_.Empty()) return;
    const zoomdemo::DestSize size = zoomdemo::DestSizeFor(SrcGrid_.Width(), SrcGrid_.Height(), Mag_);
    if (size.DestW < 1 || size.DestH < 1) return;
    DestW_ = size.DestW;
    DestH_ = size.DestH;

    std::optional<zoomdemo::PixelGrid> dest = zoomdemo::PixelGrid::Zeroed(DestW_, DestH_);
    if (!dest || !PIC->SetSize(DestW_, DestH_)) {
        PIC->EmptyPicture();  // it may show the grid released here
        DestGrid_ = {};
        ShowMessage(QStringLiteral("Error"));
        return;
    }
    // The box may show the old result until ShowResult gives it the new one.
    const zoomdemo::PixelGrid shownBefore = std::exchange(DestGrid_, std::move(*dest));

    setCursor(Qt::WaitCursor);
    const std::uint32_t t0 = timeGetTime();
    zoomdemo::RunZoom(ZoomParams_, SrcGrid_, DestGrid_, Mag_);
    const std::uint32_t elapsed = timeGetTime() - t0;
    Label2->setText(QStringLiteral("耗时：%1 毫数").arg(elapsed));
    Label2->repaint();

    ShowResult();
    FitScrollBars(DestW_, DestH_);
    // The hourglass stays until the result is painted.
    PIC->repaint();
    unsetCursor();
}

void Form1::ShowResult() {
    PIC->EmptyPicture();
    PIC->setVisible(true);
    DibHeader_.bmiHeader.biWidth = DestW_;
    DibHeader_.bmiHeader.biHeight = DestH_;
    // The box draws the grid upright at its top-left corner, the part in
    // view at every repaint, starting now.
    const int lines = PIC->ShowBits(DestGrid_.Data(), DibHeader_);
    if (lines == 0) {
        DestGrid_ = {};
        unsetCursor();  // the message is no part of the work
        ShowMessage(QStringLiteral("Blit Error"));
    }
}

void Form1::FitScrollBars(std::int32_t Width, std::int32_t Height) {
    HorzSB->setValue(0);
    VertSB->setValue(0);
    const zoomdemo::ViewportFit fit = zoomdemo::FitScrollBars(Width, Height);
    const auto apply = [](QScrollBar* bar, const zoomdemo::ScrollBarFit& barFit) {
        if (!barFit.Enabled) {
            // The range no longer matters once the bar is off (its value is
            // already 0, and enabling sets it afresh); empty, it shows no thumb.
            bar->setMaximum(0);
            bar->setEnabled(false);
            return;
        }
        bar->setEnabled(true);
        bar->setMinimum(0);
        bar->setMaximum(barFit.Max);
        bar->setPageStep(barFit.LargeChange);
    };
    apply(HorzSB, fit.HorzSB);
    apply(VertSB, fit.VertSB);
}

void Form1::HorzSB_Change() {
    const int twips = zoomdemo::PicOffsetTwips(static_cast<std::int16_t>(HorzSB->value()));
    // The move repaints what it needs to; the whole box is not asked for.
    PIC->move(twips / zoomdemo::kTwipsPerPixel, PIC->y());
}

void Form1::VertSB_Change() {
    const int twips = zoomdemo::PicOffsetTwips(static_cast<std::int16_t>(VertSB->value()));
    PIC->move(PIC->x(), twips / zoomdemo::kTwipsPerPixel);
}

void Form1::UpdateProcessButton() {
    bool ready = !SrcGrid_.Empty();
    if (ready) {
        const zoomdemo::DestSize size =
            zoomdemo::DestSizeFor(SrcGrid_.Width(), SrcGrid_.Height(), Mag_);
        ready = size.DestW >= 1 && size.DestH >= 1;
    }
    Command2->setEnabled(ready);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == Frame1 &&
        ScrollByKey(static_cast<QKeyEvent*>(event)))
        return true;
    if (event->type() == QEvent::Wheel &&
        (watched == Frame1 || watched == HorzSB || watched == VertSB)) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint angle = wheel->angleDelta();
        // Vertical turns scroll the picture up and down (with Shift, or on
        // the horizontal bar, sideways); horizontal turns scroll sideways.
        const bool sideways = watched == HorzSB || angle.y() == 0 ||
                              (wheel->modifiers() & Qt::ShiftModifier);
        const int turn = angle.y() != 0 ? angle.y() : angle.x();
        ScrollByWheel(sideways ? HorzSB : VertSB, turn);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::ScrollByWheel(QScrollBar* bar, int angleDelta) {
    if (!bar->isEnabled()) return;
    // 120 is one notch; finer wheels send parts of one.
    const int total = wheelRemainder_ + angleDelta * kWheelNotchPixels;
    const int pixels = total / 120;
    wheelRemainder_ = total % 120;
    bar->setValue(bar->value() - pixels);
}

void Form1::ShowMessage(const QString& text) {
    dialogs_.MsgBox(this, text, QString::fromUtf8(kProgramTitle), MsgIcon::None);
}

}  // namespace sorvel
