#pragma once
// What the display tests share: the component's strings, a command window that records what
// reaches it, and small file helpers.

#include "suite/CStringTable.h"
#include "suite/WindowMessages.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTimer>
#include <functional>
#include <vector>

inline void initMailDocResources()
{
    Q_INIT_RESOURCE(maildoc);
}

inline bool loadComponentStrings()
{
    initMailDocResources();
    return CStringTable::AddTable(QStringLiteral(":/maildoc/strings/component.tsv"));
}

class RecordingCommandWnd : public QObject, public IMessageReceiver
{
public:
    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t) override
    {
        if (msg == WM_COMMAND)
            commands.push_back(static_cast<std::uint32_t>(wParam));
        return 0;
    }
    std::vector<std::uint32_t> commands;
};

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

// The ids and enabled states of a menu's actions, e.g. "6601:off 6602:on".
inline QString describeMenu(const QMenu& menu)
{
    QStringList parts;
    for (QAction* a : menu.actions())
        parts << QStringLiteral("%1:%2").arg(a->data().toUInt()).arg(a->isEnabled() ? "on" : "off");
    return parts.join(QLatin1Char(' '));
}

// Once the next popup menu is open, records it and triggers the action with that command id.
inline void answerNextMenu(std::uint32_t command, QString* seen)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [command, seen, poll] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            QTimer::singleShot(20, *poll);
            return;
        }
        *seen = describeMenu(*menu);
        for (QAction* a : menu->actions())
            if (a->data().toUInt() == command) {
                menu->setActiveAction(a);
                a->trigger();
            }
        menu->close();
        *poll = nullptr; // break the cycle
    };
    QTimer::singleShot(20, *poll);
}
