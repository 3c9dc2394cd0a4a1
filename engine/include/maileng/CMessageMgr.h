#pragma once
// The messages of the open profile, named by (folder id, message id): records, contents, drafts,
// replies and forwards, and the operations on them.
//
// Threads: every method may be called from any thread. Each change is one SQLite transaction; its
// notifications are queued only after it committed, to the windows registered for the folder with
// AddNotificationWnd:
//   WM_ME_MESSAGE_ADDED          lParam TChangeRecord* {folder, message} (the receiver deletes it)
//   WM_ME_MESSAGE_REMOVED        lParam TChangeRecord*
//   WM_ME_MESSAGE_STATE_CHANGED  wParam the new state, lParam TChangeRecord*
//   WM_ME_MESSAGE_UNREAD_CHANGED wParam the new unread flag (0/1), lParam TChangeRecord*
// and, when a folder's unread count changed, WM_ME_UNREAD_COUNT_CHANGED (wParam the new count,
// lParam folder id) to the folder-tree listeners (CMailFolderTree::RegisterNotificationWnd).
// A move is REMOVED in the source folder, then ADDED in the target, for each message in turn.
// Message ids are unique in the whole store and never reused; a moved message keeps its id, a
// copy gets a new one.
//
// The multi-message operations and EmptyTrash return at once: they run on the engine's worker
// thread, one after another in the order asked, and then post their completion to the window
// given (nothing to a null window, or to one destroyed in the meantime):
//   MoveMultipleMessages   WM_ME_MOVE_MESSAGES_DONE    CopyMultipleMessages  WM_ME_COPY_MESSAGES_DONE
//   DeleteMultipleMessages WM_ME_DELETE_MESSAGES_DONE  JunkMultipleMessages  WM_ME_JUNK_MESSAGES_DONE
//   MarkMultipleMessages   WM_ME_MARK_MESSAGES_DONE    EmptyTrash            WM_ME_MARK_MESSAGES_DONE
// with wParam 1 when every message was done and 0 otherwise. Each message is its own
// transaction there, so a failure part-way leaves the earlier ones done (and notified).
// The synchronous changes keep the caller's order: each first waits until the operations queued
// before it have run (an Inbox cleaned after the Trash was asked to be emptied moves its mail into
// the emptied Trash, not into one about to be emptied). The folder tree's changes do the same.
//
// Failure results: an unknown folder or message id makes an operation fail (false,
// INVALID_MESSAGE_ID, 0, empty, nullptr as its type says) and change nothing. A failed change
// leaves the store as before and notifies nothing. Malformed mail never makes an operation crash
// and never loses the stored source: at worst it reads as a plain-text message.
//
// The rules (what may be done where):
// - Locked messages (state 3, being sent) cannot be moved, deleted, junked or replaced.
// - CanMoveMessagesIntoFolder(from, to): both folders exist, they differ, and to is neither the
//   root nor the Outbox (messages enter the Outbox only by being sent, see MoveMessage).
// - CanCopyMessagesIntoFolder(from, to): the same rule.
// - CanJunkMessagesInFolder(folder): the Inbox, the Trash and ordinary folders; not the root, the
//   Junk folder itself, nor the outgoing folders (Outbox, Drafts, Sent), whose mail is the user's.
// - MessageDeletionWillBePermanent(folder): the folder is the Trash or lies inside it; deleting
//   there destroys the message, elsewhere it moves it into the Trash.
// - States follow the folder: a message leaving the Outbox stops waiting (state 1, draft); a draft
//   moved into the Outbox starts waiting (state 2).

#include "maileng/CAttachmentInfo.h"
#include "maileng/CEngineWnd.h"
#include "maileng/CMessageInfo.h"
#include "maileng/ListRow.h"
#include "maileng/Types.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMailStore;
class CMail;
class CPersonList;
class CFilterRules;

class CMessageMgr
{
public:
    explicit CMessageMgr(CMailStore& store);
    // Waits for the worker's queued operations to finish.
    ~CMessageMgr();
    CMessageMgr(const CMessageMgr&) = delete;
    CMessageMgr& operator=(const CMessageMgr&) = delete;

    // Wiring by the engine (before use): the profile's configuration (own address for replies and
    // the junk check), the blocked-senders list (junk, received mail), the filter rules.
    void SetProfile(const CMail* mail) { m_mail = mail; }
    void SetBlockedSenders(CPersonList* list) { m_blocked = list; }
    void SetFilterRules(CFilterRules* rules) { m_filters = rules; }
    // Stops the worker after the operations already asked for (CMailEngine::CloseProfile).
    void Shutdown();

