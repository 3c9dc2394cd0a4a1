#pragma once
// The component's command-update answers applied to one of the host's actions (a menu entry or a
// toolbar button share one QAction).

#include "suite/CCmdUI.h"

#include <QPointer>

class QAction;
struct TMailDocApi;

class CHostCmdUI : public CCmdUI
{
public:
    CHostCmdUI(QAction* action, std::uint32_t id);
    void Enable(bool on = true) override;
    void SetCheck(int state = 1) override;
    void SetText(const QString& text) override;

    // Asks the component about the action's command (its data()). False when the component does not
    // handle that id; the action is then left as it was.
    static bool Update(const TMailDocApi& api, QAction* action);

private:
    QPointer<QAction> m_action;
};
