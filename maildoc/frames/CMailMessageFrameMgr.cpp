/*
 * Opens message windows through the document templates and keeps weak pointers to them, so that a
 * message already shown is activated instead of opened again. The open calls search the list by
 * folder and message; on a miss they have a document made and loaded, take its frame, and list the
 * frame only if all of that worked. New messages and mailto URLs skip the search, because they
 * first create a draft of their own, which is deleted again if no window comes up. Closing is left
 * to the frames, and a frame may refuse.
 */
#include "maildoc/frames/CMailMessageFrameMgr.h"

#include "maildoc/base/CMailDocTemplate.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/base/MailMessageBox.h"
#include "maildoc/display/BodyLinks.h"
#include "maildoc/frames/CMailMessageFrame.h"
#include "maildoc/frames/IReadDocument.h"
#include "maildoc/frames/IWriteDocument.h"
#include "maildoc/frames/MailtoURL.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "suite/CBaseMDIFrameWnd.h"
#include "suite/CBaseMultiDocTemplate.h"
#include "suite/CSuiteApp.h"
#include "suite/VMessageBox.h"

#include <functional>

namespace {
constexpr std::uint32_t kReadTemplateId = 603;
constexpr std::uint32_t kWriteTemplateId = 604;
// The low-resources question; its text is the host's.
constexpr std::uint32_t kLowResourcesQuestion = 54001;

QWidget* hostMainWindow()
{
    CSuiteApp* app = CSuiteApp::Instance();
    return app ? app->GetMainWnd() : nullptr;
}

// Asked before a draft is created, so that a disabled or incomplete template leaves the message
// store untouched. True is no promise of a window: the load can still fail, or the user can stop
// at the low-resources question.
bool canOpen(std::uint32_t templateId)
{
    const CBaseMultiDocTemplate* tmpl = CBaseMultiDocTemplate::GetDocTemplate(templateId);
    return tmpl && tmpl->IsTemplateEnabled() && MailDocFactories::DocFactory(templateId) &&
           MailDocFactories::FrameFactory(templateId);
}

// The document template's own road, with the document taking its message between making the
// document and making its frame, so the frame is built around a loaded document.
CMailMessageFrame* openDocument(std::uint32_t templateId, const std::function<bool(CBaseDocument*)>& load)
{
    CBaseMultiDocTemplate* tmpl = CBaseMultiDocTemplate::GetDocTemplate(templateId);
    if (!tmpl)
        return nullptr;
    CBaseDocument* doc = tmpl->OpenDocument([&load](CBaseDocument* d) {
        // The question comes before the load, and only when resources are low. Any answer but Yes
        // gives the same false as a failed load.
        if (CBaseMultiDocTemplate::IsLowOnSystemResources() &&
            MailMessageBox(hostMainWindow(), kLowResourcesQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        return load(d);
    });
    if (!doc)
        return nullptr;
    // Callers receive nothing but a frame pointer, so a document without a message frame has to be
    // closed here; they would have no handle to it.
    auto* frame = qobject_cast<CMailMessageFrame*>(doc->GetFirstFrame());
    if (!frame) {
        doc->OnCloseDocument();
        return nullptr;
    }
    // Must follow the load, because the view fills itself from the document.
    frame->OnInitialUpdate();
    return frame;
}
// Mailto links clicked in a message body open a new message here. Laid when the component loads:
// this file is in every build of it, so the road is always there.
[[maybe_unused]] const bool g_mailtoRouteLaid = [] {
    // Only the lambda is stored while the component loads; the manager is first needed when a link
    // is clicked. The fully encoded form keeps escapes intact: an ampersand written as %26 inside
    // a subject reaches the parser as %26, not as a bare & that separates fields.
    BodyLinks::SetMailtoRoute([](const QUrl& url) {
        return GetMessageFrameMgr().NewMessageFromMailto(url.toString(QUrl::FullyEncoded));
    });
    return true;
}();
} // namespace

CMailMessageFrameMgr& GetMessageFrameMgr()
{
    // Built on the first call, so code that runs during static initialization can use it whatever
    // the order of the files.
    static CMailMessageFrameMgr mgr;
    return mgr;
}

CMailMessageFrameMgr::~CMailMessageFrameMgr() = default;

CMailMessageFrame* CMailMessageFrameMgr::OpenReadDocument(const CMessageInfo* info)
{
    // The lambda holds info as a bare pointer, so it must stay valid until the load has run. A
    // document that is not an IReadDocument counts as a failed load.
    return openDocument(kReadTemplateId, [info](CBaseDocument* doc) {
        auto* read = dynamic_cast<IReadDocument*>(doc);
        return read && read->LoadMessage(info);
    });
}

CMailMessageFrame* CMailMessageFrameMgr::OpenWriteDocument(FolderID folder, MessageID message, bool created,
                                                           bool noRecipients)
{
    return openDocument(kWriteTemplateId, [=](CBaseDocument* doc) {
        auto* write = dynamic_cast<IWriteDocument*>(doc);
        return write && write->LoadDraft(folder, message, created, noRecipients);
    });
}

void CMailMessageFrameMgr::AddFrame(CMailMessageFrame* frame)
{
    // Null is ignored, so the open methods can pass on the result of a failed open unchecked.
    if (frame && !m_frames.contains(frame))
        m_frames.append(frame);
}

bool CMailMessageFrameMgr::OpenReadWindow(const CMessageInfo* info)
{
    if (!info)
        return false;
    if (CMailMessageFrame* open = FindFrame(info->GetFolderID(), info->GetMessageID())) {
        open->ActivateMessageFrame();
        return true;
    }
    CMailMessageFrame* frame = OpenReadDocument(info);
    AddFrame(frame);
    return frame != nullptr;
}

bool CMailMessageFrameMgr::OpenWriteWindow(FolderID folder, MessageID message, bool created,
                                           bool noRecipients)
{
    // When the draft already has a window, created and noRecipients are not used; that window
    // keeps the state it has.
    if (CMailMessageFrame* open = FindFrame(folder, message)) {
        open->ActivateMessageFrame();
        return true;
    }
    CMailMessageFrame* frame = OpenWriteDocument(folder, message, created, noRecipients);
    AddFrame(frame);
    return frame != nullptr;
}

bool CMailMessageFrameMgr::NewMessage(const QString& to, const QString& cc, const QString& subject,
                                      const QString& body)
{
    // Recorded before anything can fail, so LastRequest and RequestCount include requests that
    // opened no window.
    m_last = {QStringLiteral("new"), to, cc, subject, body, {}};
    ++m_count;
    return OpenNewMessage(to, cc, subject, body);
}

bool CMailMessageFrameMgr::OpenNewMessage(const QString& to, const QString& cc, const QString& subject,
                                          const QString& body)
{
    // Without a write window there is nothing to show the draft in: make none.
    if (!canOpen(kWriteTemplateId) || !GetMailFolderTree() || !GetMessageMgr())
        return false;
    const FolderID drafts = GetMailFolderTree()->GetDraftsFolderID();
    MessageID id = INVALID_MESSAGE_ID;
    // The body goes into the store with the draft, as UTF-8, and the write document picks it up
    // when it loads. Recipients and subject are not part of this call; they are set on the open
    // document further down.
    if (!GetMessageMgr()->CreateDraftMessageInFolder(drafts, body.toStdString(), id))
        return false;
    // Both flags are true here: the draft was made for this window, and it has no recipients until
    // the loops below add them.
    CMailMessageFrame* frame = OpenWriteDocument(drafts, id, true, true);
    if (!frame) {
        // An empty draft that no window shows would only clutter the Drafts folder.
        // Best effort: a draft that cannot be deleted stays in Drafts, where the user sees it.
        (void)GetMessageMgr()->PermanentlyDeleteMessage(drafts, id);
        return false;
    }
    AddFrame(frame);
    if (auto* write = dynamic_cast<IWriteDocument*>(frame->GetActiveDocument())) {
        for (const QString& piece : SplitString(to, QStringLiteral(";")))
            write->AddToText(piece);
        for (const QString& piece : SplitString(cc, QStringLiteral(";")))
            write->AddCcText(piece);
        write->SetSubject(subject);
    }
    return true;
}

bool CMailMessageFrameMgr::NewMessageFromMailto(const QString& url)
{
    // Here the raw URL is recorded and the text fields stay empty, even if parsing fails. The call
    // below goes to OpenNewMessage and not to NewMessage, which would count the request twice and
    // overwrite its kind with "new".
    m_last = {QStringLiteral("mailto"), {}, {}, {}, {}, url};
    ++m_count;
    QStringList to, cc;
    QString subject, body;
    if (!MailURL::ParseMailtoURL(url, to, cc, subject, body))
        return false;
    // The lists are joined only to fit the parameters: two addresses a and b become "a;b", which
    // OpenNewMessage splits again.
    return OpenNewMessage(to.join(QLatin1Char(';')), cc.join(QLatin1Char(';')), subject, body);
}

CMailMessageFrame* CMailMessageFrameMgr::FindFrame(FolderID folder, MessageID message) const
{
    // The null test has to come first: a frame deleted without RemoveFrame leaves a null entry
    // behind.
    for (const QPointer<CMailMessageFrame>& f : m_frames)
        if (f && f->GetFolderID() == folder && f->GetMessageID() == message)
            return f;
    return nullptr;
}

bool CMailMessageFrameMgr::CloseMessageFrame(FolderID folder, MessageID message)
{
    CMailMessageFrame* frame = FindFrame(folder, message);
    // No window for the message counts as closed, so callers need not check IsMessageOpen first.
    return !frame || frame->CloseMessageWindow();
}

bool CMailMessageFrameMgr::HasOpenFrames() const
{
    for (const QPointer<CMailMessageFrame>& f : m_frames)
        if (f)
            return true;
    return false;
}

bool CMailMessageFrameMgr::CloseAllFrames()
{
    // A copy: each closing frame removes itself from the list.
    const QList<QPointer<CMailMessageFrame>> frames = m_frames;
    // The copied pointers are weak too, so a frame that is deleted while an earlier one closes is
    // skipped here.
    for (const QPointer<CMailMessageFrame>& f : frames)
        if (f && !f->CloseMessageWindow())
            return false;
    return true;
}

void CMailMessageFrameMgr::RemoveFrame(const CMailMessageFrame* frame)
{
    // Null entries are swept out as well, which clears up after frames that went without notice.
    // The frame passed in is only compared, not dereferenced, so it may be partly destroyed
    // already.
    m_frames.removeIf([frame](const QPointer<CMailMessageFrame>& f) { return !f || f == frame; });
}

QList<CMailMessageFrame*> CMailMessageFrameMgr::Frames() const
{
    // The result holds plain pointers, good only until one of the windows is deleted; unlike the
    // list itself, it does not notice.
    QList<CMailMessageFrame*> out;
    for (const QPointer<CMailMessageFrame>& f : m_frames)
        if (f)
            out.append(f);
    return out;
}
