// The content side of the message manager: bodies, attachments, sources, find and composition,
// all over the MIME functions on the stored source.

#include "config/CMail.h"
#include "config/FileUtil.h"
#include "engine/mime/MimeMessage.h"
#include "engine/notify/NotificationQueue.h"
#include "engine/store/CMailStore.h"
#include "engine/store/MessageMgrImpl.h"
#include "maileng/CMessageMgr.h"
#include "maileng/Notifications.h"

#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// The fields a built message is stored with: what its headers say, as a draft of ours.
TStoredFields DraftFields(const std::string& raw, std::uint32_t state)
{
    // The fields are taken from the built source, so the stored row agrees with the bytes stored
    // beside it. State, unread and received are then set here, whatever the headers gave.
    TStoredFields f = CMailStore::FieldsFromRaw(raw);
    f.state = state;
    f.unread = false;
    f.received = NULL_MAIL_DATE;
    return f;
}
} // namespace

// Unpacks a message's body into files of its own and counts the opens. The first open writes the
// files; later ones only raise the count and return the same path. Each successful call needs its
// own CloseMessage, or the files stay.
bool CMessageMgr::OpenMessage(FolderID folder, MessageID message, std::string& path)
{
    path.clear();
    // The folder goes in the upper 32 bits and the message in the lower: folder 3, message 7 gives
    // 0x300000007. The cast comes before the shift so that the shift is done in 64 bits.
    // CloseMessage and GetCompleteMessageSourceFile must build the key the same way.
    const std::uint64_t key = (static_cast<std::uint64_t>(folder) << 32) | message;
    {
        std::lock_guard<std::mutex> lk(d->openMutex);
        auto it = d->open.find(key);
        if (it != d->open.end() && it->second.count > 0 && !it->second.bodyPath.empty()) {
            ++it->second.count;
            path = it->second.bodyPath;
            return true;
        }
    }
    std::string raw;
    if (!m_store.Raw(folder, message, raw))
        return false;
    const std::string root = d->TempRoot();
    if (root.empty())
        return false;
    std::error_code ec;
    // The hyphen keeps the pairs apart: folder 1, message 23 gives "1-23", while folder 12,
    // message 3 gives "12-3".
    const std::string dir = root + "/" + std::to_string(folder) + "-" + std::to_string(message);
    fs::create_directories(dir, ec);
    if (ec)
        return false;
    const bool html = mime::ParseHeaders(raw).bodyType == mime::BT_HTML;
    const std::string body = dir + (html ? "/body.html" : "/body.txt");
    std::vector<std::string> extra;
    if (!mime::WriteBodyFiles(raw, body, extra)) {
        // Nothing has been entered in d->open for this call yet, so no CloseMessage would clear
        // away a half-written folder.
        fs::remove_all(dir, ec);
        return false;
    }
    // The store read and the file writing ran without the lock, so another thread may have opened
    // the same message meanwhile. That is why the count is raised rather than set to 1; both
    // threads work out the same folder and path.
    std::lock_guard<std::mutex> lk(d->openMutex);
    auto& entry = d->open[key];
    entry.count += 1;
    entry.dir = dir;
    entry.bodyPath = body;
    path = body;
    return true;
}

