/*
 * Decides whether the mail templates are enabled, and keeps the functions that make a document and
 * a frame under each template id. Registration has to come before lookup: an id that is not
 * registered yet gives an empty function, not an error.
 */
#include "maildoc/base/CMailDocTemplate.h"

#include "config/CMail.h"
#include "maildoc/base/MailDocGlobals.h"

#include <map>

bool CMailDocTemplate::IsTemplateEnabled() const
{
    // Without an open profile nothing counts as restricted, so the template is enabled.
    const CMail* mail = GetMailProfile();
    return !(mail && mail->GetRestrictEmail());
}

CMailBaseDocument::CMailBaseDocument()
{
    SetHelpFileName(QStringLiteral("MAILBOX.HLP"));
}

namespace {
struct Factories
{
    CBaseMultiDocTemplate::DocFactory doc;
    CBaseMultiDocTemplate::FrameFactory frame;
};
std::map<std::uint32_t, Factories>& factories()
{
    static std::map<std::uint32_t, Factories> f;
    return f;
}
} // namespace

void MailDocFactories::Register(std::uint32_t id, CBaseMultiDocTemplate::DocFactory makeDoc,
                                CBaseMultiDocTemplate::FrameFactory makeFrame)
{
    // Registering an id again replaces both of its functions.
    factories()[id] = {std::move(makeDoc), std::move(makeFrame)};
}

CBaseMultiDocTemplate::DocFactory MailDocFactories::DocFactory(std::uint32_t id)
{
    auto it = factories().find(id);
    return it == factories().end() ? CBaseMultiDocTemplate::DocFactory{} : it->second.doc;
}

CBaseMultiDocTemplate::FrameFactory MailDocFactories::FrameFactory(std::uint32_t id)
{
    auto it = factories().find(id);
    return it == factories().end() ? CBaseMultiDocTemplate::FrameFactory{} : it->second.frame;
}
