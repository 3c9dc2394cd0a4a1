#pragma once
// What the write window needs of the address resolution, the write header and the spelling check,
// which are built beside it. Each has a stand-in (a weak definition in WriteHooks.cpp) that does
// the least correct thing; the real definition, in its own subsystem, replaces it at link time.
// User-interface thread.

#include "maileng/Types.h"

#include <vector>

class CMailHeader;
class QTextEdit;
class QWidget;

// The header of a write window (the write kind of header, with its address-book pane).
// Stand-in: a plain header.
CMailHeader* CreateMailWriteHeader();

// Shows or hides the header's address-book pane. False when nothing changed.
// Stand-in: there is no pane, nothing changes.
bool ShowHeaderAddressPane(CMailHeader* header, bool show);

// The recipients of one address row (HR_TO, HR_CC, HR_BCC) resolved against the address book,
// asking the user where a name is unclear. False when the user cancelled, or the row does not
// exist; the list is then empty. Stand-in: the addresses as typed, and a piece of typed text that
// is no address refuses the send with the "not found in your Address Book" question.
bool ResolveHeaderRecipients(CMailHeader* header, int row, std::vector<TAddress>& list);

// The modal spelling check of the body text. False when the user cancelled; problemFound tells
// whether any problem was reported. Stand-in: nothing to check (true, no problem).
bool RunSpellCheckDialog(QTextEdit* body, QWidget* parent, bool& problemFound);