// Gives back one open. With a count of 2 the first call leaves the files alone and the second
// removes them. False means the message was not open.
bool CMessageMgr::CloseMessage(FolderID folder, MessageID message)
{
    const std::uint64_t key = (static_cast<std::uint64_t>(folder) << 32) | message;
    std::string dir;
    {
        std::lock_guard<std::mutex> lk(d->openMutex);
        auto it = d->open.find(key);
        if (it == d->open.end() || it->second.count <= 0)
            return false;
        if (--it->second.count > 0)
            return true;
        // The folder name is copied because erase ends the entry's life. The files are removed
        // after the lock is released, so the disk does not hold up other opens. A failed removal
        // is not reported.
        dir = it->second.dir;
        d->open.erase(it);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return true;
}

// Answers from the stored info, without parsing the source. 1 means HTML; 0 covers both other body
// types and a message that is not found, so callers cannot tell those two apart.
std::uint32_t CMessageMgr::GetMessageBodyType(FolderID folder, MessageID message) const
{
    CMessageInfo info;
    if (!m_store.GetInfo(folder, message, info))
        return 0;
    return info.GetBodyType() == mime::BT_HTML ? 1 : 0;
}

std::string CMessageMgr::GetMessageBody(FolderID folder, MessageID message, int form) const
{
    std::string raw, out;
    // The form is checked first, so an unknown one costs no read of the source. An empty result
    // can mean a failure as well as an empty body.
    if ((form != mime::BF_HTML && form != mime::BF_TEXT) || !m_store.Raw(folder, message, raw))
        return {};
    if (!mime::GetBody(raw, form, out))
        return {};
    return out;
}

std::vector<CAttachmentInfo> CMessageMgr::GetAttachments(FolderID folder, MessageID message) const
{
    std::vector<CAttachmentInfo> out;
    std::string raw;
    if (!m_store.Raw(folder, message, raw))
        return out;
    // Each entry carries the part's own index, which the calls that fetch or save an attachment
    // take. The name comes from the mail, so it passes through SafeFileName before a caller sees
    // it.
    for (const mime::TAttachmentPart& p : mime::ListAttachments(raw))
        out.emplace_back(folder, message, p.index, mime::SafeFileName(p.fileName), p.mimeType, p.size);
    return out;
}

// Posts one notification per attachment to the window, then one that marks the end. False means
// nothing was posted, so the caller must not wait for the end mark.
bool CMessageMgr::EnumerateAttachmentsInMessage(FolderID folder, MessageID message, CEngineWnd* wnd) const
{
    // GetAttachments returns an empty list both for a missing message and for one without
    // attachments; the State check tells them apart.
    if (!wnd || !m_store.State(folder, message))
        return false;
    auto& queue = CNotificationQueue::Instance();
    for (const CAttachmentInfo& a : GetAttachments(folder, message)) {
        CNotificationQueue::Payload p;
        // The list is gone when this call returns, so every notification gets its own heap copy.
        // The callback is there to delete the copy if the notification is not delivered.
        p.lParam = reinterpret_cast<std::intptr_t>(new CAttachmentInfo(a));
        p.freeUndelivered = [](std::intptr_t r) { delete reinterpret_cast<CAttachmentInfo*>(r); };
        queue.Post(wnd, WM_ME_ATTACHMENT_ENUMERATED, 0, std::move(p));
    }
    queue.Post(wnd, WM_ME_ATTACHMENT_ENUM_DONE);
    return true;
}

// Reads and parses the whole source to count, so it costs as much as listing the attachments. A
// missing message counts as 0.
std::uint32_t CMessageMgr::GetAttachmentCount(FolderID folder, MessageID message) const
{
    return static_cast<std::uint32_t>(GetAttachments(folder, message).size());
}

bool CMessageMgr::GetAttachmentData(FolderID folder, MessageID message, std::uint32_t index,
                                    std::string& data) const
{
    std::string raw;
    return m_store.Raw(folder, message, raw) && mime::GetAttachmentData(raw, index, data);
}

bool CMessageMgr::SaveAttachmentToFile(FolderID folder, MessageID message, std::uint32_t index,
                                       const std::string& path, bool overwrite)
{
    std::string data;
    // The attachment is fully decoded in memory before the target path is touched, so an
    // unreadable one leaves no file behind and an existing file unchanged.
    if (path.empty() || !GetAttachmentData(folder, message, index, data))
        return false;
    return FileUtil::WriteFile(path, data, overwrite);
}

// Each call makes a new temporary folder. On success the caller gets its name and has to remove
// it, as nothing here does so later; on failure both output strings are empty.
bool CMessageMgr::SaveAttachmentToTempFile(FolderID folder, MessageID message, std::uint32_t index,
                                           std::string& file, std::string& directory)
{
    file.clear();
    directory.clear();
    std::string raw;
    if (!m_store.Raw(folder, message, raw))
        return false;
    const std::string dir = FileUtil::MakeTempDir("mailbox-att-");
    if (dir.empty())
        return false;
    std::string written;
    // The caller does not learn the folder's name on failure, so it is removed here.
    if (!mime::SaveAttachment(raw, index, dir, written, true)) {
        std::error_code ec;
        fs::remove_all(dir, ec);
        return false;
    }
    file = written;
    directory = dir;
    return true;
}

bool CMessageMgr::GetRawMessage(FolderID folder, MessageID message, std::string& raw) const
{
    return m_store.Raw(folder, message, raw);
}

// Writes the source as a file and returns its path, or an empty string on failure. For an open
// message the file goes beside the body and disappears with the last CloseMessage.
std::string CMessageMgr::GetCompleteMessageSourceFile(FolderID folder, MessageID message)
{
    std::string raw;
    // The store is asked before the remembered path, so a message no longer stored gives an empty
    // result even if its file was written earlier.
    if (!m_store.Raw(folder, message, raw))
        return {};
    const std::uint64_t key = (static_cast<std::uint64_t>(folder) << 32) | message;
    std::string dir;
    {
        std::lock_guard<std::mutex> lk(d->openMutex);
        auto it = d->open.find(key);
        if (it != d->open.end() && !it->second.sourcePath.empty())
            return it->second.sourcePath;
        if (it != d->open.end())
            dir = it->second.dir;
    }
    if (dir.empty()) {
        // Not open: the file lives in the session folder until the profile closes.
        const std::string root = d->TempRoot();
        if (root.empty())
            return {};
        // The prefix keeps this folder apart from the one OpenMessage uses: "source-3-7" beside
        // "3-7". Closing the message therefore does not remove this file.
        dir = root + "/source-" + std::to_string(folder) + "-" + std::to_string(message);
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec)
            return {};
    }
    std::string path = dir + "/source.eml";
    if (!FileUtil::WriteFile(path, raw))
        return {};
    std::lock_guard<std::mutex> lk(d->openMutex);
    auto it = d->open.find(key);
    // The message may have been opened or closed while the file was written. The path is
    // remembered only if the entry still uses this folder; otherwise a later close would not
    // remove the file it names.
    if (it != d->open.end() && it->second.dir == dir)
        it->second.sourcePath = path;
    return path;
}

