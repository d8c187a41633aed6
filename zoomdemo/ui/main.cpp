// Sorvel: the fast smooth-zoom demo.
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>

#include "form1.h"
#include "form1_dialogs.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("sorvel"));

    // The window speaks Chinese, so Qt's own dialogs and buttons do too.
    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    Q_INIT_RESOURCE(sorvel);
    QIcon icon;
    for (const int size : {32, 64, 128, 256})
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
    return app.exec();
}
