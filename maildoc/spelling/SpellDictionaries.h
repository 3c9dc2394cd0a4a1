#pragma once
// Which installed dictionary the spelling check uses. American English first (the language the
// check was made for), then the user's own locale, then any other English one; each is an .aff and
// .dic pair in one of the folders searched.

#include <QString>
#include <QStringList>

namespace SpellDictionaries {
struct TDictionary
{
    QString name; // "en_US"
    QString affPath;
    QString dicPath;
};

// The folders searched, in order: /usr/share/hunspell unless tests set others.
QStringList SearchDirs();
void SetSearchDirs(const QStringList& dirs);

// False when no folder holds a dictionary of the languages above.
bool Find(const QStringList& dirs, TDictionary& found);
} // namespace SpellDictionaries
