/*
 * Fills in the suite's note dialog with its texts, two buttons and icon, and narrows its result to
 * yes or no.
 */
#include "maildoc/shell/CCheckDefaultMailDlg.h"

#include <QCheckBox>
#include <QIcon>

CCheckDefaultMailDlg::CCheckDefaultMailDlg(QWidget* parent)
    : CAlwaysShowDlg(
          kDialogId, QStringLiteral("Check for Default"),
          QStringLiteral("The Vantoric Mailbox is not your default mail client.  Would you like to make "
                         "the Vantoric Mailbox your default mail program?"),
          QStringLiteral("Always check the default mail program when starting Vantoric 5.0"),
          {{kYes, QStringLiteral("&Yes")}, {kNo, QStringLiteral("&No")}}, parent,
          QIcon(QStringLiteral(":/maildoc/icons/mailbox.svg")))
{
    setObjectName(QLatin1String(kScriptName));
    SetHelpInfo(QStringLiteral("MAILBOX.HLP"), kDialogId);
    SetControlId(GetCheckBox(), kAlwaysCheckId);
    GetCheckBox()->setObjectName(QStringLiteral("alwaysCheck"));
}

int CCheckDefaultMailDlg::Run(bool alwaysCheck)
{
    // Every result other than kYes, including that of a closed window, becomes kNo, so a caller
    // has just two values to handle.
    return CAlwaysShowDlg::Run(alwaysCheck) == kYes ? kYes : kNo;
}
