#pragma once
// Add Account: the user types name, address and password; Find Servers asks the engine's tool
// (maileng account discover) for the servers, shown for the user to confirm or edit. A server that
// speaks plain text only is accepted only with the box that says so ticked. One dialog for the
// host's Mail Settings (which files the result among its unsaved pages) and the mailbox (which
// saves it into the profile at once, SaveTo). Runs through the suite's dialog base, so scripted
// answers fill its real fields. UI thread.

#include "suite/CMailServer.h"
#include "suite/CVDialog.h"

#include <QPointer>
#include <QProcess>

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CAddAccountDlg : public CVDialog
{
    Q_OBJECT
public:
    // The dialog's object name, which scripted answers are queued under; its fields are named
    // name, address, password, pop3Host, pop3Port, pop3Security, smtpHost, smtpPort, smtpSecurity,
    // user, signInWith and allowPlain.
    static constexpr const char* kScriptName = "AddAccount";

    // profile: where the Test runs the tool. The dialog stores nothing; SaveTo does when asked.
    explicit CAddAccountDlg(const QString& profile, QWidget* parent = nullptr);
    ~CAddAccountDlg() override;

    // After OK: the servers as confirmed (account name left to the caller) and the typed password.
    CMailServer Incoming() const;
    CMailServer Outgoing() const;
    QString Password() const;
    QString Address() const;
    QString DisplayName() const;

    // After OK: adds the confirmed account to the profile's settings as one account (both servers
    // under one new name, which keys its one stored password). The outgoing server is taken only
    // when the profile has none, and the address and name only when the profile has none. The
    // password goes to the keyring first: when it cannot be stored, or the settings cannot be read
    // or written, false with the reason in *why, and the settings are as they were.
    bool SaveTo(const std::string& profile, QString* why) const;

    void FindServers();
    // Logs in and out on both servers with the typed password, through the tool (the password goes
    // on its standard input, never its command line); the outcome shows beside the button.
    void TestServers();
    // Applies one "account discover" answer (its standard output); public for the tests' tables.
    bool ShowFound(const QByteArray& output);

private:
    void UpdateOk();

    QLineEdit* m_name;
    QLineEdit* m_address;
    QLineEdit* m_password;
    QPushButton* m_find;
    QLabel* m_status;
    QLineEdit* m_pop3Host;
    QSpinBox* m_pop3Port;
    QComboBox* m_pop3Security;
    QLineEdit* m_smtpHost;
    QSpinBox* m_smtpPort;
    QComboBox* m_smtpSecurity;
    QLineEdit* m_user;
    QComboBox* m_signInWith;
    QLabel* m_plainWarning;
    QCheckBox* m_allowPlain;
    QPushButton* m_ok;
    QPushButton* m_test;
    QLabel* m_testResult;
    QString m_profile;
    QPointer<QProcess> m_process;
};
