// The account set-up as the mailbox offers it: from the empty message list of a profile without an
// account, and once by itself at such a profile's first start. The dialog is the suite's, the one
// the host's Mail Settings shows; here its result is saved into the profile at once.

#include "maildoc/comm/AccountSetup.h"

#include "config/CMail.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maileng/CMailEngine.h"
#include "suite/CAddAccountDlg.h"
#include "suite/CStringTable.h"
#include "suite/VMessageBox.h"

namespace AccountSetup {

bool AddAccount(QWidget* parent)
{
    if (!GetMailProfile())
        return false;
    const std::string profile = GetMailEngine().GetProfileName();
    CAddAccountDlg dlg(QString::fromStdString(profile), parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    QString why;
    if (!dlg.SaveTo(profile, &why)) {
        VMessageBox(parent, why, CStringTable::Load(53028), MB_OK | MB_ICONWARNING);
        return false;
    }
    // As after Mail Settings: the engine, the Check command and the mailbox follow the new account.
    ReloadMailSettings();
    return true;
}

void OfferAccountSetupOnce(QWidget* parent)
{
    CMail* mail = GetMailProfile();
    if (!mail || !mail->GetOfferAccountSetup())
        return;
    // Remembered before it opens, and also for a profile that starts with an account: whatever
    // happens next, it never opens by itself again (the empty message list still offers it).
    mail->SetOfferAccountSetup(false);
    (void)mail->Save();
    if (!mail->HasAccount())
        AddAccount(parent);
}

} // namespace AccountSetup
