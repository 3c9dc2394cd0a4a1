#pragma once
// Context menus. A menu runs its own event loop, during which the widget it belongs to may be
// destroyed (its window closed under the open menu). So a menu never has that widget as its Qt
// parent, which would delete it a second time: it has no parent, is owned here, and its owner is
// watched through a QPointer. Every popup of the suite and the component goes through these two.
// User-interface thread.

#include <QPoint>
#include <QVariant>
#include <memory>

class QMenu;
class QObject;

namespace PopupMenu {
// A new menu without a parent.
std::unique_ptr<QMenu> Make();
// Shows the menu at pos (global) until the user chooses an entry or dismisses it, then deletes
// it. The chosen entry's data; an invalid value when nothing was chosen or owner went meanwhile.
QVariant Exec(std::unique_ptr<QMenu> menu, const QPoint& pos, const QObject* owner);
} // namespace PopupMenu
