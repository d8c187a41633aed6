/*
 * Cuts the text at its bars, takes the parts two by two as description and patterns, and rebuilds
 * each pair for Qt; a last part without a partner is dropped.
 */
#include "dialog_filter.h"

#include <QStringList>

namespace scale::ui {

QString QtFilterFromCommonDialog(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        if (description.endsWith(u')')) {
            const qsizetype open = description.lastIndexOf(u'(');
            // A description that is only a parenthesised list keeps it.
            if (open > 0) description = description.left(open).trimmed();
        }
        const QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        filters << description + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace scale::ui
