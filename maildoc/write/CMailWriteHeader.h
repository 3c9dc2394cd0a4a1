#pragma once
// The header of a write window: the message header with its address-book pane allowed. It
// differs from the read window's only in how it is configured. User-interface thread.

#include "maildoc/frames/CMailHeader.h"
#include "maileng/Types.h"

#include <vector>

class CMailWriteHeader : public CMailHeader
{
    Q_OBJECT
public:
    explicit CMailWriteHeader(QWidget* parent = nullptr);

    // To, Cc, Bcc and Subject, editable, the pane allowed and shown as the user last left it.
    void ConfigureForWrite(bool paneShown);
};

// The write window reaches the header through these.
CMailHeader* CreateMailWriteHeader();
// False when nothing changed (no pane allowed, or already so).
bool ShowHeaderAddressPane(CMailHeader* header, bool show);
// HR_TO, HR_CC or HR_BCC; false (and an empty list) when the user cancelled or the row is missing.
bool ResolveHeaderRecipients(CMailHeader* header, int row, std::vector<TAddress>& list);
