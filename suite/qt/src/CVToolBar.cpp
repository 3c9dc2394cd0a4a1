/*
 * Builds a tool bar whose buttons are known by command id: the id is stored as the action's data,
 * sent out in commandTriggered and used to find the button again. Tips and status texts come from
 * the string table. UpdateButtons hands a caller's handler the state of a button in a CCmdUI and
 * copies the answer back.
 */
#include "suite/CVToolBar.h"

#include "suite/CStringTable.h"

#include <QAction>
#include <QRegularExpression>
#include <QWidget>

CVToolBar::CVToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent)
{
    setObjectName(title);
    setMovable(false);
}

// Splits at the first newline: "Opens a file\nOpen" gives "Opens a file" for part 0 and "Open" for
// part 1. A string without a newline serves as both parts.
QString CVToolBar::CommandStringPart(std::uint32_t id, int part)
{
    QString s = CStringTable::Load(id);
    const qsizetype nl = s.indexOf('\n');
    if (nl < 0)
        return s;
    return part == 0 ? s.left(nl) : s.mid(nl + 1);
}

QAction* CVToolBar::AddButton(std::uint32_t commandId, const QIcon& icon, std::uint32_t textId,
                              bool checkable)
{
    const QString tip = CommandStringPart(commandId, 1);
    QAction* a = addAction(icon, textId ? CStringTable::Load(textId) : tip);
    a->setData(commandId);
    a->setToolTip(tip);
    a->setStatusTip(CommandStringPart(commandId, 0));
    a->setCheckable(checkable);
    connect(a, &QAction::triggered, this, [this, commandId] { emit commandTriggered(commandId); });
    // A screen reader names the button by its label even when labels are hidden, and tells what
    // it does with the status bar's sentence.
    if (QWidget* button = widgetForAction(a)) {
        QString name = a->text();
        // Drops the mnemonic mark but keeps a literal ampersand: "&Send" becomes "Send" and "A &&
        // B" becomes "A & B".
        name.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        button->setAccessibleName(name.isEmpty() ? tip : name);
        button->setAccessibleDescription(a->statusTip());
    }
    return a;
}

QAction* CVToolBar::FindButton(std::uint32_t commandId) const
{
    for (QAction* a : actions())
        if (!a->isSeparator() && a->data().toUInt() == commandId)
            return a;
    return nullptr;
}

void CVToolBar::SetButtonVisible(std::uint32_t commandId, bool visible)
{
    if (QAction* a = FindButton(commandId))
        a->setVisible(visible);
}

void CVToolBar::UpdateButtons(const std::function<void(CCmdUI&)>& handler)
{
    if (!handler)
        return;
    for (QAction* a : actions()) {
        if (a->isSeparator() || !a->data().isValid())
            continue;
        CCmdUI ui(a->data().toUInt());
        // The present state goes in first, so a handler that sets nothing leaves the button as it
        // was.
        ui.m_enabled = a->isEnabled();
        ui.m_check = a->isChecked() ? 1 : 0;
        handler(ui);
        a->setEnabled(ui.m_enabled);
        if (a->isCheckable())
            a->setChecked(ui.m_check != 0);
    }
}
