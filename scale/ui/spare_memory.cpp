#include "spare_memory.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "platform/gdi.h"

namespace scale::ui {

namespace {
// Long enough for the next press of a button to find the block still there.
constexpr int kIdleMilliseconds = 5000;
}  // namespace

void GiveBackSpareMemorySoon() {
    // One timer for the program, gone with the application object.
    static QPointer<QTimer> timer;
    if (timer == nullptr) {
        if (QCoreApplication::instance() == nullptr) return;
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(kIdleMilliseconds);
        QObject::connect(timer, &QTimer::timeout, [] { platform::ReleaseSpareSectionMemory(); });
    }
    timer->start();
}

}  // namespace scale::ui