bool CMessageMgr::SaveMessageAsText(FolderID folder, MessageID message, const std::string& path) const
{
    std::string raw;
    if (path.empty() || !m_store.Raw(folder, message, raw))
        return false;
    return FileUtil::WriteFile(path, mime::MessageAsText(raw));
}

bool CMessageMgr::MessageContainsText(FolderID folder, MessageID message, const std::string& text) const
{
    // Passing the message limits the search to it, so a result that is not empty means a match.
    // Empty text counts as no match and never reaches the store.
    return !text.empty() && !m_store.Find(folder, text, message).empty();
}

std::vector<MessageID> CMessageMgr::FindMessagesInFolder(FolderID folder, const std::string& text) const
{
    return m_store.Find(folder, text);
}

std::ptrdiff_t
CMessageMgr::FindFirstMessage(FolderID folder, const std::string& text, const std::vector<MessageID>& ids,
                              const std::atomic<bool>* cancel,
                              const std::function<void(std::size_t, std::size_t)>& progress) const
{
    // The store's result is returned unchanged, so the special values of both classes must be
    // equal. The build stops if one of them is changed alone.
    static_assert(kFindNoMatch == CMailStore::kNoMatch && kFindCancelled == CMailStore::kCancelled);
    return m_store.FindFirst(folder, text, ids, cancel, progress);
}

// ---------------------------------------------------------------------------------------------
// Composition

namespace {
// A profile without an account has no address of its own, yet a message without a From is no
// message (RFC 5322 requires one). The login name at "localhost" says who wrote it and claims
// nothing about this machine or any domain; the user can still change the profile before sending.
std::string StandInAddress()
{
    std::string login;
    // getpwuid points into storage that a later call may overwrite, so the name is copied at once.
    // A user without an entry leaves the login empty.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name)
        login = pw->pw_name;
    std::string clean;
    // Only characters that need no quoting in an address are kept: "anna maria+x" becomes
    // "annamariax@localhost". If none are left, "user" takes their place.
    for (char c : login)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
            c == '_' || c == '-')
            clean += c;
    return (clean.empty() ? std::string("user") : clean) + "@localhost";
}

bool DraftFromRecord(const CMessageInfo& record, const std::string& body,
                     const std::vector<CAttachmentInfo*>& attachments, CMessageMgr& mgr, mime::TDraft& draft)
{
    if (record.HasSender())
        draft.from = record.GetSenderView().ToAddress();
    // Also covers a record that has a sender whose address is empty; its display name is kept.
    if (draft.from.address.empty())
        draft.from.address = StandInAddress();
    draft.to = record.GetTo();
    draft.cc = record.GetCc();
    draft.bcc = record.GetBcc();
    draft.subject = std::string(record.GetSubject());
    draft.textBody = body;
    for (const CAttachmentInfo* a : attachments) {
        if (!a)
            continue;
        mime::TDraftAttachment att;
        att.name = a->GetFileName();
        att.mimeType = a->GetMimeType();
        // One attachment without its data fails the whole draft, so a message is not stored with a
        // file silently left out. The draft is then only partly filled and must not be used.
        if (!a->CreateBINAttachmentData(att.data, mgr))
            return false;
        draft.attachments.push_back(std::move(att));
    }
    return true;
}
} // namespace

