#pragma once
// Asks for the password of one account after its server refused the stored one (or none was
// stored). The typed text is only handed back; the caller decides what to do with it.
// For an OAuth2 account whose provider no longer accepts its sign-in, the same prompt in Sign In
// mode: no field, a Sign In button that opens the user's browser at the provider and waits there
// for the sign-in to end; the dialog closes (IDOK) once the new sign-in is kept in the keyring and
// stays open with the reason when it failed. Nothing secret passes through the dialog.
// Thread: UI thread only.

#include "config/CMailServer.h"
#include "suite/CVDialog.h"

#include <QString>
#include <memory>
#include <optional>
#include <string>

class COAuthSignIn;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CPasswordFailureDlg : public CVDialog
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kDialogId = 6094;
    static constexpr std::uint32_t kIdPrompt = 7049;
    static constexpr std::uint32_t kIdPassword = 7065;
    static constexpr std::uint32_t kIdSavePassword = 7066;
    static constexpr std::uint32_t kIdSignIn = 7069;
    static constexpr std::uint32_t kIdSignInStatus = 7070;
    // The dialog's object name; its controls are "password" and "save", in Sign In mode
    // "signIn" and "signInStatus".
    static constexpr const char* kScriptName = "PasswordFailureDlg";
    // How long the browser may take before the sign-in is given up (the user may press again).
    static constexpr int kBrowserSeconds = 300;

    CPasswordFailureDlg(const QString& account, const QString& server, QWidget* parent = nullptr);
    // Sign In mode for an OAuth2 account of the profile.
    CPasswordFailureDlg(const CMailServer& account, const std::string& profile, QWidget* parent = nullptr);
    ~CPasswordFailureDlg() override;

    // IDOK (GetPassword and GetSavePassword hold what the user left; in Sign In mode, signed in)
    // or IDCANCEL.
    int DoModal();
    QString GetPassword() const { return m_password; }
    bool GetSavePassword() const { return m_save; }
    QString GetPromptText() const;
    bool IsSignInMode() const { return m_account.has_value(); }

public slots:
    void accept() override;
    void reject() override;

private:
    void AddButtons(QPushButton* ok);
    void SignIn();
    void ShowStatus(const QString& text);

    QLabel* m_prompt = nullptr;
    QLineEdit* m_edit = nullptr;
    QCheckBox* m_saveBox = nullptr;
    QString m_password;
    bool m_save = false;

    std::optional<CMailServer> m_account;
    std::string m_profile;
    QPushButton* m_signInButton = nullptr;
    QLabel* m_status = nullptr;
    std::unique_ptr<COAuthSignIn> m_signIn; // while one waits for the browser
    bool m_rejected = false;
};