    // ---- Records and enumeration ----
    // A new record the caller owns (deletes). False (info null) for an unknown pair.
    [[nodiscard]] bool GetMessageInfo(FolderID folder, MessageID message, CMessageInfo*& info) const;
    std::unique_ptr<CMessageInfo> GetMessageInfo(FolderID folder, MessageID message) const;
    // Queues WM_ME_MESSAGE_ENUMERATED (lParam message id) for each message of the folder, oldest
    // first, then WM_ME_MESSAGE_ENUM_DONE, all before returning. False (nothing queued) for an
    // unknown folder or a null window. Records fetched with GetMessageInfo right after are served
    // from a snapshot taken by the enumeration, which keeps loading a large folder fast.
    [[nodiscard]] bool EnumerateMessagesInFolder(FolderID folder, CEngineWnd* wnd) const;
    // The folder's message ids, oldest first (empty for an unknown folder).
    std::vector<MessageID> GetMessageIDs(FolderID folder) const;
    // The folder's messages as the message list keeps them (ListRow.h), withTo: with their To
    // lists. A large folder is read in a few parts at once, each on a connection and a thread of
    // its own, so the store's lock is not held meanwhile and the parts' snapshots may differ by
    // changes committed while they run: a caller registered for the folder's notifications
    // before the call learns of those as usual. Blocks until every part is done. False for an
    // unknown folder (start not called), and when a read fails part-way (the rows handed out
    // are then to be dropped).
    bool ReadListRows(FolderID folder, bool withTo, const TListRowReader& reader) const;

    // Folder listeners. False for null, an unknown folder, or already registered / not registered.
    [[nodiscard]] bool AddNotificationWnd(FolderID folder, CEngineWnd* wnd);
    [[nodiscard]] bool RemoveNotificationWnd(FolderID folder, CEngineWnd* wnd);

    // ---- Counts ----
    // True for an empty folder and for an unknown id (there is nothing in it).
    [[nodiscard]] bool FolderIsEmpty(FolderID folder) const;
    // No message in the Trash and no folder below it.
    [[nodiscard]] bool TrashIsEmpty() const;
    [[nodiscard]] bool GetMessageCounts(FolderID folder, std::uint32_t& total, std::uint32_t& unread) const;

    // ---- Rules (see the top of this file) ----
    [[nodiscard]] bool CanMoveMessagesIntoFolder(FolderID from, FolderID to) const;
    [[nodiscard]] bool CanCopyMessagesIntoFolder(FolderID from, FolderID to) const;
    [[nodiscard]] bool CanJunkMessagesInFolder(FolderID folder) const;
    [[nodiscard]] bool MessageDeletionWillBePermanent(FolderID folder) const;

    // ---- Changes of one message (synchronous) ----
    // Moves to another folder. Allowed where CanMoveMessagesIntoFolder allows it, and also a draft
    // (state 1) into the Outbox, where it starts waiting. movedId is the message's id in the
    // target (the same id). False for a locked message.
    [[nodiscard]] bool MoveMessage(FolderID folder, MessageID message, FolderID target, MessageID& movedId);
    [[nodiscard]] bool CopyMessage(FolderID folder, MessageID message, FolderID target, MessageID& newId);
    // Into the Trash, or destroyed when MessageDeletionWillBePermanent(folder).
    [[nodiscard]] bool DeleteMessage(FolderID folder, MessageID message);
    // Destroys the message wherever it is (a discarded draft). False for a locked message.
    [[nodiscard]] bool PermanentlyDeleteMessage(FolderID folder, MessageID message);
    // Moves into the Junk folder and adds the sender's address to the blocked-senders list (a
    // sender already there is not added twice). False when CanJunkMessagesInFolder(folder) is
    // false, the message is locked, or the move fails; the sender is added only after the move.
    [[nodiscard]] bool JunkMessage(FolderID folder, MessageID message);
    // unread true marks unread, false read. True also when the flag already had that value
    // (nothing is notified then).
    [[nodiscard]] bool MarkMessage(FolderID folder, MessageID message, bool unread);

