// The write frame's work on the message itself: loading the stored message, building the record
// for the engine, storing it in the Drafts folder, sending it into the Outbox, saving it as text
// and the rules for closing the window.

#include "config/CMail.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/base/MailMessageBox.h"
#include "maildoc/display/MessageTextFile.h"
#include "maildoc/frames/CAttachCtrl.h"
#include "maildoc/frames/CAttachListCtrl.h"
#include "maildoc/frames/CMailHeader.h"
#include "maildoc/frames/CMailMessageFrameMgr.h"
#include "maildoc/frames/MailHeaderRows.h"
#include "maildoc/spelling/RunSpellCheckDialog.h"
#include "maildoc/write/CMailBodyRichEditCtrl.h"
#include "maildoc/write/CMailWriteDoc.h"
#include "maildoc/write/CMailWriteFrame.h"
#include "maildoc/write/CMailWriteHeader.h"
#include "maildoc/write/CMailWriteView.h"
#include "maileng/CAttachmentInfo.h"
#include "maileng/CMailCommunicator.h"
#include "maileng/CMailEngine.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "maileng/Notifications.h"
#include "suite/CProfileReg.h"
#include "suite/VMessageBox.h"
#include "suite/VTips.h"
#include "suite/WaitCursor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

namespace {
constexpr std::uint32_t kSaveToDraftsQuestion = 7655;
constexpr std::uint32_t kSaveChangesQuestion = 7674;
constexpr std::uint32_t kNoRecipients = 7697;
constexpr std::uint32_t kNoSubject = 7695;
constexpr std::uint32_t kSpellingIncomplete = 7738;
constexpr std::uint32_t kOfflineNotice = 7667;
constexpr std::uint32_t kDontShowAgain = 7803;
constexpr std::uint32_t kDraftStoreFailed = 7961;
constexpr std::uint32_t kOutboxStoreFailed = 7962;
const QString kSection = QStringLiteral("MailDoc");
const QString kShowAddressesKey = QStringLiteral("MailWrite_ShowAddresses");
const QString kDisableOfflineKey = QStringLiteral("MailWrite_DisableSendOfflineMsg");

// Autosave must not run inside a store, a question or a send that is still going on.
class BusyGuard
{
public:
    explicit BusyGuard(bool& busy) : m_busy(busy), m_was(busy) { m_busy = true; }
    ~BusyGuard() { m_busy = m_was; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    bool& m_busy;
    bool m_was;
};

bool isValidPair(FolderID folder, MessageID message)
{
    return folder != INVALID_FOLDER_ID && message != INVALID_MESSAGE_ID;
}
} // namespace

void CMailWriteFrame::LoadMessage(FolderID folder, MessageID message)
{
    CMessageMgr* mgr = GetMessageMgr();
    std::unique_ptr<CMessageInfo> record = mgr ? mgr->GetMessageInfo(folder, message) : nullptr;
    if (!record)
        return;
    SetMessage(folder, message);
    GetHeader()->LoadFromRecord(record.get());
    if (record->GetHasAttachments())
        ShowAttachmentControl(true);
    m_enumerating = mgr->EnumerateAttachmentsInMessage(folder, message, this);
}

std::intptr_t CMailWriteFrame::OnEngineMessage(std::uint32_t msg, std::uintptr_t, std::intptr_t lParam)
{
    if (msg == WM_ME_ATTACHMENT_ENUMERATED) {
        AddAttachmentCopy(std::unique_ptr<CAttachmentInfo>(reinterpret_cast<CAttachmentInfo*>(lParam)));
    } else if (msg == WM_ME_ATTACHMENT_ENUM_DONE) {
        m_enumerating = false;
        if (CMailWriteView* view = GetWriteView())
            view->CloseStoredMessage();
    }
    return 0;
}

void CMailWriteFrame::AddAttachmentCopy(std::unique_ptr<CAttachmentInfo> info)
{
    CMessageMgr* mgr = GetMessageMgr();
    if (!info || !mgr || IsDestroyed())
        return;
    // The stored attachment comes back as a file of our own, so storing the message again hands
    // the engine a file and never a part of the message being replaced.
    std::string file, folder;
    if (!info->SaveAttachmentToTempFile(file, folder, *mgr)) {
        // No copy (no room for it, say): the line keeps the stored attachment itself, which the
        // engine can still read while it replaces the message, rather than the attachment
        // silently leaving the message at the next autosave.
        GetAttachCtrl()->List()->AddOwnedAttachment(std::move(info));
        ShowStripIfNeeded();
        return;
    }
    m_tempFiles << QString::fromStdString(file);
    if (!folder.empty())
        m_tempFolders << QString::fromStdString(folder);
    GetAttachCtrl()->List()->AddFile(QString::fromStdString(file));
    ShowStripIfNeeded();
}

void CMailWriteFrame::FlushAttachmentEnumeration()
{
    if (m_enumerating)
        GetMailEngine().ConsumeMessages();
}

bool CMailWriteFrame::BuildMessageInfo(bool resolve, std::unique_ptr<CMessageInfo>& record,
                                       std::vector<CAttachmentInfo*>& attachments)
{
    record = std::make_unique<CMessageInfo>();
    if (const CMail* mail = GetMailProfile())
        record->SetSender(TAddress{mail->GetSendName(), mail->GetName()});
    CMailHeader* header = GetHeader();
    if (resolve) {
        std::vector<TAddress> to, cc, bcc;
        if (!ResolveHeaderRecipients(header, HR_TO, to) || !ResolveHeaderRecipients(header, HR_CC, cc) ||
            !ResolveHeaderRecipients(header, HR_BCC, bcc)) {
            record.reset();
            return false;
        }
        record->SetTo(to);
        record->SetCc(cc);
        record->SetBcc(bcc);
    } else {
        record->SetTo(header->GetTypedTo());
        record->SetCc(header->GetTypedCc());
        record->SetBcc(header->GetTypedBcc());
    }
    record->SetSubject(header->GetSubject().toStdString());
    attachments.clear();
    GetAttachCtrl()->List()->GetAttachments(attachments);
    return true;
}

bool CMailWriteFrame::StoreRecord(const CMessageInfo& record, const std::string& body,
                                  const std::vector<CAttachmentInfo*>& attachments, FolderID newFolder)
{
    CMessageMgr* mgr = GetMessageMgr();
    if (!mgr)
        return false;
    FolderID folder = GetFolderID();
    const MessageID message = GetMessageID();
    MessageID newId = INVALID_MESSAGE_ID;
    bool stored = false;
    bool replace = isValidPair(folder, message);
    if (replace) {
        stored = mgr->ReplaceDraftInFolder(record, body, attachments, folder, message, newId);
        // Deleted behind the window's back (from the list, say): the user's text is stored anew
        // rather than refused for ever.
        if (!stored && !mgr->GetMessageInfo(folder, message))
            replace = false;
    }
    if (!replace) {
        folder = newFolder;
        stored = mgr->CreateDraftInFolder(record, body, attachments, folder, newId);
    }
    if (!stored)
        return false;
    (void)mgr->MarkMessage(folder, newId, true); // the flag only: the draft is stored either way
    SetMessage(folder, newId);
    return true;
}

void CMailWriteFrame::FollowStoredMessage()
{
    if (CMailWriteDoc* doc = GetWriteDoc())
        doc->MoveToMessage(GetFolderID(), GetMessageID());
}

bool CMailWriteFrame::SaveToDrafts(bool isExplicit)
{
    BusyGuard busy(m_busy);
    CWaitCursor wait;
    CMailFolderTree* tree = GetMailFolderTree();
    if (!tree)
        return false;
    FlushAttachmentEnumeration();
    std::unique_ptr<CMessageInfo> record;
    std::vector<CAttachmentInfo*> attachments;
    BuildMessageInfo(false, record, attachments);
    const std::string body = GetBody() ? GetBody()->GetText().toStdString() : std::string();
    const bool wasStored = isValidPair(GetFolderID(), GetMessageID());
    if (!StoreRecord(*record, body, attachments, tree->GetDraftsFolderID())) {
        // Nothing is lost: the window keeps everything. Only the user's own Save says so; the
        // autosave tries again next time.
        if (isExplicit)
            MailMessageBox(this, kDraftStoreFailed, MB_OK | MB_ICONWARNING);
        return false;
    }
    if (isExplicit)
        m_created = false;
    else if (!wasStored)
        // A draft that only the window made (autosave, printing) goes again when the user
        // discards the window.
        m_created = true;
    FollowStoredMessage();
    return true;
}

bool CMailWriteFrame::IsMessageEmpty() const
{
    const CMailHeader* header = GetHeader();
    const CMailBodyRichEditCtrl* body = GetBody();
    return (!body || body->GetText().isEmpty()) && header->GetTypedTo().empty() &&
           header->GetTypedCc().empty() && header->GetTypedBcc().empty() && header->GetSubject().isEmpty() &&
           GetAttachCtrl()->List()->GetCount() == 0;
}

int CMailWriteFrame::AskToSave()
{
    BusyGuard busy(m_busy);
    const bool inDrafts = GetMailFolderTree() && GetFolderID() == GetMailFolderTree()->GetDraftsFolderID();
    const int answer = MailMessageBox(this, inDrafts ? kSaveToDraftsQuestion : kSaveChangesQuestion,
                                      MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDYES && !SaveToDrafts(false)) {
        MailMessageBox(this, kDraftStoreFailed, MB_OK | MB_ICONWARNING);
        return IDCANCEL;
    }
    return answer;
}

bool CMailWriteFrame::AskCloseQuestion(int& answer)
{
    answer = 0;
    if (m_sent || IsMessageEmpty())
        return true;
    answer = AskToSave();
    return answer != IDCANCEL;
}

void CMailWriteFrame::FinishClosing(int answer)
{
    const bool discard = answer == IDNO || (answer == 0 && !m_sent && IsMessageEmpty());
    if (discard && m_created && isValidPair(GetFolderID(), GetMessageID()) && GetMessageMgr())
        // Best effort: a draft that cannot be deleted stays in Drafts, where the user sees it.
        (void)GetMessageMgr()->PermanentlyDeleteMessage(GetFolderID(), GetMessageID());
    m_autosave->stop();
    GetMessageFrameMgr().RemoveFrame(this);
    EndVTips(this);
    CProfileReg(CProfileReg::GetDefaultProfileName())
        .WriteProfileInt(kSection, kShowAddressesKey, GetHeader()->IsPaneShown() ? 1 : 0);
    DeleteTemporaryFiles();
    m_leaveAnswer = kNotAsked;
    m_closingPrepared = true;
}

bool CMailWriteFrame::CanCloseWindow()
{
    if (m_closingPrepared)
        return true;
    BusyGuard busy(m_busy);
    int answer = 0;
    if (!AskCloseQuestion(answer))
        return false;
    FinishClosing(answer);
    return true;
}

bool CMailWriteFrame::AskToLeave()
{
    if (m_closingPrepared || m_leaveAnswer != kNotAsked)
        return true;
    BusyGuard busy(m_busy);
    int answer = 0;
    if (!AskCloseQuestion(answer))
        return false;
    m_leaveAnswer = answer;
    return true;
}

void CMailWriteFrame::LeaveAgreed()
{
    if (m_closingPrepared || m_leaveAnswer == kNotAsked)
        return;
    FinishClosing(m_leaveAnswer);
}

void CMailWriteFrame::CloseWithoutQuestions()
{
    if (!m_closingPrepared) {
        int answer = m_leaveAnswer;
        if (answer == kNotAsked) {
            // Kept rather than lost: the user finds it in the Drafts folder of the old profile.
            answer = 0;
            if (!m_sent && !IsMessageEmpty() && SaveToDrafts(false))
                answer = IDYES;
        }
        FinishClosing(answer);
    }
}

void CMailWriteFrame::DeleteTemporaryFiles()
{
    // The strip's lines point at these files: empty it first.
    if (!m_tempFiles.isEmpty() && GetAttachCtrl())
        GetAttachCtrl()->List()->RemoveAll();
    for (const QString& f : std::as_const(m_tempFiles))
        QFile::remove(f);
    for (const QString& d : std::as_const(m_tempFolders))
        QDir().rmdir(d);
    m_tempFiles.clear();
    m_tempFolders.clear();
}

void CMailWriteFrame::OnAutosave()
{
    if (m_busy || m_sent || m_closingPrepared)
        return;
    SaveToDrafts(false);
}

void CMailWriteFrame::OnSend()
{
    BusyGuard busy(m_busy);
    CMessageMgr* mgr = GetMessageMgr();
    CMailFolderTree* tree = GetMailFolderTree();
    if (!mgr || !tree || m_sent)
        return;
    CWaitCursor wait;
    FlushAttachmentEnumeration();
    std::unique_ptr<CMessageInfo> record;
    std::vector<CAttachmentInfo*> attachments;
    if (!BuildMessageInfo(true, record, attachments))
        return;
    if (record->GetTo().empty() && record->GetCc().empty() && record->GetBcc().empty()) {
        MailMessageBox(this, kNoRecipients, MB_OK | MB_ICONWARNING);
        return;
    }
    if (record->GetSubject().empty() &&
        MailMessageBox(this, kNoSubject, MB_OKCANCEL | MB_ICONQUESTION) == IDCANCEL)
        return;
    if (const CMail* mail = GetMailProfile(); mail && mail->GetSpellCheck())
        if (CMailWriteView* view = GetWriteView();
            view && !view->RunSpellCheck(false) &&
            MailMessageBox(this, kSpellingIncomplete, MB_YESNO | MB_ICONQUESTION) == IDNO)
            return;
    m_sent = true;
    const std::string body = GetBody() ? GetBody()->GetText().toStdString() : std::string();
    const FolderID outbox = tree->GetOutboxFolderID();
    bool queued = StoreRecord(*record, body, attachments, outbox);
    if (queued && GetFolderID() != outbox) {
        MessageID moved = INVALID_MESSAGE_ID;
        queued = mgr->MoveMessage(GetFolderID(), GetMessageID(), outbox, moved);
        if (queued)
            SetMessage(outbox, moved);
    }
    FollowStoredMessage();
    if (!queued) {
        // Whatever was stored stays a draft; the window keeps the message for another try.
        m_sent = false;
        MailMessageBox(this, kOutboxStoreFailed, MB_OK | MB_ICONWARNING);
        return;
    }
    CMailCommunicator* comm = GetMailCommunicator();
    if (comm && comm->IsConnectedToInternet()) {
        // The message is safe in the Outbox: when it cannot go now, the next Send takes it.
        (void)comm->SendWhenAvailable();
    } else {
        CProfileReg reg(CProfileReg::GetDefaultProfileName());
        if (reg.GetProfileInt(kSection, kDisableOfflineKey, 0) == 0) {
            const int answer =
                MailMessageBox(this, kOfflineNotice, MB_OK | MB_ICONINFORMATION, kDontShowAgain);
            if (answer & MB_CHECKBOX_TICKED)
                reg.WriteProfileInt(kSection, kDisableOfflineKey, 1);
        }
    }
    PostClose();
}

void CMailWriteFrame::OnSaveAsText()
{
    const QString path = ChooseMessageTextFile(this);
    if (path.isEmpty() || !GetMessageMgr())
        return;
    // The text file is made from the stored message: without a store it would show old text.
    if (!SaveToDrafts(false)) {
        MailMessageBox(this, kDraftStoreFailed, MB_OK | MB_ICONWARNING);
        return;
    }
    WriteMessageTextFile(this, GetFolderID(), GetMessageID(), path);
}

void CMailWriteFrame::Print()
{
    if (!SaveToDrafts(false)) {
        MailMessageBox(this, kDraftStoreFailed, MB_OK | MB_ICONWARNING);
        return;
    }
    GetPrinter().Print(GetFolderID(), GetMessageID());
}
