// The command line of a window program: Qt's own options (-style, ...)
// and at most one file to open at start, as a file manager passes it.
#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace forms {

struct FileArgument {
    std::optional<QString> path;  // absolute; nothing when none was given
    // Set when the program should end at once with this status: after
    // --help or --version (0) or a wrong command line (2), which has then
    // been explained on stdout or stderr.
    std::optional<int> exitStatus;
};

// `arguments` as QCoreApplication::arguments() gives them, Qt's options
// already taken out.
FileArgument ParseFileArgument(const QStringList& arguments, const QString& description);

}  // namespace forms