bool CMessageMgr::CreateDraftInFolder(const CMessageInfo& record, const std::string& body,
                                      const std::vector<CAttachmentInfo*>& attachments, FolderID folder,
                                      MessageID& newId)
{
    d->AwaitQueued();
    // Set before the first check, so a caller that ignores a false result does not go on with an
    // old id.
    newId = INVALID_MESSAGE_ID;
    const TFolderInfo* f = m_store.Folder(folder);
    if (!f || f->kind == FK_ROOT)
        return false;
    mime::TDraft draft;
    std::string raw;
    if (!DraftFromRecord(record, body, attachments, *this, draft) || !mime::BuildMessage(draft, raw))
        return false;
    // The folder decides the state: a message made in the outbox starts as waiting, in other
    // folders as a draft.
    const std::uint32_t state = f->kind == FK_OUTBOX ? MS_WAITING : MS_DRAFT;
    return m_store.Insert(folder, DraftFields(raw, state), raw, newId);
}

bool CMessageMgr::ReplaceDraftInFolder(const CMessageInfo& record, const std::string& body,
                                       const std::vector<CAttachmentInfo*>& attachments, FolderID folder,
                                       MessageID message, MessageID& newId)
{
    d->AwaitQueued();
    newId = INVALID_MESSAGE_ID;
    const auto old = m_store.State(folder, message);
    std::string oldRaw;
    // A locked message is not replaced. The old source is read now because KeepDraftHeaders needs
    // it below.
    if (!old || *old == MS_LOCKED || !m_store.Raw(folder, message, oldRaw))
        return false;
    // The attachments may be parts of the message replaced: their bytes are read first.
    mime::TDraft draft;
    std::string raw;
    if (!DraftFromRecord(record, body, attachments, *this, draft))
        return false;
    // The record holds what the window edits; the thread and the engine's own fields live only
    // in the stored source.
    mime::KeepDraftHeaders(oldRaw, draft);
    if (!mime::BuildMessage(draft, raw))
        return false;
    const TFolderInfo* f = m_store.Folder(folder);
    // The outbox makes the message waiting. Elsewhere an ordinary message becomes a draft and
    // other states stay, so one already MS_WAITING remains so.
    const std::uint32_t state =
        f && f->kind == FK_OUTBOX ? MS_WAITING : (*old == MS_ORDINARY ? MS_DRAFT : *old);
    // Replacing is the last step, so a failure while building leaves the old message as it was.
    return m_store.Replace(folder, message, DraftFields(raw, state), raw, newId);
}

bool CMessageMgr::CreateDraftMessageInFolder(FolderID folder, const std::string& body, MessageID& newId)
{
    CMessageInfo record;
    if (m_mail)
        record.SetSender(TAddress{m_mail->GetSendName(), m_mail->GetName()});
    return CreateDraftInFolder(record, body, {}, folder, newId);
}

// The message answered is read from one folder and the reply is stored in another, so each folder
// is looked up separately.
bool CMessageMgr::CreateEmptyReplyInFolder(FolderID folder, MessageID message, FolderID draftsFolder,
                                           bool all, MessageID& newId)
{
    d->AwaitQueued();
    newId = INVALID_MESSAGE_ID;
    std::string raw;
    const TFolderInfo* drafts = m_store.Folder(draftsFolder);
    if (!drafts || drafts->kind == FK_ROOT || !m_store.Raw(folder, message, raw))
        return false;
    const std::string own = m_mail ? m_mail->GetName() : std::string();
    mime::TDraft draft;
    if (!mime::BuildReply(raw, all, own, draft))
        return false;
    // Set after BuildReply, so it replaces whatever sender that call may have put in the draft.
    draft.from = TAddress{m_mail ? m_mail->GetSendName() : std::string(), own};
    std::string out;
    if (!mime::BuildMessage(draft, out))
        return false;
    return m_store.Insert(draftsFolder, DraftFields(out, drafts->kind == FK_OUTBOX ? MS_WAITING : MS_DRAFT),
                          out, newId);
}

bool CMessageMgr::CreateEmptyForwardInFolder(FolderID folder, MessageID message, FolderID draftsFolder,
                                             MessageID& newId)
{
    d->AwaitQueued();
    newId = INVALID_MESSAGE_ID;
    std::string raw;
    const TFolderInfo* drafts = m_store.Folder(draftsFolder);
    if (!drafts || drafts->kind == FK_ROOT || !m_store.Raw(folder, message, raw))
        return false;
    mime::TDraft draft;
    if (!mime::BuildForward(raw, draft))
        return false;
    draft.from =
        TAddress{m_mail ? m_mail->GetSendName() : std::string(), m_mail ? m_mail->GetName() : std::string()};
    std::string out;
    if (!mime::BuildMessage(draft, out))
        return false;
    // Here raw is the message being forwarded and out the new one. Both the fields and the stored
    // bytes must come from out.
    return m_store.Insert(draftsFolder, DraftFields(out, drafts->kind == FK_OUTBOX ? MS_WAITING : MS_DRAFT),
                          out, newId);
}
