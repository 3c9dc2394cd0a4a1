/*
 * Opens the person dialogs as stack objects and blocks until the user closes them, so callers need
 * not own or free a dialog.
 */
#include "maildoc/people/PersonDialogHooks.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/people/CPersonListEditorDlg.h"
#include "maildoc/people/CPersonPropertiesDlg.h"

bool EditPersonListModal(QWidget* parent, EPersonListKind kind)
{
    // A kind other than PLK_ADDRESS_BOOK selects the blocked senders.
    const bool book = kind == PLK_ADDRESS_BOOK;
    CPersonList* list = book ? GetAddressBook() : GetBlockedSenderList();
    if (!list)
        return false;
    CPersonListEditorDlg dlg(book ? CPersonListEditorDlg::AddressBookUse()
                                  : CPersonListEditorDlg::BlockedSendersUse(),
                             list, parent);
    dlg.DoModal();
    // True says only that the editor ran, not that an entry changed.
    return true;
}

void ShowAddressProperties(QWidget* parent, const QString& title, const QString& displayName,
                           const QString& address)
{
    CPersonPropertiesDlg dlg(title, displayName, address, parent);
    dlg.DoModal();
}
