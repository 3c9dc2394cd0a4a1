#include "WriteWindowFactories.h"

#include "CMailDocTemplate.h"
#include "CMailWriteDoc.h"
#include "CMailWriteFrame.h"

void RegisterWriteWindowFactories()
{
    MailDocFactories::Register(
        604, [] { return new CMailWriteDoc; }, [](CBaseDocument* doc) { return CMailWriteFrame::Make(doc); });
}
