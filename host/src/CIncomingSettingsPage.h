#pragma once
// The POP3 accounts of the profile, edited one at a time below their list, and how often to check.

#include "config/CMailServer.h"

#include <QString>
#include <QWidget>
#include <string>
#include <vector>

class CMail;
class CServerEditor;
class QListWidget;
class QPushButton;
class QSpinBox;

// A password the user typed for one account, to be stored when the dialog is confirmed.
struct TPendingPassword
{
    CMailServer server;
    QString label; // how the user knows the account
    QString password;
};

class CIncomingSettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit CIncomingSettingsPage(QWidget* parent = nullptr);
    void Load(const CMail& mail);
    void Apply(CMail& mail);

    // Only accounts with a server are kept: one without is not an account.
    std::vector<TPendingPassword> PendingPasswords();
    // Accounts that were listed when the page was loaded and are not kept now.
    std::vector<std::string> RemovedAccounts();

    void AddAccount();
    // A new account with the servers Add Account found (its name is given here) and its password.
    // Returns the name given.
    std::string AddFoundAccount(CMailServer server, const QString& password);
    void RemoveCurrentAccount();
    QListWidget* AccountList() const { return m_list; }
    CServerEditor* Editor() const { return m_editor; }

    static QString LabelOf(const CMailServer& server);
    // The account being edited (empty when none), as it would be saved.
    std::string CurrentAccountName() const;

signals:
    // The editor's Sign In was pressed for the current account.
    void signInRequested();
    // "Add Account..." was pressed: set-up from an address.
    void addFromAddressRequested();

private:
    struct TAccount
    {
        CMailServer server;
        QString password;
    };
    void Commit();
    static bool IsKept(const TAccount& a) { return !a.server.GetIncomingServer().empty(); }
    void ShowAccount(int row);
    std::string NewAccountName() const;

    std::vector<TAccount> m_accounts;
    std::vector<std::string> m_loaded; // the account names the page started with
    int m_current = -1;
    QListWidget* m_list;
    QPushButton* m_remove;
    CServerEditor* m_editor;
    QSpinBox* m_checkEvery;
};
