/*
 * Applies the rules for reading, moving, deleting and adding messages on top of the store, which
 * makes the actual changes. The methods for several messages check what they can at once, then
 * queue a job that calls the single-message method for each id. Arriving mail passes through
 * FileReceivedMessage, from the store's handler or from MessageReceived, where blocked senders and
 * filter rules decide where it ends up. Enumerating a folder fills a cache for that one folder,
 * from which GetMessageInfo then takes the records.
 */
#include "maileng/CMessageMgr.h"

#include "config/CMail.h"
#include "config/FileUtil.h"
#include "engine/mime/MimeMessage.h"
#include "engine/notify/CSubscriberList.h"
#include "engine/notify/NotificationQueue.h"
#include "engine/store/CMailStore.h"
#include "engine/store/MessageMgrImpl.h"
#include "maileng/CFilterRules.h"
#include "maileng/CPersonList.h"
#include "maileng/Notifications.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    // The sizes must match first, since std::equal reads as many characters of b as a has. The
    // casts are needed because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

CMessageMgr::CMessageMgr(CMailStore& store) : m_store(store), d(std::make_unique<Impl>())
{
    m_store.SetFileReceivedHandler([this](FolderID f, MessageID m) { FileReceivedMessage(f, m); });
}

CMessageMgr::~CMessageMgr()
{
    // Queued jobs and the store's handler both hold this pointer, so the worker is stopped and the
    // handler taken away before the members are destroyed.
    Shutdown();
    m_store.SetFileReceivedHandler({});
}

void CMessageMgr::Shutdown()
{
    d->Stop();
}

std::string CMessageMgr::GetTempRoot() const
{
    return d->TempRoot();
}

// ---------------------------------------------------------------------------------------------
// Records

bool CMessageMgr::GetMessageInfo(FolderID folder, MessageID message, CMessageInfo*& info) const
{
    info = nullptr;
    auto rec = GetMessageInfo(folder, message);
    if (!rec)
        return false;
    // The caller now owns the record and must delete it; on failure info stays null.
    info = rec.release();
    return true;
}

std::unique_ptr<CMessageInfo> CMessageMgr::GetMessageInfo(FolderID folder, MessageID message) const
{
    {
        std::lock_guard<std::mutex> lk(d->cacheMutex);
        // Cached records count only for the folder they were loaded from and while the store's
        // generation is unchanged. Otherwise the whole cache is dropped; a mere miss in a current
        // cache leaves it alone and reads from the store.
        if (d->cacheFolder == folder && d->cacheGeneration == m_store.Generation()) {
            auto it = d->cache.find(message);
            if (it != d->cache.end()) {
                // The record is moved out rather than copied, so each cached one serves a single
                // request and a second request for the same id goes to the store.
                auto rec = std::make_unique<CMessageInfo>(std::move(it->second));
                d->cache.erase(it);
                return rec;
            }
        } else if (!d->cache.empty()) {
            d->cache.clear();
            d->cacheFolder = INVALID_FOLDER_ID;
        }
    }
    auto rec = std::make_unique<CMessageInfo>();
    if (!m_store.GetInfo(folder, message, *rec))
        return nullptr;
    return rec;
}

