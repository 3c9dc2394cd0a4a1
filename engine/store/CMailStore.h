#pragma once
// The profile's mail store: one SQLite database (mailstore.db) holding the folder tree, the message
// records, each message's source byte-exact, and the POP3 UIDLs per account. Every change is one
// transaction; the notifications it causes are collected while it runs and queued only after
// COMMIT. Internal to the engine: CMailFolderTree and CMessageMgr are the public faces.
//
// Threads: every method may be called from any thread; one connection guarded by one mutex
// (WAL, so a compaction on its own connection does not stop readers).

#include "engine/comm/ICommStore.h"
#include "engine/notify/CSubscriberList.h"
#include "engine/store/CSourcePacks.h"
#include "engine/store/CWalCheckpointer.h"
#include "engine/store/SqlDb.h"
#include "maileng/CMailEngine.h"
#include "maileng/CMessageInfo.h"
#include "maileng/ListRow.h"
#include "maileng/Types.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// Everything the store keeps of a message beside its source.
struct TStoredFields
{
    std::uint32_t state = MS_ORDINARY;
    bool unread = true;
    bool hasAttachments = false;
    std::uint32_t bodyType = 0;
    MailDate received = NULL_MAIL_DATE;
    MailDate headerDate = NULL_MAIL_DATE;
    MailDate sent = NULL_MAIL_DATE;
    bool hasSender = false;
    TAddress sender;
    std::vector<TAddress> to, cc, bcc;
    std::string subject;
    std::string messageIdHeader;
};

class CMailStore : public ICommStore
{
public:
    enum class EOpenResult
    {
        Opened,
        CreateFailed, // the database did not exist and could not be made
        OpenFailed,   // it exists but cannot be opened, is damaged, or is from a newer version
        // No space left to open it as usual: open for reading only (every change fails), with
        // nothing written beside it. Not when a log with content waits beside it (OpenFailed).
        OpenedReadOnly,
    };
    static constexpr const char* kFileName = "mailstore.db";
    static constexpr int kSchemaVersion = 5;
    // A received batch at least this large keeps its sources in a pack (see CSourcePacks).
    static constexpr std::size_t kPackMinBytes = 1u << 20;
    // Of a larger received message only this much is parsed for the fields kept beside it (its
    // headers and the start of its structure), so receiving it costs bounded memory.
    static constexpr std::size_t kParseBytes = 4u << 20;

    CMailStore();
    ~CMailStore() override;
    CMailStore(const CMailStore&) = delete;
    CMailStore& operator=(const CMailStore&) = delete;

    // dataDir is made when missing. A database that exists is checked (integrity_check) before
    // anything is written to it, and left untouched when it fails. Outbox messages a crashed send
    // left locked (MS_LOCKED) wait again (MS_WAITING), unless a send run of another process holds
    // the profile's send lock.
    EOpenResult Open(const std::string& dataDir);
    void Close();
    bool IsOpen() const;
    bool IsReadOnly() const { return m_readOnly.load(); }
    const std::string& GetPath() const { return m_path; }
    // VACUUM on a connection of its own; callable from a worker thread.
    bool Compact();
    // Integrity check, every source against its checksum, every pack against its own, and the
    // packs nobody knows. False when not open.
    bool Verify(TStoreVerification& out) const;

    // Parses raw mail into the fields kept beside it (the MIME side; never fails: a message that
    // cannot be parsed keeps its bytes and reads as plain text). searchText: also the text the
    // search index takes (the distinct words of the folded subject and text body), from the same
    // parse.
    static TStoredFields FieldsFromRaw(std::string_view raw, std::string* searchText = nullptr);

    // ---- Folders (snapshots are engine-owned and live until Close) ----
    const TFolderInfo* Folder(FolderID id) const;
    FolderID Special(std::uint32_t kind) const;
    std::vector<const TFolderInfo*> Children(FolderID id) const; // display order
    bool IsInside(FolderID a, FolderID b) const;                 // a is b or below it
    bool Counts(FolderID id, std::uint32_t& total, std::uint32_t& unread) const;

