#include "maildoc/display/FileFilter.h"

#include <QStringList>

QString FileFilterFromTable(const QString& tableFilter)
{
    const QStringList parts = tableFilter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& name = parts[i];
        if (name.isEmpty())
            break;
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns)
            if (p.trimmed() == QLatin1String("*.*"))
                p = QStringLiteral("*");
        // The chooser reads the patterns from the parentheses at the end of the name; a name that
        // already shows "*.*" would match only dotted names, so it shows what the chooser uses.
        QString shown = name;
        const qsizetype open = shown.lastIndexOf(QLatin1Char('('));
        if (open >= 0)
            shown = shown.left(open).trimmed();
        out << QStringLiteral("%1 (%2)").arg(shown, patterns.join(QLatin1Char(' ')));
    }
    return out.join(QStringLiteral(";;"));
}
