#pragma once
// The person list editor (address book or blocked senders) as a modal dialog, for the mailbox
// window's Edit Address Book and Edit Blocked Senders commands. The person list editor defines
// it; until it exists a weak default stands in that shows nothing and answers false.

#include "maileng/CPersonList.h"

class QWidget;

// True when an editor was shown.
bool EditPersonListModal(QWidget* parent, EPersonListKind kind);