bool CMessageMgr::EnumerateMessagesInFolder(FolderID folder, CEngineWnd* wnd) const
{
    if (!wnd)
        return false;
    std::vector<CMessageInfo> records;
    // Taken before the load: if the store changes meanwhile, the cache carries the older number
    // and GetMessageInfo rejects it. Taken afterwards, it could pass outdated records off as
    // current.
    const std::uint64_t generation = m_store.Generation();
    if (!m_store.LoadFolder(folder, records))
        return false;
    auto& queue = CNotificationQueue::Instance();
    std::vector<MessageID> ids;
    ids.reserve(records.size());
    {
        // The cache is filled before the first notice is posted, so a window that asks for a
        // record on receiving its id can find it here. The ids are kept apart because the records
        // are moved away.
        std::lock_guard<std::mutex> lk(d->cacheMutex);
        d->cache.clear();
        d->cache.reserve(records.size());
        d->cacheFolder = folder;
        d->cacheGeneration = generation;
        for (CMessageInfo& r : records) {
            ids.push_back(r.GetMessageID());
            d->cache.emplace(r.GetMessageID(), std::move(r));
        }
    }
    for (MessageID id : ids)
        queue.Post(wnd, WM_ME_MESSAGE_ENUMERATED, 0, static_cast<std::intptr_t>(id));
    // Posted for an empty folder too, so the window always learns that a successful enumeration
    // has ended.
    queue.Post(wnd, WM_ME_MESSAGE_ENUM_DONE);
    return true;
}

std::vector<MessageID> CMessageMgr::GetMessageIDs(FolderID folder) const
{
    return m_store.MessageIds(folder);
}

bool CMessageMgr::AddNotificationWnd(FolderID folder, CEngineWnd* wnd)
{
    if (!m_store.Folder(folder))
        return false;
    return m_store.MessageListeners().Add(wnd, folder);
}

bool CMessageMgr::RemoveNotificationWnd(FolderID folder, CEngineWnd* wnd)
{
    // Unlike adding, this does not ask whether the folder exists, so a window can still be removed
    // after its folder is gone.
    return m_store.MessageListeners().Remove(wnd, folder);
}

// ---------------------------------------------------------------------------------------------
// Counts and rules

bool CMessageMgr::FolderIsEmpty(FolderID folder) const
{
    std::uint32_t total = 0, unread = 0;
    // A folder whose counts cannot be had is reported as empty.
    return !m_store.Counts(folder, total, unread) || total == 0;
}

bool CMessageMgr::TrashIsEmpty() const
{
    const FolderID trash = m_store.Special(FK_TRASH);
    // Subfolders count as content even if they hold no messages.
    return FolderIsEmpty(trash) && m_store.Children(trash).empty();
}

bool CMessageMgr::GetMessageCounts(FolderID folder, std::uint32_t& total, std::uint32_t& unread) const
{
    return m_store.Counts(folder, total, unread);
}

bool CMessageMgr::CanMoveMessagesIntoFolder(FolderID from, FolderID to) const
{
    const TFolderInfo* a = m_store.Folder(from);
    const TFolderInfo* b = m_store.Folder(to);
    // Both folders must exist and differ. The Outbox is refused here; MoveMessage makes its own
    // exception for drafts.
    return a && b && from != to && b->kind != FK_ROOT && b->kind != FK_OUTBOX;
}

bool CMessageMgr::CanCopyMessagesIntoFolder(FolderID from, FolderID to) const
{
    return CanMoveMessagesIntoFolder(from, to);
}

bool CMessageMgr::CanJunkMessagesInFolder(FolderID folder) const
{
    const TFolderInfo* f = m_store.Folder(folder);
    if (!f)
        return false;
    // The last test covers a range, so it depends on the numeric order of the folder kinds: a new
    // kind placed at or above FK_ORDINARY can be junked from without a change here.
    return f->kind == FK_INBOX || f->kind == FK_TRASH || f->kind >= FK_ORDINARY;
}

bool CMessageMgr::MessageDeletionWillBePermanent(FolderID folder) const
{
    const FolderID trash = m_store.Special(FK_TRASH);
    return m_store.Folder(folder) && trash != INVALID_FOLDER_ID && m_store.IsInside(folder, trash);
}

// ---------------------------------------------------------------------------------------------
// Changes of one message

