#pragma once
// The fields of one mail server: host, port, security, user name and password, and per role the
// authentication switch (SMTP) or what to download (POP3). The password field starts empty, which
// means "unchanged": a stored password is never read back into a window.

#include "config/CMailServer.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CServerEditor : public QWidget
{
    Q_OBJECT
public:
    // The object names of the fields are prefixed (e.g. "pop3." or "smtp.") for scripting.
    CServerEditor(EServerRole role, const QString& namePrefix, QWidget* parent = nullptr);

    // Shows the server with a password typed earlier in this dialog (empty: unchanged).
    void Load(const CMailServer& server, const QString& pendingPassword);
    // Writes the fields into the server (the password is not part of it).
    void Apply(CMailServer& server) const;
    QString Password() const;

    // POP3 only: the OAuth2 sign-in's state beside its button (running: the button cancels).
    void ShowSignIn(bool running, const QString& status);

signals:
    // Any field was edited by the user.
    void edited();
    // The user pressed Sign In (or Cancel Sign In while one runs).
    void signInRequested();

private:
    void UpdatePortHint();
    void UpdateSignInWith();

    EServerRole m_role;
    QLineEdit* m_host;
    QSpinBox* m_port;
    QComboBox* m_security;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QCheckBox* m_auth = nullptr;
    QCheckBox* m_leaveOnServer = nullptr;
    QSpinBox* m_skipLarger = nullptr;
    // Password, or one of the OAuth2 providers (item data: the provider's name).
    QComboBox* m_signInWith;
    QPushButton* m_signIn = nullptr;
    QLabel* m_signInStatus = nullptr;
};
