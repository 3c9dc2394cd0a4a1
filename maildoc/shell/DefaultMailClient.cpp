// Making this client the system's mailto handler, and the offer to do so at start-up.

#include "config/CMail.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/shell/CCheckDefaultMailDlg.h"
#include "maildoc/shell/MailDocComponent.h"
#include "suite/CApplicationRegistration.h"
#include "suite/CProfileReg.h"
#include "suite/CSuiteApp.h"

#include <QCoreApplication>

namespace {
// Looks for the client name inside the registered mailto open command, both in lower case, so a
// full path with arguments still matches. When either text is empty there is nothing to compare,
// and the registration under "Browser" decides instead.
bool isHandler()
{
    const QString name = QString::fromStdString(GetVantoricMailClient(0)).toLower();
    const QString open = CApplicationRegistration(QStringLiteral("mailto")).GetOpenCommand().toLower();
    if (!name.isEmpty() && !open.isEmpty())
        return open.contains(name);
    return CApplicationRegistration(QStringLiteral("mailto"))
        .IsApplicationRegistered(QStringLiteral("Browser"));
}
} // namespace

namespace MailDocComponent {

// Answers 1 when this client is already the handler or has just been registered, and 0 when the
// user chose No.
int DefaultMailClientCheck()
{
    if (isHandler())
        return 1;
    CCheckDefaultMailDlg dlg(nullptr);
    const int button = dlg.Run(true);
    // Saved before the button is looked at, so clearing the check box counts even when the answer
    // is No.
    if (!dlg.AlwaysCheck()) {
        if (CMail* mail = GetMailProfile()) {
            mail->SetCheckDefaultMailClient(false);
            mail->Save();
        }
    }
    if (button == CCheckDefaultMailDlg::kNo)
        return 0;
    SetDefaultMail(nullptr);
    return 1;
}

// A null or empty path stands for the running program.
int SetDefaultMail(const char* programPath)
{
    QString program = QString::fromUtf8(programPath ? programPath : "");
    if (program.isEmpty()) {
        CSuiteApp* app = CSuiteApp::Instance();
        // The 260-character limit applies only to the path looked up here; a path passed in is
        // used whole.
        program = (app ? app->GetProgramPath() : QCoreApplication::applicationFilePath()).left(260);
    }
    CApplicationRegistration reg(QStringLiteral("mailto"));
    reg.RegisterApplication(program + QStringLiteral(" \"%1\""), QStringLiteral("[open(\"%1\")]"),
                            QStringLiteral("Browser"), QStringLiteral("system"));
    reg.SetDefaultIcon(QString::fromUtf8(GetComponentLibraryPath()).left(4096) + QStringLiteral(",0"));
    if (CMail* mail = GetMailProfile()) {
        // Client 0 is also the value UpdateCommandUIComponent requires before it enables the mail
        // commands.
        mail->SetClient(0);
        mail->SaveMailClient(CProfileReg::GetDefaultProfileName().toStdString());
    }
    return 1;
}

} // namespace MailDocComponent
