#pragma once
// The person dialogs other windows open: the list editor for the mailbox's Edit Address Book and
// Edit Blocked Senders, and one address's properties for the write window's address fields.

#include "maileng/CPersonList.h"

#include <QString>

class QWidget;

// The modal editor of the address book or the blocked senders; true when it was shown.
bool EditPersonListModal(QWidget* parent, EPersonListKind kind);

// The modal read-only properties of one address of a header row, titled as given.
void ShowAddressProperties(QWidget* parent, const QString& title, const QString& displayName,
                           const QString& address);