bool CMessageMgr::MoveMessage(FolderID folder, MessageID message, FolderID target, MessageID& movedId)
{
    // The worker's jobs call this method as well, so AwaitQueued must not make a running job wait
    // for itself.
    d->AwaitQueued();
    movedId = INVALID_MESSAGE_ID;
    const auto state = m_store.State(folder, message);
    if (!state || *state == MS_LOCKED)
        return false;
    // Sending a draft is the one move into the Outbox that passes: an MS_DRAFT message from
    // another folder skips the general check, while an ordinary message still fails it.
    const bool draftToOutbox = target == m_store.Special(FK_OUTBOX) && *state == MS_DRAFT && folder != target;
    if (!draftToOutbox && !CanMoveMessagesIntoFolder(folder, target))
        return false;
    if (!m_store.Move(folder, {message}, target))
        return false;
    // A move keeps the message's id, so the caller gets back the one it passed in.
    movedId = message;
    return true;
}

bool CMessageMgr::CopyMessage(FolderID folder, MessageID message, FolderID target, MessageID& newId)
{
    d->AwaitQueued();
    newId = INVALID_MESSAGE_ID;
    if (!CanCopyMessagesIntoFolder(folder, target))
        return false;
    std::vector<MessageID> made;
    // The new id is taken from this list, so a copy that reports success without exactly one id
    // counts as failed.
    if (!m_store.Copy(folder, {message}, target, &made) || made.size() != 1)
        return false;
    newId = made.front();
    return true;
}

bool CMessageMgr::DeleteMessage(FolderID folder, MessageID message)
{
    d->AwaitQueued();
    const auto state = m_store.State(folder, message);
    if (!state || *state == MS_LOCKED)
        return false;
    // The folder decides: inside the Trash the message is destroyed, elsewhere it is moved to the
    // Trash and can be brought back.
    if (MessageDeletionWillBePermanent(folder))
        return m_store.Destroy(folder, {message});
    return m_store.Move(folder, {message}, m_store.Special(FK_TRASH));
}

bool CMessageMgr::PermanentlyDeleteMessage(FolderID folder, MessageID message)
{
    d->AwaitQueued();
    return m_store.Destroy(folder, {message});
}

bool CMessageMgr::JunkMessage(FolderID folder, MessageID message)
{
    d->AwaitQueued();
    if (!CanJunkMessagesInFolder(folder))
        return false;
    const auto state = m_store.State(folder, message);
    if (!state || *state == MS_LOCKED)
        return false;
    CMessageInfo info;
    // Read before the move, because the lookup goes by folder and the message will no longer be in
    // this one. The sender is blocked only after the move has succeeded.
    if (!m_store.GetInfo(folder, message, info))
        return false;
    if (!m_store.Move(folder, {message}, m_store.Special(FK_JUNK)))
        return false;
    if (m_blocked && info.HasSender()) {
        const TAddressView s = info.GetSenderView();
        if (!s.address.empty() && !m_blocked->IsBlocked(std::string(s.address))) {
            PersonID id = INVALID_PERSON_ID;
            // The message is junk either way; a sender the list refuses stays unblocked.
            (void)m_blocked->AddPersonIfNew(std::string(s.name), std::string(s.address), id);
        }
    }
    return true;
}

bool CMessageMgr::MarkMessage(FolderID folder, MessageID message, bool unread)
{
    d->AwaitQueued();
    return m_store.SetUnread(folder, {message}, unread);
}

// ---------------------------------------------------------------------------------------------
// Changes of several messages (worker thread)

bool CMessageMgr::MoveMultipleMessages(FolderID folder, const std::vector<MessageID>& ids, FolderID target,
                                       CEngineWnd* wnd)
{
    // False here means that no job was queued. The job holds its own copy of ids, so the caller's
    // vector may go away at once.
    if (ids.empty() || !CanMoveMessagesIntoFolder(folder, target))
        return false;
    return d->Queue(wnd, WM_ME_MOVE_MESSAGES_DONE, [this, folder, ids, target] {
        bool all = true;
        for (MessageID id : ids) {
            MessageID moved = INVALID_MESSAGE_ID;
            // The call stands left of &&, so one failure does not keep the rest from being tried:
            // of 5, 6 and 7 with 6 locked, 5 and 7 still move and the result is false.
            all = MoveMessage(folder, id, target, moved) && all;
        }
        return all;
    });
}