    // ---- Changes of several messages (asynchronous, see the top of this file) ----
    // False (nothing started, nothing posted) for an unknown folder or an empty list; for move and
    // copy also when the Can... rule refuses the target, for junk when CanJunkMessagesInFolder
    // refuses the folder.
    [[nodiscard]] bool MoveMultipleMessages(FolderID folder, const std::vector<MessageID>& ids,
                                            FolderID target, CEngineWnd* wnd);
    [[nodiscard]] bool CopyMultipleMessages(FolderID folder, const std::vector<MessageID>& ids,
                                            FolderID target, CEngineWnd* wnd);
    [[nodiscard]] bool DeleteMultipleMessages(FolderID folder, const std::vector<MessageID>& ids,
                                              CEngineWnd* wnd);
    [[nodiscard]] bool JunkMultipleMessages(FolderID folder, const std::vector<MessageID>& ids,
                                            CEngineWnd* wnd);
    [[nodiscard]] bool MarkMultipleMessages(FolderID folder, const std::vector<MessageID>& ids, bool unread,
                                            CEngineWnd* wnd);
    // Destroys every message in the Trash and every folder below it.
    [[nodiscard]] bool EmptyTrash(CEngineWnd* wnd);
    // Waits until the worker has run everything asked so far (tests, shutdown, the CLI).
    void WaitForWorker() const;
    // The same for a change about to be made by the caller; returns at once on the engine's own
    // threads (the worker, the filing of received mail).
    void OrderAfterQueued() const;

    // Moves the read messages of the Inbox whose received date (header date when the received
    // date is not real) is more than days days old into the Trash. False for days < 0 or when the
    // store fails part-way (the messages moved before stay moved).
    [[nodiscard]] bool CleanInbox(int days);

    // ---- Adding mail ----
    // Stores the file (a message as received, byte-exact) in the folder as an ordinary, unread
    // message received now; runs no filters. False when the file cannot be read, the folder is
    // unknown, the root or the Outbox, or SQLite fails.
    [[nodiscard]] bool AddMessageToFolder(const std::string& path, FolderID folder, MessageID& newId);
    // The same from bytes in memory, with the received date to record (NULL_MAIL_DATE: now).
    [[nodiscard]] bool AddRawMessageToFolder(const std::string& raw, FolderID folder, MessageID& newId,
                                             MailDate received = NULL_MAIL_DATE, bool unread = true);
    // Files the file as newly received mail: into the Inbox, then through the blocked-senders
    // list (a blocked sender's mail goes to the Junk folder, no rule runs) and the filter rules
    // (move, copy, delete, forward and reply actions; forwards and replies are queued in the
    // Outbox as waiting messages). False when the file cannot be read or stored; the filing
    // after a successful store is best effort (the message then stays in the Inbox).
    [[nodiscard]] bool MessageReceived(const std::string& path);
    // The same for a message already stored in the Inbox (the communicator's path).
    void FileReceivedMessage(FolderID folder, MessageID message);

    // ---- Contents ----
    // Writes the message's body to a file (UTF-8, an HTML body with its inline parts beside it)
    // in a private temporary folder and gives its path. Opens nest: each OpenMessage needs one
    // CloseMessage, and the files go when the last one closes. False for an unknown message or
    // when the files cannot be written (path empty then).
    [[nodiscard]] bool OpenMessage(FolderID folder, MessageID message, std::string& path);
    // Removes the files of an open message when its last open is closed. False when it was not
    // open. Works also for a message deleted since it was opened.
    [[nodiscard]] bool CloseMessage(FolderID folder, MessageID message);
    // 1 when the message has an HTML body, 0 otherwise (also for an unknown message).
    std::uint32_t GetMessageBodyType(FolderID folder, MessageID message) const;
    // Form 1: the body as HTML (a plain body is escaped into <pre>); form 2: as text (derived from
    // the HTML when there is no text part). Empty for an unknown message or form. Needs no open.
    std::string GetMessageBody(FolderID folder, MessageID message, int form) const;
    // Queues WM_ME_ATTACHMENT_ENUMERATED (lParam a new CAttachmentInfo* the receiver deletes) per
    // attachment, then WM_ME_ATTACHMENT_ENUM_DONE. False (nothing queued) for an unknown message or
    // a null window. Needs no open.
    [[nodiscard]] bool EnumerateAttachmentsInMessage(FolderID folder, MessageID message,
                                                     CEngineWnd* wnd) const;
    std::vector<CAttachmentInfo> GetAttachments(FolderID folder, MessageID message) const;
    std::uint32_t GetAttachmentCount(FolderID folder, MessageID message) const;
    // See CAttachmentInfo. index is the attachment's place in GetAttachments.
    [[nodiscard]] bool SaveAttachmentToFile(FolderID folder, MessageID message, std::uint32_t index,
                                            const std::string& path, bool overwrite);
    [[nodiscard]] bool SaveAttachmentToTempFile(FolderID folder, MessageID message, std::uint32_t index,
                                                std::string& file, std::string& directory);
    [[nodiscard]] bool GetAttachmentData(FolderID folder, MessageID message, std::uint32_t index,
                                         std::string& data) const;
    // The path of a file holding the complete stored source, byte-exact; the engine removes it
    // when the message is closed (or at CloseProfile). Empty for an unknown message.
    std::string GetCompleteMessageSourceFile(FolderID folder, MessageID message);
    // The stored source itself. False for an unknown message.
    [[nodiscard]] bool GetRawMessage(FolderID folder, MessageID message, std::string& raw) const;
    // Writes a readable header block (From, To, Cc, Date, Subject), a blank line and the text
    // body to path (UTF-8, replaced if it exists). False when the message is unknown or the file
    // cannot be written.
    [[nodiscard]] bool SaveMessageAsText(FolderID folder, MessageID message, const std::string& path) const;

