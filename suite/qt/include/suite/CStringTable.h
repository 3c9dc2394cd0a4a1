#pragma once
// The string table: every text by id. The component's table and the host's table are loaded from
// data files (one "id<TAB>text" line each; \n, \t and \\ escaped) and searched in the order they
// were added, like a resource search chain.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace CStringTable {
// Adds a table file (a Qt resource path or a file path); adding it again reloads it in its place.
// False when it cannot be read.
bool AddTable(const QString& path);
// Removes a table added before (the component does so at unload).
void RemoveTable(const QString& path);
// The text, or an empty string when no table has the id.
QString Load(std::uint32_t id);
bool Has(std::uint32_t id);
// The ids that these table files define more than once, within one file or across them, in
// ascending order. Tables that together make up one program's texts must give none: which of two
// texts wins would depend on the order the files were added.
QList<std::uint32_t> DefinedTwice(const QStringList& paths);
} // namespace CStringTable