bool CMessageMgr::CopyMultipleMessages(FolderID folder, const std::vector<MessageID>& ids, FolderID target,
                                       CEngineWnd* wnd)
{
    if (ids.empty() || !CanCopyMessagesIntoFolder(folder, target))
        return false;
    return d->Queue(wnd, WM_ME_COPY_MESSAGES_DONE, [this, folder, ids, target] {
        bool all = true;
        for (MessageID id : ids) {
            MessageID made = INVALID_MESSAGE_ID;
            // The new ids are dropped; the job only reports whether every copy succeeded.
            all = CopyMessage(folder, id, target, made) && all;
        }
        return all;
    });
}

bool CMessageMgr::DeleteMultipleMessages(FolderID folder, const std::vector<MessageID>& ids, CEngineWnd* wnd)
{
    // The folder only has to exist; whether a deletion is permanent is decided by DeleteMessage
    // when the job runs.
    if (ids.empty() || !m_store.Folder(folder))
        return false;
    return d->Queue(wnd, WM_ME_DELETE_MESSAGES_DONE, [this, folder, ids] {
        bool all = true;
        for (MessageID id : ids)
            all = DeleteMessage(folder, id) && all;
        return all;
    });
}

bool CMessageMgr::JunkMultipleMessages(FolderID folder, const std::vector<MessageID>& ids, CEngineWnd* wnd)
{
    // Checked now for a prompt refusal, and again by JunkMessage for each message, since folders
    // may change before the job runs.
    if (ids.empty() || !CanJunkMessagesInFolder(folder))
        return false;
    return d->Queue(wnd, WM_ME_JUNK_MESSAGES_DONE, [this, folder, ids] {
        bool all = true;
        for (MessageID id : ids)
            all = JunkMessage(folder, id) && all;
        return all;
    });
}

bool CMessageMgr::MarkMultipleMessages(FolderID folder, const std::vector<MessageID>& ids, bool unread,
                                       CEngineWnd* wnd)
{
    if (ids.empty() || !m_store.Folder(folder))
        return false;
    return d->Queue(wnd, WM_ME_MARK_MESSAGES_DONE, [this, folder, ids, unread] {
        bool all = true;
        for (MessageID id : ids)
            all = MarkMessage(folder, id, unread) && all;
        return all;
    });
}

bool CMessageMgr::EmptyTrash(CEngineWnd* wnd)
{
    if (m_store.Special(FK_TRASH) == INVALID_FOLDER_ID)
        return false;
    return d->Queue(wnd, WM_ME_MARK_MESSAGES_DONE, [this] { return m_store.EmptyTrash(); });
}

void CMessageMgr::WaitForWorker() const
{
    std::unique_lock<std::mutex> lk(d->jobMutex);
    // An empty list is not enough, as a job already taken from it may still be at work.
    d->idleCv.wait(lk, [&] { return d->jobs.empty() && !d->running; });
}

void CMessageMgr::OrderAfterQueued() const
{
    d->AwaitQueued();
}

bool CMessageMgr::CleanInbox(int days)
{
    d->AwaitQueued();
    if (days < 0)
        return false;
    const FolderID inbox = m_store.Special(FK_INBOX), trash = m_store.Special(FK_TRASH);
    if (inbox == INVALID_FOLDER_ID || trash == INVALID_FOLDER_ID)
        return false;
    // With days = 30 the limit lies 30 * 86400 = 2592000 seconds back; with 0 it is the present
    // moment. The cast makes the product a MailDate, as an int would overflow from 24856 days on.
    const std::vector<MessageID> old =
        m_store.ReadMessagesBefore(inbox, FileUtil::Now() - static_cast<MailDate>(days) * 86400);
    // Having nothing old enough is a success, not a failure.
    return old.empty() || m_store.Move(inbox, old, trash);
}

