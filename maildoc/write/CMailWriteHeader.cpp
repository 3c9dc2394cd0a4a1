/*
 * Sets up the header of a write window and offers it to callers as plain functions that take a
 * CMailHeader pointer and answer false for a null one.
 */
#include "maildoc/write/CMailWriteHeader.h"

#include "maildoc/frames/MailHeaderRows.h"

CMailWriteHeader::CMailWriteHeader(QWidget* parent) : CMailHeader(parent) {}

void CMailWriteHeader::ConfigureForWrite(bool paneShown)
{
    Configure(false, true, true, true, false, true, true, paneShown, false, true);
}

CMailHeader* CreateMailWriteHeader()
{
    return new CMailWriteHeader;
}

bool ShowHeaderAddressPane(CMailHeader* header, bool show)
{
    return header && header->ShowAddressPane(show);
}

bool ResolveHeaderRecipients(CMailHeader* header, int row, std::vector<TAddress>& list)
{
    // Cleared before the checks, so a refused row leaves no old recipients behind.
    list.clear();
    if (!header || (row != HR_TO && row != HR_CC && row != HR_BCC))
        return false;
    return header->ResolvedList(row, list);
}
