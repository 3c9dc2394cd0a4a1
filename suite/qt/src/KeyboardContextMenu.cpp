#include "suite/KeyboardContextMenu.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

void InstallKeyboardContextMenu(QWidget* widget, const std::function<QPoint()>& where)
{
    if (!widget)
        return;
    // Shortcuts rather than a key handler: the key may land on a child that eats it (the web view's
    // render widget), and an open popup takes the shortcut map over, so a platform that also turns
    // the Menu key into a menu event never opens a second menu.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        auto* shortcut = new QShortcut(keys, widget);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(
            shortcut, &QShortcut::activated, widget, [target = QPointer<QWidget>(widget), where] {
                if (!target)
                    return;
                const QPoint at = where ? where() : QPoint(target->width() / 2, target->height() / 2);
                QContextMenuEvent e(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at));
                QCoreApplication::sendEvent(target, &e);
            });
    }
}