// ---------------------------------------------------------------------------------------------
// Adding mail

bool CMessageMgr::AddRawMessageToFolder(const std::string& raw, FolderID folder, MessageID& newId,
                                        MailDate received, bool unread)
{
    d->AwaitQueued();
    newId = INVALID_MESSAGE_ID;
    const TFolderInfo* f = m_store.Folder(folder);
    // Outgoing mail does not come this way: the Outbox is refused, and the state is set to
    // MS_ORDINARY below whatever the headers say.
    if (!f || f->kind == FK_ROOT || f->kind == FK_OUTBOX)
        return false;
    TStoredFields fields = CMailStore::FieldsFromRaw(raw);
    fields.state = MS_ORDINARY;
    fields.unread = unread;
    // NULL_MAIL_DATE stands for a caller without a receive time and is replaced by the current
    // time.
    fields.received = received == NULL_MAIL_DATE ? FileUtil::Now() : received;
    return m_store.Insert(folder, fields, raw, newId);
}

bool CMessageMgr::AddMessageToFolder(const std::string& path, FolderID folder, MessageID& newId)
{
    newId = INVALID_MESSAGE_ID;
    std::string raw;
    if (!FileUtil::ReadFile(path, raw))
        return false;
    return AddRawMessageToFolder(raw, folder, newId);
}

bool CMessageMgr::MessageReceived(const std::string& path)
{
    std::string raw;
    if (!FileUtil::ReadFile(path, raw))
        return false;
    const FolderID inbox = m_store.Special(FK_INBOX);
    MessageID id = INVALID_MESSAGE_ID;
    if (!AddRawMessageToFolder(raw, inbox, id))
        return false;
    // The message is already stored, so the result stays true whatever the rules then do with it,
    // even if they move it out of the Inbox.
    FileReceivedMessage(inbox, id);
    return true;
}

