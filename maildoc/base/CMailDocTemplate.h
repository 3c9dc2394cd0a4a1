#pragma once
// The component's document templates and the base of its three document classes.

#include "suite/CBaseDocument.h"
#include "suite/CBaseMultiDocTemplate.h"

class CMailDocTemplate : public CBaseMultiDocTemplate
{
public:
    using CBaseMultiDocTemplate::CBaseMultiDocTemplate;
    // Enabled exactly when e-mail is not restricted in the open profile.
    bool IsTemplateEnabled() const override;
};

class CMailBaseDocument : public CBaseDocument
{
    Q_OBJECT
public:
    CMailBaseDocument();
    // The modified flag is a plain stored value: setting it has no other effect.
    bool IsModified() const override { return m_isModified; }
    void SetModifiedFlag(bool modified = true) override { m_isModified = modified; }

private:
    bool m_isModified = false;
};

// The window kinds register how their document and frame are made, before the templates exist.
namespace MailDocFactories {
void Register(std::uint32_t resourceId, CBaseMultiDocTemplate::DocFactory makeDoc,
              CBaseMultiDocTemplate::FrameFactory makeFrame);
CBaseMultiDocTemplate::DocFactory DocFactory(std::uint32_t resourceId);
CBaseMultiDocTemplate::FrameFactory FrameFactory(std::uint32_t resourceId);
} // namespace MailDocFactories

// The template ids in the order the host notifications visit them: read, write, mailbox.
inline constexpr std::uint32_t kTemplateVisitOrder[] = {603, 604, 600};
