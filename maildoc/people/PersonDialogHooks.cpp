#include "people/PersonDialogHooks.h"

#include "people/CPersonListEditorDlg.h"
#include "people/CPersonPropertiesDlg.h"

#include "MailDocGlobals.h"

bool EditPersonListModal(QWidget* parent, EPersonListKind kind)
{
    const bool book = kind == PLK_ADDRESS_BOOK;
    CPersonList* list = book ? GetAddressBook() : GetBlockedSenderList();
    if (!list)
        return false;
    CPersonListEditorDlg dlg(book ? CPersonListEditorDlg::AddressBookUse() : CPersonListEditorDlg::BlockedSendersUse(),
                             list, parent);
    dlg.DoModal();
    return true;
}

void ShowAddressProperties(QWidget* parent, const QString& title, const QString& displayName, const QString& address)
{
    CPersonPropertiesDlg dlg(title, displayName, address, parent);
    dlg.DoModal();
}