void CMessageMgr::FileReceivedMessage(FolderID folder, MessageID message)
{
    const EngineWorkScope engineWork;
    CMessageInfo info;
    if (!m_store.GetInfo(folder, message, info))
        return;
    const FolderID junk = m_store.Special(FK_JUNK);
    const std::string sender(info.GetSenderView().address);
    // A blocked sender ends the filing here: no filter rule sees the message, even when there is
    // no Junk folder and it stays where it is.
    if (m_blocked && !sender.empty() && m_blocked->IsBlocked(sender)) {
        if (junk != INVALID_FOLDER_ID)
            m_store.Move(folder, {message}, junk);
        return;
    }
    // Without an enabled rule nothing below can act: spare reading and parsing the message,
    // which would cost a receive of many messages more than storing them.
    std::string raw;
    if (!m_filters || !m_filters->HasEnabledRules() || !m_store.Raw(folder, message, raw))
        return;

    const mime::TParsedHeaders h = mime::ParseHeaders(raw);
    TFilterMessage fm;
    fm.from = h.from;
    fm.to = h.to;
    fm.cc = h.cc;
    fm.subject = h.subject;
    mime::GetBody(raw, mime::BF_TEXT, fm.bodyText);
    fm.headers = mime::HeaderBlock(raw);
    fm.size = raw.size();
    fm.hasAttachments = h.hasAttachments;
    fm.htmlBody = h.bodyType == mime::BT_HTML;
    const std::string own = m_mail ? m_mail->GetName() : std::string();
    // Without a mail object or a name, own is empty; the rules then get no own address, and the
    // comparison with the sender below is skipped.
    if (!own.empty())
        fm.ownAddresses.push_back(own);

    // Mail that answers itself is never answered: automatic replies and forwards skip messages
    // marked as automatic (RFC 3834), bulk or list mail, and the user's own mail, so two
    // mailboxes with such rules cannot flood each other.
    const std::string autoSubmitted = mime::GetHeader(raw, "Auto-Submitted");
    const std::string precedence = mime::GetHeader(raw, "Precedence");
    const bool automatic = (!autoSubmitted.empty() && !EqualsNoCase(autoSubmitted, "no")) ||
                           EqualsNoCase(precedence, "bulk") || EqualsNoCase(precedence, "junk") ||
                           EqualsNoCase(precedence, "list") || !mime::GetHeader(raw, "List-Id").empty() ||
                           sender.empty() || (!own.empty() && EqualsNoCase(sender, own));

    // Tracks where the message is now, since the store finds it by folder and id. If one rule
    // moves it from the Inbox to folder 12, a later copy must read from 12; a failed move leaves
    // this unchanged.
    FolderID at = folder;
    for (const TFilterOutcome& o : m_filters->Evaluate(fm)) {
        if (o.junk) {
            // The rule's own folder is used if it still exists, otherwise Junk. Either way this
            // ends the loop, so later outcomes are not applied.
            const FolderID to =
                o.folderId != INVALID_FOLDER_ID && m_store.Folder(o.folderId) ? o.folderId : junk;
            if (to != INVALID_FOLDER_ID && to != at && m_store.Move(at, {message}, to))
                at = to;
            break;
        }
        switch (o.action) {
        case FA_MOVE:
            if (o.folderId != at && CanMoveMessagesIntoFolder(at, o.folderId) &&
                m_store.Move(at, {message}, o.folderId))
                at = o.folderId;
            break;
        case FA_COPY:
            if (CanCopyMessagesIntoFolder(at, o.folderId))
                m_store.Copy(at, {message}, o.folderId, nullptr);
            break;
        case FA_DELETE: {
            // Into the Trash rather than destroyed: a rule that matched too much costs nothing.
            const FolderID trash = m_store.Special(FK_TRASH);
            if (trash != INVALID_FOLDER_ID && trash != at && m_store.Move(at, {message}, trash))
                at = trash;
            break;
        }
        case FA_FORWARD:
        case FA_REPLY: {
            // This and the other breaks in this case leave only the switch: no mail is queued, but
            // o.stop is still honoured and later rules still run.
            if (automatic)
                break;
            mime::TDraft draft;
            if (o.action == FA_FORWARD) {
                if (!mime::BuildForward(raw, draft))
                    break;
                // For a forward o.text is a list of addresses, while for a reply it is the path of
                // a file with the answer's text.
                draft.to = mime::ParseAddresses(o.text);
            } else {
                std::string body;
                if (!mime::BuildReply(raw, false, own, draft) || !FileUtil::ReadFile(o.text, body))
                    break;
                // Only the addressing and headers of the built reply are kept: the file's text
                // replaces its body, and the HTML part and attachments are dropped.
                draft.textBody = body;
                draft.htmlBody.clear();
                draft.attachments.clear();
            }
            if (draft.to.empty())
                break;
            draft.from = TAddress{m_mail ? m_mail->GetSendName() : std::string(), own};
            // Any value but "no" counts as automatic in the test above, so a mailbox that applies
            // the same test will not answer this message. Forwards are marked as well.
            draft.extraHeaders.emplace_back("Auto-Submitted", "auto-replied");
            std::string out;
            if (!mime::BuildMessage(draft, out))
                break;
            TStoredFields fields = CMailStore::FieldsFromRaw(out);
            // Stored as waiting, already read and without a sent date. It goes straight to the
            // store because AddRawMessageToFolder refuses the Outbox and would set MS_ORDINARY.
            fields.state = MS_WAITING;
            fields.unread = false;
            fields.sent = NULL_MAIL_DATE;
            MessageID queued = INVALID_MESSAGE_ID;
            m_store.Insert(m_store.Special(FK_OUTBOX), fields, out, queued);
            break;
        }
        default:
            break;
        }
        // Tested after the action, so a rule that stops the chain has still had its own effect,
        // and it stops the chain even if that action failed.
        if (o.stop)
            break;
    }
}
