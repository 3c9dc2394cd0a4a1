/*
 * Finds submenus and menu items by title, ignoring the & that marks a mnemonic. Both the wanted
 * title and the action's text pass through RemoveAmpersand before an exact, case-sensitive
 * comparison. A title must therefore write a literal ampersand as &&, just as the menu does.
 */
#include "suite/CVMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {
QMenu* findIn(const QList<QAction*>& actions, const QString& title)
{
    const QString wanted = CVMenu::RemoveAmpersand(title);
    // Only direct entries that carry a submenu are considered; deeper levels are not searched.
    for (QAction* a : actions)
        if (a->menu() && CVMenu::RemoveAmpersand(a->text()) == wanted)
            return a->menu();
    return nullptr;
}
} // namespace

QMenu* CVMenu::FindSubMenu(QMenuBar* menu, const QString& title)
{
    return menu ? findIn(menu->actions(), title) : nullptr;
}

QMenu* CVMenu::FindSubMenu(QMenu* menu, const QString& title)
{
    return menu ? findIn(menu->actions(), title) : nullptr;
}

int CVMenu::FindMenuItemPos(QWidget* menu, const QString& title, unsigned id)
{
    if (!menu)
        return -1;
    const QList<QAction*> actions = menu->actions();
    const QString wanted = RemoveAmpersand(title);
    for (int i = 0; i < actions.size(); ++i) {
        const QAction* a = actions[i];
        // A title takes precedence and the id is then ignored. Separators never match a title but
        // still count in the position. An id of 0 is refused, as actions without data also convert
        // to 0.
        if (!title.isEmpty()) {
            if (!a->isSeparator() && RemoveAmpersand(a->text()) == wanted)
                return i;
        } else if (id != 0 && a->data().toUInt() == id) {
            return i;
        }
    }
    return -1;
}

QString CVMenu::RemoveAmpersand(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            // A doubled && stands for one real ampersand: "&Save && E&xit" gives "Save & Exit".
            // Skipping the second one keeps it from being read as a new marker.
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}
