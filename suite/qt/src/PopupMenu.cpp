#include "suite/PopupMenu.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

std::unique_ptr<QMenu> PopupMenu::Make()
{
    return std::make_unique<QMenu>();
}

QVariant PopupMenu::Exec(std::unique_ptr<QMenu> menu, const QPoint& pos, const QObject* owner)
{
    if (!menu)
        return {};
    Q_ASSERT(!menu->parent());
    const QPointer<const QObject> alive(owner);
    // An entry triggered while the menu is open counts as chosen too (keyboard, accessibility).
    QVariant chosen;
    QObject::connect(menu.get(), &QMenu::triggered, [&chosen](QAction* a) { chosen = a->data(); });
    if (const QAction* a = menu->exec(pos); a && !chosen.isValid())
        chosen = a->data();
    return alive ? chosen : QVariant();
}
