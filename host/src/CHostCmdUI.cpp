/*
 * Hands each enable, check and text answer to the base class first and then to the action, which
 * is skipped once it has been destroyed.
 */
#include "host/src/CHostCmdUI.h"

#include "host/src/MailDocApi.h"

#include <QAction>

CHostCmdUI::CHostCmdUI(QAction* action, std::uint32_t id) : CCmdUI(id), m_action(action) {}

void CHostCmdUI::Enable(bool on)
{
    CCmdUI::Enable(on);
    if (m_action)
        m_action->setEnabled(on);
}

void CHostCmdUI::SetCheck(int state)
{
    CCmdUI::SetCheck(state);
    if (m_action) {
        m_action->setCheckable(true);
        m_action->setChecked(state != 0);
    }
}

void CHostCmdUI::SetText(const QString& text)
{
    CCmdUI::SetText(text);
    if (m_action)
        m_action->setText(text);
}

bool CHostCmdUI::Update(const TMailDocApi& api, QAction* action)
{
    if (!api.UpdateCommandUIComponent || !action)
        return false;
    // Separators and submenu titles carry no data, so they stop here and the component is not
    // asked about them.
    bool ok = false;
    const uint id = action->data().toUInt(&ok);
    if (!ok || id == 0)
        return false;
    CHostCmdUI ui(action, id);
    return api.UpdateCommandUIComponent(&ui, id) != 0;
}
