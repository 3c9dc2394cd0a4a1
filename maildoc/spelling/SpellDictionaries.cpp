/*
 * Finds a Hunspell dictionary by probing folders for matching file pairs. Find tries fixed names
 * through Pair, then falls back to a name pattern. The default folders sit in one process-wide
 * list that SetSearchDirs replaces, but Find looks only in the folders its caller passes.
 */
#include "maildoc/spelling/SpellDictionaries.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {
QStringList& Dirs()
{
    static QStringList dirs{QStringLiteral("/usr/share/hunspell")};
    return dirs;
}

bool Pair(const QString& dir, const QString& name, SpellDictionaries::TDictionary& found)
{
    const QString base = QDir(dir).filePath(name);
    if (!QFileInfo::exists(base + QLatin1String(".aff")) || !QFileInfo::exists(base + QLatin1String(".dic")))
        return false;
    found = {name, base + QLatin1String(".aff"), base + QLatin1String(".dic")};
    return true;
}
} // namespace

namespace SpellDictionaries {

QStringList SearchDirs()
{
    return Dirs();
}

void SetSearchDirs(const QStringList& dirs)
{
    Dirs() = dirs;
}

bool Find(const QStringList& dirs, TDictionary& found)
{
    const QStringList wanted{QStringLiteral("en_US"), QLocale::system().name()};
    // Names form the outer loop, so en_US in the last folder still beats the user's locale in the
    // first.
    for (const QString& name : wanted) {
        for (const QString& dir : dirs) {
            if (Pair(dir, name, found))
                return true;
        }
    }
    for (const QString& dir : dirs) {
        const QStringList english =
            QDir(dir).entryList({QStringLiteral("en_*.dic")}, QDir::Files, QDir::Name);
        // A .dic without its .aff is passed over here and the next name tried.
        for (const QString& file : english) {
            if (Pair(dir, QFileInfo(file).completeBaseName(), found))
                return true;
        }
    }
    return false;
}

} // namespace SpellDictionaries
