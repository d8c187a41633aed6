// Sorvel: the fast smooth-zoom demo.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QScreen>
#include <QTimer>
#include <QTranslator>


#include "form1.h"
#include "forms/file_argument.h"
#include "form1_dialogs.h"
#include "platform/address_space.h"

namespace {

// The controls are sized for a 12-pixel CJK face, as the design's 9-point
// 宋体 is; without one the fallback font may leave Chinese glyphs out.
void UseCjkFont() {
    const QStringList families = QFontDatabase::families();
    for (const char* family : {"Noto Sans CJK SC", "Source Han Sans SC", "WenQuanYi Micro Hei",
                               "Noto Serif CJK SC"}) {
        if (families.contains(QString::fromLatin1(family))) {
            QFont font(QString::fromLatin1(family));
            font.setPixelSize(12);
            QApplication::setFont(font);
            return;
        }
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    const QString name = QStringLiteral("Sorvel");
    const QString version = QStringLiteral("1.1");
    const QString description =
        QStringLiteral("Zooms a picture of at most 1024 x 1024 pixels with one fast bilinear routine.");
    if (const auto answered = forms::AnswerHelpOrVersion(argc, argv, name, version, description))
        return *answered;
    const platform::OneThreadUnderAddressLimit thread_rule;
    QApplication app(argc, argv);
    QApplication::setApplicationName(name);
    QApplication::setApplicationVersion(version);
    QGuiApplication::setDesktopFileName(QStringLiteral("sorvel"));
    const forms::FileArgument file = forms::ParseFileArgument(QApplication::arguments(), description);
    if (file.exitStatus) return *file.exitStatus;

    // The window speaks Chinese, so Qt's own dialogs and buttons do too.
    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);
    UseCjkFont();

    Q_INIT_RESOURCE(sorvel);
    QIcon icon;
    for (const int size : {32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/sorvel/sorvel-%1.png").arg(size));
    QApplication::setWindowIcon(icon);

    sorvel::QtForm1Dialogs dialogs;
    sorvel::Form1 form(dialogs);
    // Centred on the screen at start.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = form.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        form.move(frame.topLeft());
    }
    form.show();
    // A file from the file manager opens once the window is up, as if chosen
    // in the open dialog.
    if (file.path)
        QTimer::singleShot(0, &form, [&form, path = *file.path] { form.OpenPicture(path); });
    return app.exec();
}
