#include "ReadWindowFactories.h"

#include "CMailDocTemplate.h"
#include "CMailReadDoc.h"
#include "CMailReadFrame.h"

void RegisterReadWindowFactories()
{
    MailDocFactories::Register(
        603, [] { return new CMailReadDoc; }, [](CBaseDocument* doc) { return CMailReadFrame::Make(doc); });
}