    bool CreateFolder(FolderID parent, const std::string& name, FolderID& newId);
    bool RenameFolder(FolderID id, const std::string& name);
    bool MoveFolder(FolderID id, FolderID target);
    // Outside the Trash the messages go to the Trash; inside it they are destroyed.
    bool DeleteFolder(FolderID id);
    // Every message of the Trash and every folder below it destroyed.
    bool EmptyTrash();

    // ---- Messages ----
    bool GetInfo(FolderID folder, MessageID message, CMessageInfo& info) const;
    // One pass over the folder's records, in id order; false for an unknown folder.
    bool LoadFolder(FolderID folder, std::vector<CMessageInfo>& out) const;
    std::vector<MessageID> MessageIds(FolderID folder) const;
    // See CMessageMgr::ReadListRows (CMailStoreList.cpp).
    bool ReadListRows(FolderID folder, bool withTo, const TListRowReader& reader) const;
    // State of a message, or nothing when the pair is unknown.
    std::optional<std::uint32_t> State(FolderID folder, MessageID message) const;
    bool Raw(FolderID folder, MessageID message, std::string& raw) const;

    // Adds one message. uidl: record it for the account in the same transaction. durable: the
    // commit is synced to disk before this returns.
    bool Insert(FolderID folder, const TStoredFields& fields, const std::string& raw, MessageID& newId,
                const std::pair<std::string, std::string>* uidl = nullptr, bool durable = false);
    // Stores replacement in place of old (new id) in one transaction.
    bool Replace(FolderID folder, MessageID old, const TStoredFields& fields, const std::string& raw,
                 MessageID& newId);
    // Keeps ids. States follow the folder (see CMessageMgr.h).
    bool Move(FolderID folder, const std::vector<MessageID>& ids, FolderID target);
    bool Copy(FolderID folder, const std::vector<MessageID>& ids, FolderID target,
              std::vector<MessageID>* newIds);
    bool Destroy(FolderID folder, const std::vector<MessageID>& ids);
    bool SetUnread(FolderID folder, const std::vector<MessageID>& ids, bool unread);
    bool SetState(FolderID folder, MessageID message, std::uint32_t state);
    // Read messages of the folder received before cutoff.
    std::vector<MessageID> ReadMessagesBefore(FolderID folder, MailDate cutoff) const;

    // ---- Search ----
    // A message matches when its subject or its text body contains the text, both folded with
    // full Unicode case folding. The search index (the words of the folded text, see
    // SearchText.h) answers for the messages it holds, narrowing what must be read; messages not
    // yet indexed are read and compared, so an answer never depends on how far indexing got.
    //
    // Any thread, and meant for a worker: the index is read on a connection of its own and the
    // store's lock is held only to read one message at a time, so other callers never wait long.
    // Walks ids in that order and returns the position of the first that matches; kNoMatch when
    // none does (or the folder is unknown), kCancelled as soon as *cancel is true. progress, when
    // given, is called on the calling thread with (messages read so far, messages to read).
    static constexpr std::ptrdiff_t kNoMatch = -1;
    static constexpr std::ptrdiff_t kCancelled = -2;
    using TSearchProgress = std::function<void(std::size_t done, std::size_t total)>;
    std::ptrdiff_t FindFirst(FolderID folder, const std::string& text, const std::vector<MessageID>& ids,
                             const std::atomic<bool>* cancel = nullptr,
                             const TSearchProgress& progress = {}) const;
    // Every message of the folder (or only that one) that matches, in id order.
    std::vector<MessageID> Find(FolderID folder, const std::string& text,
                                std::optional<MessageID> only = {}) const;
    // Any thread. Adds up to `limit` messages of any folder that are not yet in the search index;
    // returns how many. The batch is read and written on a connection of the indexer's own, so
    // the store's lock is held only for two reads of a counter around its commit: other callers
    // never wait for a batch (a writer may wait for SQLite's write lock, one commit long). 0 when
    // nothing is pending, the store is closed or opened for reading only, or the batch failed
    // (nothing of it is kept then; it is tried again at the next call). A message of more than a
    // few megabytes is never indexed: Find reads it each time, as it reads any message not in the
    // index.
    std::size_t IndexSomePending(std::size_t limit);
    // Messages not in the search index (all folders), the ones too large for it included.
    std::size_t PendingIndexCount() const;

