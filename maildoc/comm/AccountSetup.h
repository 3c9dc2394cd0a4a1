#pragma once
// The account set-up as the mailbox offers it: from the empty message list of a profile without an
// account, and once by itself at such a profile's first start. User-interface thread.

class QWidget;

namespace AccountSetup {
// Add Account for the open profile: on OK the account is saved into the profile and the component
// reads its settings again (as after Mail Settings). True when an account was added; false when the user
// cancelled, no profile is open, or saving failed (the user was told why).
bool AddAccount(QWidget* parent);
// Opens Add Account at the first start of a profile without an account (CMail::GetOfferAccountSetup),
// once: the profile remembers that it was offered before the dialog shows.
void OfferAccountSetupOnce(QWidget* parent);
} // namespace AccountSetup
