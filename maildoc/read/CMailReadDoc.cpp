#include "maildoc/read/CMailReadDoc.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/read/CMailReadFrame.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "suite/CCmdUI.h"
#include "suite/CStringTable.h"

namespace {
constexpr std::uint32_t kMailMessageTitle = 7564;
}

CMailReadDoc::CMailReadDoc() = default;

CMailReadDoc::~CMailReadDoc()
{
    DeleteContents();
}

void CMailReadDoc::DeleteContents()
{
    m_record.reset();
}

bool CMailReadDoc::LoadMessage(const CMessageInfo* info)
{
    if (!info)
        return false;
    m_folder = info->GetFolderID();
    m_message = info->GetMessageID();
    m_record = GetMessageMgr() ? GetMessageMgr()->GetMessageInfo(m_folder, m_message) : nullptr;
    const QString mailMessage = CStringTable::Load(kMailMessageTitle);
    if (!m_record) {
        SetTitle(mailMessage);
        // The window needs the record for its header and commands; without it there is nothing
        // to read.
        return false;
    }
    const std::string_view subject = m_record->GetSubject();
    SetTitle(QString::fromUtf8(subject.data(), static_cast<qsizetype>(subject.size())) +
             QStringLiteral(" - ") + mailMessage);
    return true;
}

void CMailReadDoc::LoadNewProfile(const char*)
{
    // Read windows belong to the profile whose messages they show. They go now, not later: the
    // engine is about to change profiles under them.
    OnCloseDocument();
}

bool CMailReadDoc::OnSaveAs()
{
    auto* frame = qobject_cast<CMailReadFrame*>(GetFirstFrame());
    return frame && frame->OnCommand(CMailReadFrame::ID_FILE_SAVE_AS);
}

void CMailReadDoc::OnUpdateSaveAs(CCmdUI& ui) const
{
    auto* frame = qobject_cast<CMailReadFrame*>(GetFirstFrame());
    if (frame)
        frame->OnUpdateCmdUI(ui);
    else
        ui.Enable(false);
}