    // ---- Packs (see CSourcePacks) ----
    // Makes a new, empty pack and records in the database that this store made it, before any
    // mail goes in: only packs so recorded are ever swept as orphans. The caller fills it, then
    // commits rows naming it (and a packs row with its CSourceChecksum) in one transaction, and
    // holds the profile's receive lock from before this call until after that commit. False:
    // error says why; nothing is left behind.
    bool NewPack(std::int64_t& id, std::string& error);
    // Removes a pack NewPack made whose commit failed.
    void DropNewPack(std::int64_t id);
    // Pack files in the data folder this database neither made nor names (kept, never swept:
    // they may hold mail a lost or older database no longer knows).
    std::vector<std::int64_t> UnknownPacks() const;

    // Grows with every committed change (lets readers keep snapshots while nothing changed).
    std::uint64_t Generation() const { return m_generation.load(); }

    // ---- Subscriptions ----
    CSubscriberList& FolderListeners() { return m_folderListeners; }
    CSubscriberList& MessageListeners() { return m_messageListeners; }
    // Who files received mail (the message manager); called by FileReceived.
    void SetFileReceivedHandler(std::function<void(FolderID, MessageID)> handler);

    // ---- ICommStore ----
    std::unordered_map<std::string, std::uint64_t> KnownUidls(const std::string& account) override;
    std::unique_ptr<IReceivePack> NewReceivePack(std::string& error) override;
    bool AddReceived(const std::string& account, const std::string& uidl, const std::string& raw,
                     FolderID& folder, MessageID& message) override;
    bool AddReceivedBatch(const std::string& account, std::unique_ptr<IReceivePack> pack,
                          const std::vector<ReceivedItem>& items, FolderID& folder,
                          std::vector<MessageID>& ids) override;
    void FileReceived(FolderID folder, MessageID message) override;
    void ForgetUidlsNotIn(const std::string& account,
                          const std::unordered_set<std::string>& onServer) override;
    std::vector<MessageID> OutboxWaiting() override;
    bool LoadOutgoing(MessageID outboxMessage, Outgoing& out) override;
    bool SetOutboxState(MessageID outboxMessage, EMessageState state) override;
    bool MoveToSent(MessageID outboxMessage) override;
    bool RecordSendError(MessageID outboxMessage, const std::string& error) override;

private:
    struct Change;
    void LoadFolders();
    void Touch(Change& change, FolderID folder);
    void Commit(CSqlTxn& txn, Change& change);
    // follow: the change is this store's own, and m_known follows it.
    void Publish(Change& change, bool follow);
    // m_known after one event of this store's own (kind: a Change::Kind).
    void FollowKnown(int kind, FolderID folder, MessageID message, std::uint32_t value);
    void MoveOne(Change& change, FolderID from, MessageID id, FolderID to);
    void DestroyOne(Change& change, FolderID folder, MessageID id);
    void DestroyFolderTree(Change& change, FolderID id, bool keepMessages, FolderID trash);
    void ReleaseStaleOutboxLocks(const std::string& dataDir);
    // Changes another process commits (maileng import while the mailbox runs) are found by
    // SQLite's data_version, polled on a thread of its own, and told as this store's own changes
    // are: the messages known to the listeners are kept (m_known, following every published
    // event) and compared with the database's. Lock held for the two below.
    void LoadKnown();
    struct TKnown
    {
        FolderID folder;
        std::uint32_t state;
        bool unread;
    };
    // now: every message as read at data_version `version` or later.
    void PublishForeignChanges(std::int64_t version, std::unordered_map<MessageID, TKnown> now);
    void WatchLoop();
    // One look of the watcher (its thread; takes the lock). The messages are read on the
    // watcher's own connection outside the lock, which a million rows would hold for a second.
    void LookForForeignChanges();
    std::unordered_map<MessageID, TKnown> m_known;
    std::uint64_t m_knownEdits = 0; // grows with every change of m_known by this store's own events
    CSqlDb m_watchDb;               // the watcher thread's
    std::string m_watchPath;
    std::int64_t m_dataVersion = 0;
    std::thread m_watcher;
    std::mutex m_watchMutex;
    std::condition_variable m_watchWake;
    bool m_watchStop = false;
    bool OpenReadingOnly(const std::string& path);
    // A source kept in a pack: where.
    struct TPackRef
    {
        std::int64_t pack;
        CSourcePacks::TSlice slice;
        std::uint32_t crc; // CSourceChecksum of the slice's bytes
    };
    // crc: the source's CSourceChecksum when the caller has it already (else it is computed).
    void InsertRow(Change& change, FolderID folder, const TStoredFields& fields, const std::string& raw,
                   MessageID& newId, const TPackRef* packed = nullptr, const std::uint32_t* crc = nullptr);
    bool CountsLocked(FolderID id, std::uint32_t& total, std::uint32_t& unread) const;
    // The search's matches among ids: positions, all or only the first.
    std::ptrdiff_t SearchIds(FolderID folder, const std::string& text, const std::vector<MessageID>& ids,
                             bool firstOnly, const std::atomic<bool>* cancel, const TSearchProgress& progress,
                             std::vector<std::size_t>* all) const;
    template <typename F> bool Guard(F&& body);
    // The indexer's connection (IndexSomePending), to m_indexPath; m_indexMutex is taken before
    // m_mutex, never after it.
    std::mutex m_indexMutex;
    CSqlDb m_indexDb;
    std::string m_indexPath;
    void CloseIndexConnection();
    // IndexSomePending's batch on m_indexDb (open; m_indexMutex held). Throws on an error.
    std::size_t IndexBatch(std::size_t limit);

