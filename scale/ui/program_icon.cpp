#include "program_icon.h"

// Resources of a static library are linked only when something names them.
static void InitProgramResources() { Q_INIT_RESOURCE(varnok_scale); }

namespace scale::ui {

QIcon ProgramIcon() {
    InitProgramResources();
    QIcon icon;
    for (int size : {32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/varnok_scale_%1.png").arg(size),
                     QSize(size, size));
    return icon;
}

}  // namespace scale::ui
