#pragma once
// Finding entries of a menu by their visible title, whatever mnemonic ampersands they carry.

#include <QString>

class QMenu;
class QMenuBar;
class QWidget;

namespace CVMenu {
// The submenu whose title equals `title` once ampersands are removed from both (and "&&", a literal
// ampersand, kept as one); null when there is none or the menu is null. Case matters.
QMenu* FindSubMenu(QMenuBar* menu, const QString& title);
QMenu* FindSubMenu(QMenu* menu, const QString& title);
// The 0-based position among the menu's entries (separators count) of the entry with that title, or
// of the entry with that command id when the title is empty and id is not 0; -1 when there is none.
int FindMenuItemPos(QWidget* menu, const QString& title, unsigned id = 0);
// "&File" -> "File", "Save && Quit" -> "Save & Quit".
QString RemoveAmpersand(const QString& text);
} // namespace CVMenu
