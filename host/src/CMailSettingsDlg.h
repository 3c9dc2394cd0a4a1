#pragma once
// Mail Settings: the signed-on profile's mail configuration and its accounts. OK stores the typed
// passwords in the keyring and saves the configuration; Cancel changes nothing. UI thread.

#include "config/CMail.h"
#include "suite/CVDialog.h"

class CGeneralSettingsPage;
class CIncomingSettingsPage;
class COutgoingSettingsPage;
class CSignInRunner;
class QTabWidget;

class CMailSettingsDlg : public CVDialog
{
    Q_OBJECT
public:
    static constexpr const char* kScriptName = "MailSettings";

    CMailSettingsDlg(const QString& profile, QWidget* parent = nullptr);

    // Shows the dialog (its object name; the fields are known by theirs). True when the settings
    // were saved.
    bool Run();
    // Stores what the fields say. On a failure the user is told why, nothing more is written, and
    // false is returned (the dialog stays open).
    bool Save();
    void accept() override;

    CGeneralSettingsPage* General() const { return m_general; }
    CIncomingSettingsPage* Incoming() const { return m_incoming; }
    COutgoingSettingsPage* Outgoing() const { return m_outgoing; }
    QTabWidget* Tabs() const { return m_tabs; }

private:
    void Warn(const QString& text);
    // Saves what the dialog shows (the sign-in keys its token by the saved account), then signs
    // the current OAuth2 account in; pressed again while it runs, cancels it.
    void SignIn();
    // Add Account...: set-up from an address; the result joins the dialog's accounts unsaved.
    void AddFromAddress();

    std::string m_profile;
    CMail m_mail;
    QTabWidget* m_tabs;
    CGeneralSettingsPage* m_general;
    CIncomingSettingsPage* m_incoming;
    COutgoingSettingsPage* m_outgoing;
    CSignInRunner* m_signIn;
};
