/*
 * Ties number 604 to the functions that make a write window's document and its frame.
 */
#include "maildoc/write/WriteWindowFactories.h"

#include "maildoc/base/CMailDocTemplate.h"
#include "maildoc/write/CMailWriteDoc.h"
#include "maildoc/write/CMailWriteFrame.h"

void RegisterWriteWindowFactories()
{
    MailDocFactories::Register(
        604, [] { return new CMailWriteDoc; }, [](CBaseDocument* doc) { return CMailWriteFrame::Make(doc); });
}
