/*
 * Shows the SMTP server in a CServerEditor and builds the saved server and its pending password
 * through the same Edited call, so the two agree on the account.
 */
#include "host/src/COutgoingSettingsPage.h"

#include "config/CMail.h"
#include "host/src/CServerEditor.h"

#include <QVBoxLayout>

COutgoingSettingsPage::COutgoingSettingsPage(QWidget* parent)
    : QWidget(parent), m_editor(new CServerEditor(ROLE_OUTGOING_SMTP, QStringLiteral("smtp."), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_editor);
    layout->addStretch();
}

void COutgoingSettingsPage::Load(const CMail& mail)
{
    m_editor->Load(mail.GetOutgoingServer(), QString());
}

CMailServer COutgoingSettingsPage::Edited(const CMail& mail) const
{
    // Starts from the stored server, so settings without a field here survive the edit.
    CMailServer s = mail.GetOutgoingServer();
    s.SetRole(ROLE_OUTGOING_SMTP);
    m_editor->Apply(s);
    // A shared account name replaces a stored one, while the default name below only fills a gap.
    if (!m_sharedAccount.empty())
        s.SetAccountName(m_sharedAccount);
    if (s.GetAccountName().empty())
        s.SetAccountName(kAccountName);
    return s;
}

void COutgoingSettingsPage::Apply(CMail& mail) const
{
    mail.SetOutgoingServer(Edited(mail));
}

std::vector<TPendingPassword> COutgoingSettingsPage::PendingPasswords(const CMail& mail) const
{
    if (m_editor->Password().isEmpty())
        return {};
    const CMailServer s = Edited(mail);
    return {{s, CIncomingSettingsPage::LabelOf(s), m_editor->Password()}};
}
