// Not a test: opens the address book editor over a handful of people and saves a picture of it.
// Run it through tests/run-test.sh so the profile lives in a private folder.

#include "MailDocComponent.h"
#include "MailDocGlobals.h"
#include "TestHost.h"

#include "people/CPersonListCtrl.h"
#include "people/CPersonListEditorDlg.h"

#include "maileng/CPersonList.h"
#include "suite/CMail.h"
#include "suite/CProfileReg.h"

#include <QApplication>

// Returns 0 once the picture is saved, 1 when the component does not start or a person is refused,
// and 2 when the picture cannot be written.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/addressbook.png");
    TestHost host;
    CMail mail;
    mail.Load("shot");
    mail.SetCheckDefaultMailClient(false);
    mail.SetOfferAccountSetup(false);
    mail.Save("shot");
    // The settings are saved under this name first, so the component starts on a profile that
    // already has both prompts turned off.
    CProfileReg::SetDefaultProfileName(QStringLiteral("shot"));
    if (MailDocComponent::InitializeDocComponent() != 1 || !GetAddressBook())
        return 1;
    const char* people[][2] = {{"Jane Miller", "jane.miller@example.com"},
                               {"bob carter", "bob@carter.example.org"},
                               {"Ada Lovell", "ada@lovell.example.net"},
                               {"Support Desk", "support@shop.example.com"},
                               {"Tom Ng", "tom.ng@example.org"}};
    for (const auto& p : people) {
        PersonID id = INVALID_PERSON_ID;
        if (!GetAddressBook()->AddPerson(p[0], p[1], id))
            return 1;
    }
    int rc = 0;
    {
        // Lives in its own block so that the dialog is gone before the component and its address
        // book shut down.
        CPersonListEditorDlg dlg(CPersonListEditorDlg::AddressBookUse(), GetAddressBook());
        dlg.show();
        // Rows count from 0 and sort by name regardless of case, so this selects bob carter, after
        // Ada Lovell.
        dlg.GetListCtrl()->SelectRow(1);
        dlg.UpdateButtons();
        // Lets the pending show and layout events run before the window is grabbed.
        app.processEvents();
        rc = dlg.grab().save(out) ? 0 : 2;
    }
    MailDocComponent::ShutdownDocComponent();
    return rc;
}