    // ---- Find ----
    // True when the message's subject or its text body (form 2) contains text, compared without
    // regard to case (full Unicode case folding, at any length: "SS" finds "ß"). False for an
    // unknown message or an empty text.
    [[nodiscard]] bool MessageContainsText(FolderID folder, MessageID message, const std::string& text) const;
    // The folder's messages that contain text in the same sense, oldest first.
    std::vector<MessageID> FindMessagesInFolder(FolderID folder, const std::string& text) const;
    // For a worker thread (it may read many messages; the engine's lock is held only briefly at
    // a time, so the UI thread is never kept waiting): walks ids in that order and returns the
    // position of the first message that contains text in the same sense. kFindNoMatch when none
    // does, the folder is unknown or text is empty; kFindCancelled once *cancel is true. The answer
    // is the same whether or not the search index is complete: messages it does not hold yet are
    // read. progress(read, toRead) is called on the calling thread now and then.
    static constexpr std::ptrdiff_t kFindNoMatch = -1;
    static constexpr std::ptrdiff_t kFindCancelled = -2;
    std::ptrdiff_t FindFirstMessage(FolderID folder, const std::string& text,
                                    const std::vector<MessageID>& ids, const std::atomic<bool>* cancel,
                                    const std::function<void(std::size_t, std::size_t)>& progress) const;

    // ---- Composition ----
    // Builds a MIME message (UTF-8 text body, the attachments read with CreateBINAttachmentData,
    // encoded headers, Message-ID, Date) from the record's sender, To, Cc, Bcc and subject, and
    // stores it in the folder: as a draft (state 1), or waiting to be sent (state 2) when the folder
    // is the Outbox. Read, sent date now. A sender without an address (a profile with no account)
    // gets the stand-in "<login>@localhost", so the message still has a From. False when the folder is
    // unknown or the root, an attachment cannot be read, or SQLite fails.
    [[nodiscard]] bool CreateDraftInFolder(const CMessageInfo& record, const std::string& body,
                                           const std::vector<CAttachmentInfo*>& attachments, FolderID folder,
                                           MessageID& newId);
    // Stores the new content in place of the message (one transaction: the old one is gone only
    // when the new one is stored) and gives its new id. The attachments may include those of the
    // message being replaced. The fields the record does not hold (In-Reply-To, References, the
    // Message-ID, Reply-To and any other field the builder does not write) are kept from the
    // message replaced. False for an unknown or locked message; the old one then stays.
    [[nodiscard]] bool ReplaceDraftInFolder(const CMessageInfo& record, const std::string& body,
                                            const std::vector<CAttachmentInfo*>& attachments, FolderID folder,
                                            MessageID message, MessageID& newId);
    // A draft from the profile's own address with only this body.
    [[nodiscard]] bool CreateDraftMessageInFolder(FolderID folder, const std::string& body, MessageID& newId);
    // A reply to the message as a draft in draftsFolder: to its Reply-To (else From); with all, To
    // and Cc also get the original's To and Cc less the user's own address; "Re: " once; the body
    // quoted under an attribution line; In-Reply-To and References set.
    [[nodiscard]] bool CreateEmptyReplyInFolder(FolderID folder, MessageID message, FolderID draftsFolder,
                                                bool all, MessageID& newId);
    // A forward as a draft: "Fw: " once, the original's header block and body, its attachments.
    [[nodiscard]] bool CreateEmptyForwardInFolder(FolderID folder, MessageID message, FolderID draftsFolder,
                                                  MessageID& newId);

    // The engine's temporary folder for opened messages and attachment copies (created on demand,
    // removed with this object).
    std::string GetTempRoot() const;

private:
    struct Impl;
    CMailStore& m_store;
    const CMail* m_mail = nullptr;
    CPersonList* m_blocked = nullptr;
    CFilterRules* m_filters = nullptr;
    std::unique_ptr<Impl> d;
};
