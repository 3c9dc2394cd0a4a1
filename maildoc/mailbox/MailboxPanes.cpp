#include "MailboxPanes.h"

namespace {
TMailboxPaneFactories& current()
{
    static TMailboxPaneFactories f = MailboxPanes::Defaults();
    return f;
}
}  // namespace

TMailboxPaneFactories MailboxPanes::Defaults()
{
    // The pane classes join here as they become part of the component.
    return {};
}

const TMailboxPaneFactories& MailboxPanes::Current() { return current(); }
void MailboxPanes::SetCurrent(const TMailboxPaneFactories& factories) { current() = factories; }
void MailboxPanes::ResetCurrent() { current() = Defaults(); }
