// The mailbox window's way into the editor, kept apart: its header names an enumeration the
// engine's person-list header also declares.

#include "mailbox/PersonListEditors.h"

bool OpenEditorAsMailboxDoes(QWidget* parent, bool addressBook)
{
    return EditPersonListModal(parent, addressBook ? PLK_ADDRESS_BOOK : PLK_BLOCKED_SENDERS);
}