    mutable std::recursive_mutex m_mutex;
    mutable CSqlDb m_db;
    std::string m_path;
    CSourcePacks m_packs;
    // The folder tree in memory, reloaded after every folder change. Old snapshots are kept until
    // Close, because callers hold TFolderInfo pointers.
    std::map<FolderID, std::shared_ptr<TFolderInfo>> m_folders;
    std::vector<std::shared_ptr<TFolderInfo>> m_retired;
    FolderID m_special[FK_JUNK + 1];
    struct TCounts
    {
        std::uint32_t total = 0, unread = 0;
    };
    mutable std::unordered_map<FolderID, TCounts> m_counts; // cache, dropped per folder on change
    std::function<void(FolderID, MessageID)> m_fileReceived;
    std::atomic<std::uint64_t> m_generation{0};
    std::atomic<bool> m_readOnly{false};
    // Installed by the first batch of received mail: from then on the log is copied back on its
    // own thread and the main connection no longer checkpoints by itself.
    CWalCheckpointer m_checkpointer;
    CSubscriberList m_folderListeners;
    CSubscriberList m_messageListeners; // channel = folder id
};

template <typename F> bool CMailStore::Guard(F&& body)
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    if (!m_db.IsOpen())
        return false;
    try {
        return body();
    } catch (const std::exception&) {
        // A failed step rolled back with its transaction (CSqlTxn); caches may hold what the
        // rollback undid.
        m_counts.clear();
        ++m_generation;
        try {
            LoadFolders();
        } catch (const std::exception&) {
        }
        return false;
    }
}
