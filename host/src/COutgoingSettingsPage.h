#pragma once
// The profile's outgoing (SMTP) server.

#include "host/src/CIncomingSettingsPage.h"

#include <QWidget>
#include <string>

class CMail;
class CServerEditor;

class COutgoingSettingsPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char* kAccountName = "smtp";

    explicit COutgoingSettingsPage(QWidget* parent = nullptr);
    void Load(const CMail& mail);
    void Apply(CMail& mail) const;
    // The typed password, if any, with the server it belongs to (as Apply would write it).
    std::vector<TPendingPassword> PendingPasswords(const CMail& mail) const;
    CServerEditor* Editor() const { return m_editor; }
    // The outgoing server becomes part of that account: it shares its stored password or sign-in.
    void ShareAccount(const std::string& accountName) { m_sharedAccount = accountName; }

private:
    CMailServer Edited(const CMail& mail) const;

    CServerEditor* m_editor;
    std::string m_sharedAccount;
};
