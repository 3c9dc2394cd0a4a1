/*
 * Runs three settings pages over one CMail. The constructor fills the pages; Save() collects them
 * into a copy, stores the typed passwords, writes the file and then clears the secrets of removed
 * accounts. Both OK and SignIn() go through Save(), and the sign-in runner reports back to the
 * incoming page's editor. AddFromAddress() only fills in the pages, so what it finds waits for the
 * next Save().
 */
#include "host/src/CMailSettingsDlg.h"

#include "config/CProfile.h"
#include "host/src/CGeneralSettingsPage.h"
#include "host/src/CIncomingSettingsPage.h"
#include "host/src/COutgoingSettingsPage.h"
#include "host/src/CServerEditor.h"
#include "host/src/HostStrings.h"
#include "suite/CAddAccountDlg.h"
#include "suite/CSignInRunner.h"
#include "suite/CStringTable.h"
#include "suite/VMessageBox.h"

#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>

CMailSettingsDlg::CMailSettingsDlg(const QString& profile, QWidget* parent)
    : CVDialog(0, parent), m_profile(profile.toStdString()), m_tabs(new QTabWidget(this)),
      m_general(new CGeneralSettingsPage(this)), m_incoming(new CIncomingSettingsPage(this)),
      m_outgoing(new COutgoingSettingsPage(this)), m_signIn(new CSignInRunner(this))
{
    setObjectName(QLatin1String(kScriptName));
    setWindowTitle(CStringTable::Load(HostStr::SettingsTitle));
    // A file that cannot be read leaves the defaults; Save then refuses to overwrite it blind.
    m_mail.Load(m_profile);
    m_general->Load(m_mail);
    m_incoming->Load(m_mail);
    m_outgoing->Load(m_mail);

    m_tabs->addTab(m_general, CStringTable::Load(HostStr::GeneralPage));
    m_tabs->addTab(m_incoming, CStringTable::Load(HostStr::IncomingPage));
    m_tabs->addTab(m_outgoing, CStringTable::Load(HostStr::OutgoingPage));
    connect(m_incoming, &CIncomingSettingsPage::signInRequested, this, &CMailSettingsDlg::SignIn);
    connect(m_incoming, &CIncomingSettingsPage::addFromAddressRequested, this,
            &CMailSettingsDlg::AddFromAddress);
    // Success and failure are shown the same way: the message tells them apart, and false ends the
    // waiting state that SignIn() set with true.
    connect(m_signIn, &CSignInRunner::finished, this,
            [this](bool, const QString& message) { m_incoming->Editor()->ShowSignIn(false, message); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept() is virtual, so this reaches the override below, which saves before it closes the
    // dialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
}

void CMailSettingsDlg::Warn(const QString& text)
{
    VMessageBox(this, text, CStringTable::Load(HostStr::Caption), MB_OK | MB_ICONWARNING);
}

bool CMailSettingsDlg::Save()
{
    // The pages write to a copy, so a failed save leaves m_mail as it was last loaded or saved.
    CMail edited = m_mail;
    m_general->Apply(edited);
    m_incoming->Apply(edited);
    m_outgoing->Apply(edited);

    // Asked for after the pages have been applied, because the outgoing page works its passwords
    // out from the edited configuration.
    std::vector<TPendingPassword> passwords = m_incoming->PendingPasswords();
    for (TPendingPassword& p : m_outgoing->PendingPasswords(edited))
        passwords.push_back(std::move(p));
    // The keyring is the only place a password may live: if it refuses, the user learns why and
    // the password is kept nowhere.
    for (const TPendingPassword& p : passwords) {
        // The first refusal ends the save before the file is written; passwords stored earlier in
        // the loop stay in the keyring.
        std::string error;
        if (!p.server.SetAccountPassword(m_profile, p.password.toStdString(), &error)) {
            Warn(CStringTable::Load(HostStr::PasswordNotSaved).arg(p.label, QString::fromStdString(error)));
            return false;
        }
    }
    if (!edited.Save(m_profile)) {
        Warn(CStringTable::Load(HostStr::SettingsNotSaved));
        return false;
    }
    // Only once the accounts are gone from the file: a removed account's password must not linger.
    CProfile profile(m_profile);
    for (const std::string& account : m_incoming->RemovedAccounts())
        profile.ClearSecret(account);
    // The dialog can stay open after a save made by SignIn(), so the next Save() starts from what
    // is now in the file.
    m_mail = edited;
    return true;
}

void CMailSettingsDlg::AddFromAddress()
{
    CAddAccountDlg dlg(QString::fromStdString(m_profile), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const CMailServer incoming = dlg.Incoming();
    std::string name;
    // An empty server means none was found; name then stays empty and no incoming account is
    // added.
    if (!incoming.GetIncomingServer().empty())
        name = m_incoming->AddFoundAccount(incoming, dlg.Password());
    // The profile has one outgoing server: a found one fills it only when none is set, never
    // replacing the user's.
    CMailServer outgoing = dlg.Outgoing();
    CMailServer current(ROLE_OUTGOING_SMTP);
    // Read from the editor rather than from m_mail, so an outgoing server typed but not yet saved
    // also counts as set. GetIncomingServer() is the host name of an outgoing server too.
    m_outgoing->Editor()->Apply(current);
    if (!outgoing.GetIncomingServer().empty() && current.GetIncomingServer().empty()) {
        m_outgoing->Editor()->Load(outgoing, dlg.Password());
        // Sharing needs the name of the incoming account just added, so it is skipped when there
        // was none.
        if (!name.empty())
            m_outgoing->ShareAccount(name);
    }
}

void CMailSettingsDlg::SignIn()
{
    // Comes before the save, so a press that cancels writes nothing.
    if (m_signIn->IsRunning()) {
        m_signIn->Cancel();
        return;
    }
    const std::string account = m_incoming->CurrentAccountName();
    // Saves the whole dialog, not just this account, and pressing Cancel later does not undo it. A
    // failed save has already told the user why, so no sign-in starts.
    if (account.empty() || !Save())
        return;
    if (!m_signIn->Start(QString::fromStdString(m_profile), QString::fromStdString(account))) {
        m_incoming->Editor()->ShowSignIn(
            false, tr("The sign-in tool (maileng) is not installed beside the program."));
        return;
    }
    m_incoming->Editor()->ShowSignIn(true, tr("Waiting for the browser..."));
}

void CMailSettingsDlg::accept()
{
    // The base class sets the Accepted result that Run() tests, so it is called only after a
    // successful save.
    if (Save())
        CVDialog::accept();
}

bool CMailSettingsDlg::Run()
{
    return exec() == QDialog::Accepted;
}
