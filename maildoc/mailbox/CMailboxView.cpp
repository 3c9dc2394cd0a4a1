/*
 * Titles the attached document from string 7544 when the view initialises.
 */
#include "maildoc/mailbox/CMailboxView.h"

#include "suite/CBaseDocument.h"
#include "suite/CStringTable.h"

void CMailboxView::OnInitialUpdate()
{
    if (CBaseDocument* doc = GetDocument())
        doc->SetTitle(CStringTable::Load(7544));
}
