#pragma once
// A frame's toolbar: buttons named by command id. The string of a command id holds its prompt and
// its tooltip ("prompt\ntooltip"); the prompt shows in the frame's status bar while the pointer is
// over the button. Pressing a button emits commandTriggered(id); UpdateButtons asks a handler for
// each button's enabled and checked state.

#include "suite/CCmdUI.h"

#include <QToolBar>
#include <cstdint>
#include <functional>

class QAction;

class CVToolBar : public QToolBar
{
    Q_OBJECT
public:
    explicit CVToolBar(const QString& title, QWidget* parent = nullptr);

    // Adds a button; the label is the string textId (the tooltip when 0). A checkable button
    // reflects CCmdUI::SetCheck.
    QAction* AddButton(std::uint32_t commandId, const QIcon& icon, std::uint32_t textId = 0,
                       bool checkable = false);
    void AddSeparator() { addSeparator(); }
    // The button with that command id, or null.
    QAction* FindButton(std::uint32_t commandId) const;
    void SetButtonVisible(std::uint32_t commandId, bool visible);

    // Calls the handler once per button with a CCmdUI for its id and applies what it set.
    void UpdateButtons(const std::function<void(CCmdUI&)>& handler);

    // "prompt\ntooltip" -> the part asked for (0 prompt, 1 tooltip); a string without a newline is
    // both.
    static QString CommandStringPart(std::uint32_t id, int part);

signals:
    void commandTriggered(std::uint32_t commandId);
};
