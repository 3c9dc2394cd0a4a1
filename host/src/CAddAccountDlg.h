#pragma once
// Add Account: the user types name, address and password; Find Servers asks the engine's tool
// (maileng account discover) for the servers, shown for the user to confirm or edit. A server that
// speaks plain text only is accepted only with the box that says so ticked. UI thread.

#include "config/CMailServer.h"

#include <QDialog>
#include <QPointer>
#include <QProcess>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CAddAccountDlg : public QDialog
{
    Q_OBJECT
public:
    // profile: where the Test runs the tool (nothing is stored in it).
    explicit CAddAccountDlg(const QString& profile, QWidget* parent = nullptr);
    ~CAddAccountDlg() override;

    // After OK: the servers as confirmed (account name left to the caller) and the typed password.
    CMailServer Incoming() const;
    CMailServer Outgoing() const;
    QString Password() const;
    QString Address() const;
    QString DisplayName() const;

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
