/*
 * Ties a write window to the folder and message ids of its draft and keeps the window title in
 * step with the subject. Initialize sets this state for both a new message and a loaded draft, and
 * MoveToMessage changes the ids later. Closing, saving and header edits are passed on to the frame
 * found by ActiveFrame. Without a frame, the closing questions answer yes and the header edits do
 * nothing.
 */
#include "maildoc/write/CMailWriteDoc.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/frames/CMailHeader.h"
#include "maildoc/write/CMailWriteFrame.h"
#include "maildoc/write/CMailWriteView.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "suite/CCmdUI.h"
#include "suite/CStringTable.h"

namespace {
constexpr std::uint32_t kMailMessageTitle = 7565;
constexpr std::uint32_t kNewMessageTitle = 7726;

QString qs(std::string_view s)
{
    // The length is passed explicitly because a string_view need not end in a null character.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
} // namespace

CMailWriteDoc::CMailWriteDoc() = default;

CMailWriteFrame* CMailWriteDoc::ActiveFrame() const
{
    // Gives null when there is no frame or it is of another type, so callers must check the
    // result.
    return qobject_cast<CMailWriteFrame*>(GetFirstFrame());
}

void CMailWriteDoc::Initialize(FolderID folder, MessageID message, bool created, bool noRecipients)
{
    m_folder = folder;
    m_message = message;
    m_created = created;
    m_noRecipients = noRecipients;
    // Both ids invalid mean a new message, which has no record to look up.
    if (folder == INVALID_FOLDER_ID && message == INVALID_MESSAGE_ID) {
        SetTitle(CStringTable::Load(kNewMessageTitle));
        return;
    }
    std::unique_ptr<CMessageInfo> record =
        GetMessageMgr() ? GetMessageMgr()->GetMessageInfo(folder, message) : nullptr;
    if (!record)
        SetTitle(CStringTable::Load(kMailMessageTitle));
    else
        SetTitle(qs(record->GetSubject()) + QStringLiteral(" - ") + CStringTable::Load(kMailMessageTitle));
}

bool CMailWriteDoc::OnNewDocument()
{
    if (!CMailBaseDocument::OnNewDocument())
        return false;
    Initialize(INVALID_FOLDER_ID, INVALID_MESSAGE_ID, false, true);
    return true;
}

// On failure the document's ids, flags and title stay as they were, because the check comes before
// Initialize. With either id invalid the lookup is skipped and Initialize picks the title.
bool CMailWriteDoc::LoadDraft(FolderID folder, MessageID message, bool created, bool noRecipients)
{
    // A stale id (a draft deleted since the list showed it) opens no window on nothing.
    if (folder != INVALID_FOLDER_ID && message != INVALID_MESSAGE_ID &&
        !(GetMessageMgr() && GetMessageMgr()->GetMessageInfo(folder, message)))
        return false;
    Initialize(folder, message, created, noRecipients);
    return true;
}

void CMailWriteDoc::MoveToMessage(FolderID folder, MessageID message)
{
    // The old ids are saved before being overwritten because the view is told both pairs. The
    // document already holds the new pair when the view is called.
    const FolderID oldFolder = m_folder;
    const MessageID oldMessage = m_message;
    m_folder = folder;
    m_message = message;
    if (CMailWriteFrame* frame = ActiveFrame())
        if (CMailWriteView* view = frame->GetWriteView())
            view->OnMessageMoved(oldFolder, oldMessage, folder, message);
}

void CMailWriteDoc::UpdateTitle(const QString& subject)
{
    const QString mailMessage = CStringTable::Load(kMailMessageTitle);
    // An empty subject leaves the bare window title, without a leading dash.
    SetTitle(subject.isEmpty() ? mailMessage : subject + QStringLiteral(" - ") + mailMessage);
}

bool CMailWriteDoc::SaveModified()
{
    CMailWriteFrame* frame = ActiveFrame();
    return !frame || frame->CanCloseWindow();
}

bool CMailWriteDoc::CanCloseFrame(CMailWriteFrame* frame)
{
    // The document's own frame decides when there is one; the frame passed in is asked only as a
    // substitute.
    CMailWriteFrame* active = ActiveFrame();
    if (!active)
        active = frame;
    return !active || active->CanCloseWindow();
}

void CMailWriteDoc::OnCloseDocument()
{
    // A refusal returns before the base class closes anything, so the document stays open.
    if (CMailWriteFrame* frame = ActiveFrame(); frame && !frame->CanCloseWindow())
        return;
    CMailBaseDocument::OnCloseDocument();
}

bool CMailWriteDoc::AskToLeave()
{
    CMailWriteFrame* frame = ActiveFrame();
    return !frame || frame->AskToLeave();
}

void CMailWriteDoc::LeaveAgreed()
{
    if (CMailWriteFrame* frame = ActiveFrame())
        frame->LeaveAgreed();
}

void CMailWriteDoc::LeaveRefused()
{
    if (CMailWriteFrame* frame = ActiveFrame())
        frame->LeaveRefused();
}

void CMailWriteDoc::LoadNewProfile(const char*)
{
    // This must precede OnCloseDocument, which asks the frame's CanCloseWindow and stops if that
    // refuses.
    if (CMailWriteFrame* frame = ActiveFrame())
        frame->CloseWithoutQuestions();
    // At once, while the engine still has the profile the window's parts are registered with.
    OnCloseDocument();
}

bool CMailWriteDoc::OnCommand(std::uint32_t id)
{
    CMailWriteFrame* frame = ActiveFrame();
    // Only the two save commands are taken here; for others, or without a frame, false reports the
    // command as not handled.
    if (!frame || (id != ID_FILE_SAVE && id != ID_FILE_SAVE_AS))
        return false;
    return frame->OnCommand(id);
}

void CMailWriteDoc::OnUpdateCmdUI(CCmdUI& ui) const
{
    if (CMailWriteFrame* frame = ActiveFrame())
        frame->OnUpdateCmdUI(ui);
    else
        ui.Enable(false);
}

void CMailWriteDoc::AddToText(const QString& text)
{
    if (CMailWriteFrame* frame = ActiveFrame())
        frame->GetHeader()->AddToText(text);
}

void CMailWriteDoc::AddCcText(const QString& text)
{
    if (CMailWriteFrame* frame = ActiveFrame())
        frame->GetHeader()->AddCcText(text);
}

void CMailWriteDoc::SetSubject(const QString& subject)
{
    // The title changes only together with the header's subject, so without a frame both are left
    // alone.
    if (CMailWriteFrame* frame = ActiveFrame()) {
        frame->GetHeader()->SetSubject(subject);
        UpdateTitle(subject);
    }
}
