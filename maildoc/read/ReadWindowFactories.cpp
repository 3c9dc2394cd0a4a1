/*
 * Pairs the document and frame factories under template number 603, so one call registers both.
 */
#include "maildoc/read/ReadWindowFactories.h"

#include "maildoc/base/CMailDocTemplate.h"
#include "maildoc/read/CMailReadDoc.h"
#include "maildoc/read/CMailReadFrame.h"

void RegisterReadWindowFactories()
{
    MailDocFactories::Register(
        603, [] { return new CMailReadDoc; }, [](CBaseDocument* doc) { return CMailReadFrame::Make(doc); });
}
