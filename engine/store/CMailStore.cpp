#include "store/AddressListBlob.h"
#include "store/CMailStore.h"

#include "comm/CProfileLock.h"
#include "maileng/Notifications.h"
#include "mime/MimeMessage.h"
#include "store/SearchText.h"
#include "store/DiskFull.h"
#include "store/SourceChecksum.h"
#include "suite/SuitePaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>

namespace
{
// Each step takes the schema from version i to i + 1; a new version appends a step.
void MigrateTo1(CSqlDb& db)
{
    db.Exec(R"sql(
CREATE TABLE folders(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER REFERENCES folders(id),
  kind INTEGER NOT NULL,
  name TEXT NOT NULL);
CREATE INDEX folders_parent ON folders(parent);
CREATE TABLE messages(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  folder INTEGER NOT NULL REFERENCES folders(id),
  state INTEGER NOT NULL,
  unread INTEGER NOT NULL,
  has_att INTEGER NOT NULL,
  body_type INTEGER NOT NULL,
  received INTEGER NOT NULL,
  header_date INTEGER NOT NULL,
  sent INTEGER NOT NULL,
  size INTEGER NOT NULL,
  has_sender INTEGER NOT NULL,
  sender_name TEXT NOT NULL,
  sender_addr TEXT NOT NULL,
  to_list BLOB NOT NULL,
  cc_list BLOB NOT NULL,
  bcc_list BLOB NOT NULL,
  subject TEXT NOT NULL,
  message_id TEXT NOT NULL,
  send_error TEXT NOT NULL DEFAULT '',
  indexed INTEGER NOT NULL DEFAULT 0);
CREATE INDEX messages_folder ON messages(folder, id);
CREATE TABLE sources(
  id INTEGER PRIMARY KEY REFERENCES messages(id) ON DELETE CASCADE,
  raw BLOB NOT NULL);
CREATE TABLE uidls(
  account TEXT NOT NULL,
  uidl TEXT NOT NULL,
  PRIMARY KEY(account, uidl)) WITHOUT ROWID;
CREATE VIRTUAL TABLE search USING fts5(subject, body, tokenize = 'trigram');
)sql");
}

// Sources of received batches may live in pack files (see CSourcePacks): such a row has an empty
// raw and names its pack and stretch. packs.live counts the rows naming a pack, kept by triggers
// so that every way a row goes (a deleted message, a folder's messages) is counted.
void MigrateTo2(CSqlDb& db)
{
    db.Exec(R"sql(
CREATE TABLE packs(
  id INTEGER PRIMARY KEY,
  live INTEGER NOT NULL DEFAULT 0);
ALTER TABLE sources ADD COLUMN pack INTEGER REFERENCES packs(id);
ALTER TABLE sources ADD COLUMN pack_offset INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sources ADD COLUMN pack_length INTEGER NOT NULL DEFAULT 0;
CREATE INDEX sources_pack ON sources(pack) WHERE pack IS NOT NULL;
CREATE TRIGGER sources_pack_added AFTER INSERT ON sources WHEN NEW.pack IS NOT NULL BEGIN
  UPDATE packs SET live = live + 1 WHERE id = NEW.pack;
END;
CREATE TRIGGER sources_pack_dropped AFTER DELETE ON sources WHEN OLD.pack IS NOT NULL BEGIN
  UPDATE packs SET live = live - 1 WHERE id = OLD.pack;
END;
CREATE TRIGGER sources_pack_changed AFTER UPDATE OF pack ON sources BEGIN
  UPDATE packs SET live = live - 1 WHERE id = OLD.pack;
  UPDATE packs SET live = live + 1 WHERE id = NEW.pack;
END;
)sql");
}

// Every source and pack gets a checksum (CSourceChecksum), so damage on the disk shows as damage.
// own_packs keeps the ids of the pack files this database made: only those may ever be swept as
// orphans (a pack it does not know may hold mail a lost or older database no longer names).
// Rows from before get their checksums here (the SQL functions of RegisterChecksumFunctions);
// a source that cannot be read keeps NULL, which reads as "not known", never as damage.
void MigrateTo3(CSqlDb& db)
{
    db.Exec(R"sql(
ALTER TABLE sources ADD COLUMN crc INTEGER;
ALTER TABLE packs ADD COLUMN crc INTEGER;
CREATE TABLE own_packs(id INTEGER PRIMARY KEY);
INSERT INTO own_packs(id) SELECT id FROM packs;
UPDATE packs SET crc = pack_file_crc(id);
UPDATE sources SET crc = CASE WHEN pack IS NULL THEN source_crc(raw)
                              ELSE pack_source_crc(pack, pack_offset, pack_length) END;
)sql");
}

// The size the server announced for the message a UIDL was stored from: a server that repeats a
// UIDL must not make another message count as stored. Older rows have none (NULL).
void MigrateTo4(CSqlDb& db) { db.Exec("ALTER TABLE uidls ADD COLUMN size INTEGER;"); }

// The search index keeps words, not trigrams: a contentless word index without positions, over
// text folded with full Unicode rules (see SearchText.h), is a fraction of the corpus on disk and
// fills ten times faster. Every message is indexed again, in the background.
void MigrateTo5(CSqlDb& db)
{
    db.Exec(R"sql(
DROP TABLE IF EXISTS search_terms;
DROP TABLE IF EXISTS search;
DROP INDEX IF EXISTS messages_unindexed;
CREATE VIRTUAL TABLE search USING fts5(text, content = '', detail = none, columnsize = 0, tokenize = 'mbword');
CREATE VIRTUAL TABLE search_terms USING fts5vocab(search, 'row');
UPDATE messages SET indexed = 0 WHERE indexed <> 0;
CREATE INDEX messages_unindexed ON messages(id) WHERE indexed = 0;
)sql");
}

using Migration = void (*)(CSqlDb&);
constexpr Migration kMigrations[] = {&MigrateTo1, &MigrateTo2, &MigrateTo3, &MigrateTo4, &MigrateTo5};
static_assert(std::size(kMigrations) == CMailStore::kSchemaVersion);

int UserVersion(CSqlDb& db)
{
    CSqlStmt st = db.Prepare("PRAGMA user_version");
    return st.Step() ? static_cast<int>(st.Int(0)) : 0;
}

void Migrate(CSqlDb& db, int from)
{
    for (int v = from; v < CMailStore::kSchemaVersion; ++v) {
        CSqlTxn txn(db);
        kMigrations[v](db);
        const std::string sql = "PRAGMA user_version = " + std::to_string(v + 1);
        db.Exec(sql.c_str());
        txn.Commit();
    }
}

void SqlSourceCrc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const void* data = sqlite3_value_blob(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    sqlite3_result_int64(ctx, CSourceChecksum::Of(std::string_view(static_cast<const char*>(data), data ? n : 0)));
}

void SqlPackSourceCrc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const auto* packs = static_cast<const CSourcePacks*>(sqlite3_user_data(ctx));
    const std::int64_t offset = sqlite3_value_int64(argv[1]), length = sqlite3_value_int64(argv[2]);
    std::string raw;
    if (offset < 0 || length < 0 ||
        !packs->Read(sqlite3_value_int64(argv[0]), static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(length), raw))
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int64(ctx, CSourceChecksum::Of(raw));
}

void SqlPackFileCrc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const auto* packs = static_cast<const CSourcePacks*>(sqlite3_user_data(ctx));
    std::uint32_t crc = 0;
    if (packs->Checksum(sqlite3_value_int64(argv[0]), crc))
        sqlite3_result_int64(ctx, crc);
    else
        sqlite3_result_null(ctx);
}

void RegisterChecksumFunctions(CSqlDb& db, const CSourcePacks& packs)
{
    void* user = const_cast<CSourcePacks*>(&packs);
    sqlite3_create_function_v2(db.Handle(), "source_crc", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               &SqlSourceCrc, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db.Handle(), "pack_source_crc", 3, SQLITE_UTF8, user, &SqlPackSourceCrc, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(db.Handle(), "pack_file_crc", 1, SQLITE_UTF8, user, &SqlPackFileCrc, nullptr, nullptr,
                               nullptr);
}

// Whether the data folder holds what only a store's earlier life leaves: packs, the store's log,
// the lists the engine opens after the store. A missing or empty database beside them is a lost
// one, not a first start, and must not be replaced by an empty store.
bool HoldsProfileData(const std::string& dataDir, const CSourcePacks& packs)
{
    if (!packs.Present().empty())
        return true;
    for (const char* name : {"mailstore.db-wal", "people.db", "blocked.db", "filters.db"}) {
        struct stat sb{};
        if (::lstat((dataDir + "/" + name).c_str(), &sb) == 0 && (sb.st_size > 0 || !S_ISREG(sb.st_mode)))
            return true;
    }
    return false;
}


std::string EncodeList(const std::vector<TAddress>& list) { return AddressListBlob::Encode(list); }

// Views into blob; a damaged blob ends the list where it stops making sense.
void DecodeList(std::string_view blob, std::vector<TAddressView>& out)
{
    auto take = [&](std::string_view& s) {
        std::uint32_t n = 0;
        if (blob.size() < sizeof n)
            return false;
        std::memcpy(&n, blob.data(), sizeof n);
        blob.remove_prefix(sizeof n);
        if (blob.size() < n)
            return false;
        s = blob.substr(0, n);
        blob.remove_prefix(n);
        return true;
    };
    while (!blob.empty()) {
        TAddressView v;
        if (!take(v.name) || !take(v.address))
            break;
        out.push_back(v);
    }
}

std::vector<TAddress> DecodeListCopy(std::string_view blob)
{
    std::vector<TAddressView> views;
    DecodeList(blob, views);
    std::vector<TAddress> out;
    for (const auto& v : views)
        out.push_back(v.ToAddress());
    return out;
}

int SortRank(std::uint32_t kind)
{
    return kind <= FK_ORDINARY ? static_cast<int>(kind) : 999;
}

MailDate Now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

constexpr const char* kInfoColumns =
    "id, folder, state, unread, has_att, body_type, received, header_date, sent, size, has_sender, sender_name, "
    "sender_addr, to_list, cc_list, bcc_list, subject, send_error";

void FillInfo(const CSqlStmt& st, CMessageInfo& info)
{
    info.SetMessageID(static_cast<MessageID>(st.Int(0)));
    info.SetFolderID(static_cast<FolderID>(st.Int(1)));
    info.SetState(static_cast<std::uint32_t>(st.Int(2)));
    info.SetUnread(st.Int(3) != 0);
    info.SetHasAttachments(st.Int(4) != 0);
    info.SetBodyType(static_cast<std::uint32_t>(st.Int(5)));
    info.SetReceivedDate(st.Int(6));
    info.SetHeaderDate(st.Int(7));
    info.SetSentDate(st.Int(8));
    info.SetSize(static_cast<std::uint32_t>(std::min<std::int64_t>(st.Int(9), 0xFFFFFFFF)));
    CMessageInfo::TTexts t;
    t.hasSender = st.Int(10) != 0;
    t.sender = TAddressView{st.View(11), st.View(12)};
    DecodeList(st.View(13), t.lists[RL_TO]);
    DecodeList(st.View(14), t.lists[RL_CC]);
    DecodeList(st.View(15), t.lists[RL_BCC]);
    t.subject = st.View(16);
    t.lastSendError = st.View(17);
    info.SetTexts(t);
}

std::string InfoQuery(const char* where)
{
    return std::string("SELECT ") + kInfoColumns + " FROM messages " + where;
}
}  // namespace

struct CMailStore::Change
{
    enum Kind
    {
        FolderAdded,
        FolderDeleted,
        FolderRenamed,
        MessageAdded,
        MessageRemoved,
        StateChanged,
        UnreadChanged,
    };
    struct Event
    {
        Kind kind;
        FolderID folder;
        MessageID message;
        std::uint32_t value;
    };
    std::vector<Event> events;
    std::map<FolderID, std::uint32_t> unreadBefore;  // folders whose counts this change touches
    std::map<FolderID, std::pair<std::int64_t, std::int64_t>> delta;  // total, unread
    bool foldersChanged = false;
    bool sourcesDropped = false;  // packs may have lost their last user
    std::uint64_t folderEventsFrom = 0;
};

CMailStore::CMailStore()
{
    std::fill(std::begin(m_special), std::end(m_special), INVALID_FOLDER_ID);
}

CMailStore::~CMailStore()
{
    Close();
}

CMailStore::EOpenResult CMailStore::Open(const std::string& dataDir)
{
    Close();
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    if (dataDir.empty())
        return EOpenResult::CreateFailed;
    const std::string path = dataDir + "/" + kFileName;
    struct stat sb{};
    const bool exists = ::lstat(path.c_str(), &sb) == 0;
    m_packs.SetFolder(dataDir);
    const bool hasData = HoldsProfileData(dataDir, m_packs);
    const diskfull::TSideFiles sideFiles = diskfull::SideFiles(path);
    if ((!exists || (S_ISREG(sb.st_mode) && sb.st_size == 0)) && hasData) {
        m_packs.SetFolder({});
        return EOpenResult::OpenFailed;
    }

    if (!exists) {
        if (!SuitePaths::MakeDirs(dataDir))
            return EOpenResult::CreateFailed;
        if (m_db.Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) != SQLITE_OK) {
            m_db.Close();
            ::unlink(path.c_str());
            return EOpenResult::CreateFailed;
        }
    } else {
        if (!S_ISREG(sb.st_mode))
            return EOpenResult::OpenFailed;
        if (m_db.Open(path, SQLITE_OPEN_READWRITE) != SQLITE_OK || sqlite3_db_readonly(m_db.Handle(), "main") == 1) {
            m_db.Close();
            return EOpenResult::OpenFailed;
        }
    }

    try {
        if (exists) {
            // Nothing is written before the file proved to be a sound store of a known version.
            CSqlStmt check = m_db.Prepare("PRAGMA integrity_check");
            if (!check.Step() || check.Text(0) != "ok")
                throw CSqlError(SQLITE_CORRUPT, "integrity check failed");
        }
        const int version = UserVersion(m_db);
        if (version > kSchemaVersion)
            throw CSqlError(SQLITE_ERROR, "store from a newer version");
        if (exists && version == 0) {
            // A version-0 file is only taken over when it is empty (a creation cut short) and
            // nothing beside it says a store lived here.
            CSqlStmt tables = m_db.Prepare("SELECT count(*) FROM sqlite_master");
            if ((tables.Step() && tables.Int(0) != 0) || hasData)
                throw CSqlError(SQLITE_ERROR, "not a mail store");
        }
        // Most of the store is message sources of tens of kilobytes: large pages take them in a
        // few writes each (a receive run stores about a quarter faster than with 4 KB pages).
        // Only a new file can choose; an existing one keeps its size.
        if (!exists)
            m_db.Exec("PRAGMA page_size = 65536");
        m_db.Exec("PRAGMA journal_mode = WAL");
        m_db.Exec("PRAGMA synchronous = NORMAL");
        m_db.Exec("PRAGMA foreign_keys = ON");
        RegisterChecksumFunctions(m_db, m_packs);
        Migrate(m_db, version);
        {
            CSqlStmt root = m_db.Prepare("SELECT count(*) FROM folders WHERE kind = 0");
            if (!root.Step() || root.Int(0) == 0) {
                CSqlTxn txn(m_db);
                m_db.Prepare("INSERT INTO folders(parent, kind, name) VALUES (NULL, 0, 'MailBox')").Run();
                const std::int64_t rootId = m_db.LastInsertId();
                static const char* const names[] = {"Inbox", "Outbox", "Trash", "Drafts", "Sent", "Junk"};
                for (std::uint32_t kind = FK_INBOX; kind <= FK_JUNK; ++kind)
                    m_db.Prepare("INSERT INTO folders(parent, kind, name) VALUES (?, ?, ?)")
                        .Bind(1, rootId)
                        .Bind(2, static_cast<std::int64_t>(kind))
                        .Bind(3, names[kind - 1])
                        .Run();
                txn.Commit();
            }
        }
        m_path = path;
        m_dataDir = dataDir;
        LoadFolders();
        ReleaseStaleOutboxLocks(dataDir);
        SweepPacks(true);
        LoadKnown();
    } catch (const std::exception& e) {
        const auto* sql = dynamic_cast<const CSqlError*>(&e);
        const bool noSpace = exists && sql && diskfull::IsNoSpace(m_db.Handle(), sql->Code());
        m_db.Close();
        if (noSpace) {
            diskfull::RemoveMadeSideFiles(path, sideFiles);
            if (OpenReadingOnly(path, dataDir))
                return EOpenResult::OpenedReadOnly;
        }
        m_packs.SetFolder({});
        if (!exists) {
            ::unlink(path.c_str());
            ::unlink((path + "-wal").c_str());
            ::unlink((path + "-shm").c_str());
            return EOpenResult::CreateFailed;
        }
        return EOpenResult::OpenFailed;
    }
    return EOpenResult::Opened;
}

bool CMailStore::OpenReadingOnly(const std::string& path, const std::string& dataDir)
{
    const std::string uri = diskfull::ReadingOnlyUri(path);
    if (uri.empty() || m_db.Open(uri, diskfull::kReadingOnlyFlags) != SQLITE_OK) {
        m_db.Close();
        return false;
    }
    try {
        CSqlStmt check = m_db.Prepare("PRAGMA integrity_check");
        if (!check.Step() || check.Text(0) != "ok")
            return false;
        // Nothing can be migrated without writing.
        if (UserVersion(m_db) != kSchemaVersion)
            throw CSqlError(SQLITE_READONLY, "a store of another version cannot be read without writing");
        m_path = path;
        m_dataDir = dataDir;
        m_readOnly = true;
        LoadFolders();
        LoadKnown();
        return true;
    } catch (const std::exception&) {
        m_db.Close();
        m_readOnly = false;
        return false;
    }
}

void CMailStore::ReleaseStaleOutboxLocks(const std::string& dataDir)
{
    // A message is locked only while a send run has it in flight. With the send lock free no run
    // is alive, so a locked message is left from a crash; put back to waiting it is sent again
    // (perhaps twice, which beats staying stuck and never sent). A live run of another process
    // holds the lock and keeps its message.
    const FolderID outbox = m_special[FK_OUTBOX];
    if (outbox == INVALID_FOLDER_ID)
        return;
    const CProfileLock sending(dataDir + "/" + CProfileLock::kSendFile);
    if (!sending.Ok())
        return;
    CSqlTxn txn(m_db);
    m_db.Prepare("UPDATE messages SET state = ? WHERE folder = ? AND state = ?")
        .Bind(1, static_cast<std::int64_t>(MS_WAITING))
        .Bind(2, static_cast<std::int64_t>(outbox))
        .Bind(3, static_cast<std::int64_t>(MS_LOCKED))
        .Run();
    txn.Commit();
}

void CMailStore::LoadKnown()
{
    m_known.clear();
    CSqlStmt st = m_db.Prepare("SELECT id, folder, state, unread FROM messages");
    while (st.Step())
        m_known[static_cast<MessageID>(st.Int(0))] = {static_cast<FolderID>(st.Int(1)),
                                                      static_cast<std::uint32_t>(st.Int(2)), st.Int(3) != 0};
    CSqlStmt v = m_db.Prepare("PRAGMA data_version");
    m_dataVersion = v.Step() ? v.Int(0) : 0;
    if (!m_watcher.joinable()) {
        {
            std::lock_guard<std::mutex> wl(m_watchMutex);
            m_watchStop = false;
        }
        m_watcher = std::thread([this] { WatchLoop(); });
    }
}

void CMailStore::WatchLoop()
{
    // Four looks a second: another process's change shows within a second, and a look is one
    // pragma that reads a counter in shared memory.
    std::unique_lock<std::mutex> wl(m_watchMutex);
    while (!m_watchWake.wait_for(wl, std::chrono::milliseconds(250), [this] { return m_watchStop; })) {
        wl.unlock();
        LookForForeignChanges();
        wl.lock();
    }
    wl.unlock();
    m_watchDb.Close();
}

void CMailStore::PublishForeignChanges(std::int64_t version, std::unordered_map<MessageID, TKnown> now)
{
    m_dataVersion = version;
    Change change;
    // Folders first, so a message's new folder is known before its message is told.
    std::map<FolderID, std::shared_ptr<TFolderInfo>> before = m_folders;
    LoadFolders();
    for (const auto& [id, info] : m_folders) {
        auto old = before.find(id);
        if (old == before.end())
            change.events.push_back({Change::FolderAdded, id, INVALID_MESSAGE_ID, 0});
        else if (old->second != info)
            change.events.push_back({Change::FolderRenamed, id, INVALID_MESSAGE_ID, 0});
    }
    for (const auto& [id, info] : before)
        if (!m_folders.count(id))
            change.events.push_back({Change::FolderDeleted, id, INVALID_MESSAGE_ID, 0});
    for (const auto& [id, info] : m_folders)
        if (m_counts.count(id))
            change.unreadBefore[id] = m_counts[id].unread;
    m_counts.clear();
    for (const auto& [id, k] : m_known) {
        auto it = now.find(id);
        if (it == now.end() || it->second.folder != k.folder)
            change.events.push_back({Change::MessageRemoved, k.folder, id, 0});
    }
    std::vector<std::pair<MessageID, TKnown>> added;
    for (const auto& [id, k] : now) {
        auto it = m_known.find(id);
        if (it == m_known.end() || it->second.folder != k.folder) {
            added.emplace_back(id, k);
            continue;
        }
        if (it->second.state != k.state)
            change.events.push_back({Change::StateChanged, k.folder, id, k.state});
        if (it->second.unread != k.unread)
            change.events.push_back({Change::UnreadChanged, k.folder, id, k.unread ? 1u : 0u});
    }
    std::sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [id, k] : added)
        change.events.push_back({Change::MessageAdded, k.folder, id, 0});
    m_known = std::move(now);
    ++m_generation;
    for (const auto& e : change.events)
        if (e.kind == Change::FolderDeleted)
            change.unreadBefore.erase(e.folder);
    Publish(change, false);
}

void CMailStore::Close()
{
    {
        std::lock_guard<std::mutex> wl(m_watchMutex);
        m_watchStop = true;
    }
    m_watchWake.notify_all();
    if (m_watcher.joinable())
        m_watcher.join();
    // Before the lock: the checkpointer never takes it, but a caller may wait on it meanwhile.
    // Stopped first, so the main connection is the last one and copies the log back as it closes.
    m_checkpointer.Stop();
    CloseIndexConnection();
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    m_db.Close();
    m_folders.clear();
    m_retired.clear();
    m_counts.clear();
    m_known.clear();
    std::fill(std::begin(m_special), std::end(m_special), INVALID_FOLDER_ID);
    m_path.clear();
    m_dataDir.clear();
    m_readOnly = false;
    m_packs.SetFolder({});
}

bool CMailStore::IsOpen() const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    return m_db.IsOpen();
}

bool CMailStore::Compact()
{
    std::string path;
    {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        if (!m_db.IsOpen())
            return false;
        path = m_path;
    }
    // Packs mostly unused are given up first, so that VACUUM also gives back their space.
    if (!Guard([&] {
            UnpackSparse();
            return true;
        }))
        return false;
    // Its own connection, so readers of the main one go on (WAL) while it runs.
    CSqlDb db;
    if (db.Open(path, SQLITE_OPEN_READWRITE) != SQLITE_OK)
        return false;
    try {
        db.Exec("PRAGMA foreign_keys = ON");
        db.Exec("VACUUM");
        db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
        return true;
    } catch (const CSqlError&) {
        return false;
    }
}

bool CMailStore::Verify(TStoreVerification& out) const
{
    out = {};
    const bool ok = const_cast<CMailStore*>(this)->Guard([&] {
        {
            CSqlStmt st = m_db.Prepare("PRAGMA integrity_check");
            while (st.Step())
                out.integrity.push_back(st.Text(0));
        }
        {
            // A message without its source row is as damaged as one with bad bytes.
            static const std::string sql = std::string("SELECT m.folder, m.id, s.id IS NULL, ") + kSourceColumns +
                                           " FROM messages m LEFT JOIN sources s ON s.id = m.id ORDER BY m.folder, m.id";
            CSqlStmt st = m_db.Prepare(sql.c_str());
            std::string raw;
            while (st.Step()) {
                ++out.messages;
                if (st.Int(2) != 0 || !ReadSource(st, 3, raw))
                    out.damaged.push_back({static_cast<FolderID>(st.Int(0)), static_cast<MessageID>(st.Int(1))});
            }
        }
        CSqlStmt st = m_db.Prepare("SELECT id, crc FROM packs ORDER BY id");
        while (st.Step()) {
            std::uint32_t crc = 0;
            if (!m_packs.Checksum(st.Int(0), crc) || (!st.IsNull(1) && crc != static_cast<std::uint32_t>(st.Int(1))))
                out.damagedPacks.push_back(st.Int(0));
        }
        return true;
    });
    if (ok)
        out.unknownPacks = UnknownPacks();
    return ok;
}

void CMailStore::SetFileReceivedHandler(std::function<void(FolderID, MessageID)> handler)
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    m_fileReceived = std::move(handler);
}

// ---------------------------------------------------------------------------------------------
// Folders

void CMailStore::LoadFolders()
{
    std::map<FolderID, std::shared_ptr<TFolderInfo>> fresh;
    std::fill(std::begin(m_special), std::end(m_special), INVALID_FOLDER_ID);
    if (m_db.IsOpen()) {
        CSqlStmt st = m_db.Prepare("SELECT id, parent, kind, name FROM folders ORDER BY id");
        while (st.Step()) {
            TFolderInfo f;
            f.id = static_cast<FolderID>(st.Int(0));
            f.parentId = st.IsNull(1) ? INVALID_FOLDER_ID : static_cast<FolderID>(st.Int(1));
            f.kind = static_cast<std::uint32_t>(st.Int(2));
            f.name = st.Text(3);
            auto old = m_folders.find(f.id);
            if (old != m_folders.end() && old->second->name == f.name && old->second->parentId == f.parentId &&
                old->second->kind == f.kind)
                fresh.emplace(f.id, old->second);
            else
                fresh.emplace(f.id, std::make_shared<TFolderInfo>(f));
            if (f.kind <= FK_JUNK && m_special[f.kind] == INVALID_FOLDER_ID)
                m_special[f.kind] = f.id;
        }
    }
    for (auto& [id, info] : m_folders) {
        auto it = fresh.find(id);
        if (it == fresh.end() || it->second != info)
            m_retired.push_back(info);
    }
    m_folders = std::move(fresh);
}

const TFolderInfo* CMailStore::Folder(FolderID id) const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    auto it = m_folders.find(id);
    return it == m_folders.end() ? nullptr : it->second.get();
}

FolderID CMailStore::Special(std::uint32_t kind) const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    return kind <= FK_JUNK ? m_special[kind] : INVALID_FOLDER_ID;
}

std::vector<const TFolderInfo*> CMailStore::Children(FolderID id) const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    std::vector<const TFolderInfo*> out;
    if (!m_folders.count(id))
        return out;
    for (const auto& [fid, info] : m_folders)
        if (info->parentId == id)
            out.push_back(info.get());
    std::stable_sort(out.begin(), out.end(), [](const TFolderInfo* a, const TFolderInfo* b) {
        const int ra = SortRank(a->kind), rb = SortRank(b->kind);
        if (ra != rb)
            return ra < rb;
        return a->name < b->name;
    });
    return out;
}

bool CMailStore::IsInside(FolderID a, FolderID b) const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    if (!m_folders.count(b))
        return false;
    // The depth bound guards against a damaged tree with a cycle.
    for (std::size_t depth = 0; depth <= m_folders.size(); ++depth) {
        if (a == b)
            return true;
        auto it = m_folders.find(a);
        if (it == m_folders.end())
            return false;
        a = it->second->parentId;
    }
    return false;
}

bool CMailStore::CountsLocked(FolderID id, std::uint32_t& total, std::uint32_t& unread) const
{
    total = unread = 0;
    if (!m_folders.count(id))
        return false;
    auto it = m_counts.find(id);
    if (it == m_counts.end()) {
        CSqlStmt st = m_db.Prepare("SELECT count(*), coalesce(sum(unread), 0) FROM messages WHERE folder = ?");
        st.Bind(1, static_cast<std::int64_t>(id));
        TCounts c;
        if (st.Step()) {
            c.total = static_cast<std::uint32_t>(st.Int(0));
            c.unread = static_cast<std::uint32_t>(st.Int(1));
        }
        it = m_counts.emplace(id, c).first;
    }
    total = it->second.total;
    unread = it->second.unread;
    return true;
}

bool CMailStore::Counts(FolderID id, std::uint32_t& total, std::uint32_t& unread) const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    total = unread = 0;
    if (!m_db.IsOpen())
        return false;
    try {
        return CountsLocked(id, total, unread);
    } catch (const std::exception&) {
        return false;
    }
}

bool CMailStore::CreateFolder(FolderID parent, const std::string& name, FolderID& newId)
{
    newId = INVALID_FOLDER_ID;
    return Guard([&] {
        if (!m_folders.count(parent))
            return false;
        Change change;
        CSqlTxn txn(m_db);
        m_db.Prepare("INSERT INTO folders(parent, kind, name) VALUES (?, ?, ?)")
            .Bind(1, static_cast<std::int64_t>(parent))
            .Bind(2, static_cast<std::int64_t>(FK_ORDINARY))
            .Bind(3, name)
            .Run();
        const FolderID id = static_cast<FolderID>(m_db.LastInsertId());
        change.foldersChanged = true;
        change.events.push_back({Change::FolderAdded, id, INVALID_MESSAGE_ID, 0});
        Commit(txn, change);
        newId = id;
        return true;
    });
}

bool CMailStore::RenameFolder(FolderID id, const std::string& name)
{
    return Guard([&] {
        if (!m_folders.count(id))
            return false;
        Change change;
        CSqlTxn txn(m_db);
        m_db.Prepare("UPDATE folders SET name = ? WHERE id = ?").Bind(1, name).Bind(2, static_cast<std::int64_t>(id)).Run();
        change.foldersChanged = true;
        change.events.push_back({Change::FolderRenamed, id, INVALID_MESSAGE_ID, 0});
        Commit(txn, change);
        return true;
    });
}

bool CMailStore::MoveFolder(FolderID id, FolderID target)
{
    return Guard([&] {
        if (!m_folders.count(id) || !m_folders.count(target) || IsInside(target, id))
            return false;
        Change change;
        CSqlTxn txn(m_db);
        m_db.Prepare("UPDATE folders SET parent = ? WHERE id = ?")
            .Bind(1, static_cast<std::int64_t>(target))
            .Bind(2, static_cast<std::int64_t>(id))
            .Run();
        change.foldersChanged = true;
        change.events.push_back({Change::FolderDeleted, id, INVALID_MESSAGE_ID, 0});
        // The tree re-inserts the moved folder and, parents first, everything below it.
        std::vector<FolderID> stack{id};
        while (!stack.empty()) {
            const FolderID f = stack.back();
            stack.pop_back();
            change.events.push_back({Change::FolderAdded, f, INVALID_MESSAGE_ID, 0});
            std::vector<FolderID> kids;
            for (const auto& [cid, info] : m_folders)
                if (info->parentId == f && cid != id)
                    kids.push_back(cid);
            stack.insert(stack.end(), kids.rbegin(), kids.rend());
        }
        Commit(txn, change);
        // Added items are shown plain; tell the listeners which of them hold unread mail.
        for (const auto& e : change.events) {
            std::uint32_t total = 0, unread = 0;
            if (e.kind == Change::FolderAdded && CountsLocked(e.folder, total, unread) && unread > 0)
                m_folderListeners.Post(0, WM_ME_UNREAD_COUNT_CHANGED, unread, static_cast<std::intptr_t>(e.folder));
        }
        return true;
    });
}

void CMailStore::DestroyFolderTree(Change& change, FolderID id, bool keepMessages, FolderID trash)
{
    std::vector<FolderID> kids;
    for (const auto& [cid, info] : m_folders)
        if (info->parentId == id)
            kids.push_back(cid);
    for (FolderID k : kids)
        DestroyFolderTree(change, k, keepMessages, trash);
    for (MessageID m : MessageIds(id)) {
        if (keepMessages)
            MoveOne(change, id, m, trash);
        else
            DestroyOne(change, id, m);
    }
    m_db.Prepare("DELETE FROM folders WHERE id = ?").Bind(1, static_cast<std::int64_t>(id)).Run();
    change.unreadBefore.erase(id);
    change.delta.erase(id);
    m_counts.erase(id);
}

bool CMailStore::DeleteFolder(FolderID id)
{
    return Guard([&] {
        auto it = m_folders.find(id);
        if (it == m_folders.end() || it->second->kind != FK_ORDINARY)
            return false;
        const FolderID trash = m_special[FK_TRASH];
        const bool permanent = trash == INVALID_FOLDER_ID || IsInside(id, trash);
        Change change;
        CSqlTxn txn(m_db);
        DestroyFolderTree(change, id, !permanent, trash);
        change.foldersChanged = true;
        change.events.push_back({Change::FolderDeleted, id, INVALID_MESSAGE_ID, 0});
        Commit(txn, change);
        return true;
    });
}

bool CMailStore::EmptyTrash()
{
    return Guard([&] {
        const FolderID trash = m_special[FK_TRASH];
        if (trash == INVALID_FOLDER_ID)
            return false;
        Change change;
        CSqlTxn txn(m_db);
        std::vector<FolderID> kids;
        for (const auto& [cid, info] : m_folders)
            if (info->parentId == trash)
                kids.push_back(cid);
        for (FolderID k : kids) {
            DestroyFolderTree(change, k, false, trash);
            change.foldersChanged = true;
            change.events.push_back({Change::FolderDeleted, k, INVALID_MESSAGE_ID, 0});
        }
        for (MessageID m : MessageIds(trash))
            DestroyOne(change, trash, m);
        Commit(txn, change);
        return true;
    });
}

// ---------------------------------------------------------------------------------------------
// Change bookkeeping

void CMailStore::Touch(Change& change, FolderID folder)
{
    if (change.unreadBefore.count(folder))
        return;
    std::uint32_t total = 0, unread = 0;
    CountsLocked(folder, total, unread);  // fills the cache, which the deltas then follow
    change.unreadBefore[folder] = unread;
}

void CMailStore::Commit(CSqlTxn& txn, Change& change)
{
    txn.Commit();
    ++m_generation;
    // Counts follow by their deltas: recounting a large folder after each change would make
    // every import step cost as much as the whole folder.
    for (const auto& [folder, d] : change.delta) {
        auto it = m_counts.find(folder);
        if (it == m_counts.end())
            continue;
        it->second.total = static_cast<std::uint32_t>(std::max<std::int64_t>(0, it->second.total + d.first));
        it->second.unread = static_cast<std::uint32_t>(std::max<std::int64_t>(0, it->second.unread + d.second));
    }
    if (change.foldersChanged)
        LoadFolders();
    if (change.sourcesDropped) {
        try {
            SweepPacks(false);
        } catch (const std::exception&) {
            // Committed all the same; an unused pack is removed by a later sweep.
        }
    }
    Publish(change, true);
}

void CMailStore::FollowKnown(int kind, FolderID folder, MessageID message, std::uint32_t value)
{
    ++m_knownEdits;
    switch (kind) {
    case Change::MessageAdded: {
        CSqlStmt st = m_db.Prepare("SELECT folder, state, unread FROM messages WHERE id = ?");
        st.Bind(1, static_cast<std::int64_t>(message));
        if (st.Step())
            m_known[message] = {static_cast<FolderID>(st.Int(0)), static_cast<std::uint32_t>(st.Int(1)), st.Int(2) != 0};
        break;
    }
    case Change::MessageRemoved: {
        auto it = m_known.find(message);
        if (it != m_known.end() && it->second.folder == folder)
            m_known.erase(it);
        break;
    }
    case Change::StateChanged:
        if (auto it = m_known.find(message); it != m_known.end())
            it->second.state = value;
        break;
    case Change::UnreadChanged:
        if (auto it = m_known.find(message); it != m_known.end())
            it->second.unread = value != 0;
        break;
    default:
        break;
    }
}

void CMailStore::Publish(Change& change, bool follow)
{
    for (const Change::Event& e : change.events) {
        if (follow)
            FollowKnown(e.kind, e.folder, e.message, e.value);
        switch (e.kind) {
        case Change::FolderAdded:
        case Change::FolderRenamed: {
            auto it = m_folders.find(e.folder);
            if (it == m_folders.end())
                break;
            std::shared_ptr<const TFolderInfo> info = it->second;
            const std::uint32_t msg = e.kind == Change::FolderAdded ? WM_ME_FOLDER_ADDED : WM_ME_FOLDER_RENAMED;
            m_folderListeners.PostEach(0, msg, 0, [info] {
                CNotificationQueue::Payload p;
                p.lParam = reinterpret_cast<std::intptr_t>(info.get());
                p.keepAlive = info;
                return p;
            });
            break;
        }
        case Change::FolderDeleted:
            m_folderListeners.Post(0, WM_ME_FOLDER_DELETED, 0, static_cast<std::intptr_t>(e.folder));
            break;
        case Change::MessageAdded:
            m_messageListeners.PostChange(e.folder, WM_ME_MESSAGE_ADDED, 0, e.folder, e.message);
            break;
        case Change::MessageRemoved:
            m_messageListeners.PostChange(e.folder, WM_ME_MESSAGE_REMOVED, 0, e.folder, e.message);
            break;
        case Change::StateChanged:
            m_messageListeners.PostChange(e.folder, WM_ME_MESSAGE_STATE_CHANGED, e.value, e.folder, e.message);
            break;
        case Change::UnreadChanged:
            m_messageListeners.PostChange(e.folder, WM_ME_MESSAGE_UNREAD_CHANGED, e.value, e.folder, e.message);
            break;
        }
    }
    for (const auto& [folder, before] : change.unreadBefore) {
        std::uint32_t total = 0, unread = 0;
        if (CountsLocked(folder, total, unread) && unread != before)
            m_folderListeners.Post(0, WM_ME_UNREAD_COUNT_CHANGED, unread, static_cast<std::intptr_t>(folder));
    }
}

// ---------------------------------------------------------------------------------------------
// Messages

bool CMailStore::GetInfo(FolderID folder, MessageID message, CMessageInfo& info) const
{
    return const_cast<CMailStore*>(this)->Guard([&] {
        static const std::string sql = InfoQuery("WHERE id = ? AND folder = ?");
        CSqlStmt st = m_db.Prepare(sql.c_str());
        st.Bind(1, static_cast<std::int64_t>(message)).Bind(2, static_cast<std::int64_t>(folder));
        if (!st.Step())
            return false;
        FillInfo(st, info);
        return true;
    });
}

bool CMailStore::LoadFolder(FolderID folder, std::vector<CMessageInfo>& out) const
{
    return const_cast<CMailStore*>(this)->Guard([&] {
        if (!m_folders.count(folder))
            return false;
        static const std::string sql = InfoQuery("WHERE folder = ? ORDER BY id");
        CSqlStmt st = m_db.Prepare(sql.c_str());
        st.Bind(1, static_cast<std::int64_t>(folder));
        while (st.Step()) {
            out.emplace_back();
            FillInfo(st, out.back());
        }
        return true;
    });
}

std::vector<MessageID> CMailStore::MessageIds(FolderID folder) const
{
    std::vector<MessageID> out;
    const_cast<CMailStore*>(this)->Guard([&] {
        CSqlStmt st = m_db.Prepare("SELECT id FROM messages WHERE folder = ? ORDER BY id");
        st.Bind(1, static_cast<std::int64_t>(folder));
        while (st.Step())
            out.push_back(static_cast<MessageID>(st.Int(0)));
        return true;
    });
    return out;
}

std::optional<std::uint32_t> CMailStore::State(FolderID folder, MessageID message) const
{
    std::optional<std::uint32_t> state;
    const_cast<CMailStore*>(this)->Guard([&] {
        CSqlStmt st = m_db.Prepare("SELECT state FROM messages WHERE id = ? AND folder = ?");
        st.Bind(1, static_cast<std::int64_t>(message)).Bind(2, static_cast<std::int64_t>(folder));
        if (st.Step())
            state = static_cast<std::uint32_t>(st.Int(0));
        return true;
    });
    return state;
}

bool CMailStore::Raw(FolderID folder, MessageID message, std::string& raw) const
{
    return const_cast<CMailStore*>(this)->Guard([&] {
        static const std::string sql =
            std::string("SELECT ") + kSourceColumns + " FROM sources s JOIN messages m ON m.id = s.id "
            "WHERE m.id = ? AND m.folder = ?";
        CSqlStmt st = m_db.Prepare(sql.c_str());
        st.Bind(1, static_cast<std::int64_t>(message)).Bind(2, static_cast<std::int64_t>(folder));
        if (!st.Step())
            return false;
        raw = SourceAt(st, 0);
        return true;
    });
}

void CMailStore::InsertRow(Change& change, FolderID folder, const TStoredFields& f, const std::string& raw,
                           MessageID& newId, const TPackRef* packed, const std::uint32_t* crc)
{
    Touch(change, folder);
    CSqlStmt st = m_db.Prepare(
        "INSERT INTO messages(folder, state, unread, has_att, body_type, received, header_date, sent, size, "
        "has_sender, sender_name, sender_addr, to_list, cc_list, bcc_list, subject, message_id) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    st.Bind(1, static_cast<std::int64_t>(folder))
        .Bind(2, static_cast<std::int64_t>(f.state))
        .Bind(3, f.unread ? 1 : 0)
        .Bind(4, f.hasAttachments ? 1 : 0)
        .Bind(5, static_cast<std::int64_t>(f.bodyType))
        .Bind(6, f.received)
        .Bind(7, f.headerDate)
        .Bind(8, f.sent)
        .Bind(9, static_cast<std::int64_t>(packed ? packed->slice.length : raw.size()))
        .Bind(10, f.hasSender ? 1 : 0)
        .Bind(11, f.hasSender ? f.sender.name : std::string())
        .Bind(12, f.hasSender ? f.sender.address : std::string())
        .BindBlob(13, EncodeList(f.to))
        .BindBlob(14, EncodeList(f.cc))
        .BindBlob(15, EncodeList(f.bcc))
        .Bind(16, f.subject)
        .Bind(17, f.messageIdHeader)
        .Run();
    const std::int64_t id = m_db.LastInsertId();
    if (id <= 0 || id >= static_cast<std::int64_t>(INVALID_MESSAGE_ID))
        throw CSqlError(SQLITE_FULL, "message ids exhausted");
    if (packed)
        m_db.Prepare("INSERT INTO sources(id, raw, pack, pack_offset, pack_length, crc) VALUES (?, X'', ?, ?, ?, ?)")
            .Bind(1, id)
            .Bind(2, packed->pack)
            .Bind(3, static_cast<std::int64_t>(packed->slice.offset))
            .Bind(4, static_cast<std::int64_t>(packed->slice.length))
            .Bind(5, static_cast<std::int64_t>(packed->crc))
            .Run();
    else
        m_db.Prepare("INSERT INTO sources(id, raw, crc) VALUES (?, ?, ?)")
            .Bind(1, id)
            .BindBlob(2, raw)
            .Bind(3, static_cast<std::int64_t>(crc ? *crc : CSourceChecksum::Of(raw)))
            .Run();
    newId = static_cast<MessageID>(id);
    change.delta[folder].first += 1;
    change.delta[folder].second += f.unread ? 1 : 0;
    change.events.push_back({Change::MessageAdded, folder, newId, 0});
}

bool CMailStore::Insert(FolderID folder, const TStoredFields& fields, const std::string& raw, MessageID& newId,
                        const std::pair<std::string, std::string>* uidl, bool durable)
{
    newId = INVALID_MESSAGE_ID;
    return Guard([&] {
        if (!m_folders.count(folder))
            return false;
        if (durable)
            m_db.Exec("PRAGMA synchronous = FULL");
        struct Restore
        {
            CSqlDb& db;
            bool on;
            ~Restore()
            {
                if (on) {
                    try {
                        db.Exec("PRAGMA synchronous = NORMAL");
                    } catch (const CSqlError&) {
                    }
                }
            }
        } restore{m_db, durable};
        Change change;
        CSqlTxn txn(m_db);
        MessageID id = INVALID_MESSAGE_ID;
        InsertRow(change, folder, fields, raw, id);
        if (uidl)
            m_db.Prepare("INSERT OR IGNORE INTO uidls(account, uidl) VALUES (?, ?)")
                .Bind(1, uidl->first)
                .Bind(2, uidl->second)
                .Run();
        Commit(txn, change);
        newId = id;
        return true;
    });
}

void CMailStore::DestroyOne(Change& change, FolderID folder, MessageID id)
{
    Touch(change, folder);
    std::int64_t unread = 0;
    {
        CSqlStmt st = m_db.Prepare("SELECT unread FROM messages WHERE id = ? AND folder = ?");
        st.Bind(1, static_cast<std::int64_t>(id)).Bind(2, static_cast<std::int64_t>(folder));
        if (!st.Step())
            throw CSqlError(SQLITE_NOTFOUND, "no such message");
        unread = st.Int(0) != 0 ? 1 : 0;
    }
    // The index keeps the words of a destroyed message: a contentless index cannot drop them
    // without the text, and ids are never given again, so they can never match a row.
    change.sourcesDropped = true;
    m_db.Prepare("DELETE FROM messages WHERE id = ? AND folder = ?")
        .Bind(1, static_cast<std::int64_t>(id))
        .Bind(2, static_cast<std::int64_t>(folder))
        .Run();
    if (m_db.Changes() != 1)
        throw CSqlError(SQLITE_NOTFOUND, "no such message");
    change.delta[folder].first -= 1;
    change.delta[folder].second -= unread;
    change.events.push_back({Change::MessageRemoved, folder, id, 0});
}

void CMailStore::MoveOne(Change& change, FolderID from, MessageID id, FolderID to)
{
    Touch(change, from);
    Touch(change, to);
    CSqlStmt st = m_db.Prepare("SELECT state, unread FROM messages WHERE id = ? AND folder = ?");
    st.Bind(1, static_cast<std::int64_t>(id)).Bind(2, static_cast<std::int64_t>(from));
    if (!st.Step())
        throw CSqlError(SQLITE_NOTFOUND, "no such message");
    std::uint32_t state = static_cast<std::uint32_t>(st.Int(0));
    const std::int64_t unread = st.Int(1) != 0 ? 1 : 0;
    if (state == MS_LOCKED)
        throw CSqlError(SQLITE_LOCKED, "message is being sent");
    const FolderID outbox = m_special[FK_OUTBOX];
    if (to == outbox && state == MS_DRAFT)
        state = MS_WAITING;
    else if (to != outbox && state == MS_WAITING)
        state = MS_DRAFT;
    m_db.Prepare("UPDATE messages SET folder = ?, state = ? WHERE id = ?")
        .Bind(1, static_cast<std::int64_t>(to))
        .Bind(2, static_cast<std::int64_t>(state))
        .Bind(3, static_cast<std::int64_t>(id))
        .Run();
    change.delta[from].first -= 1;
    change.delta[from].second -= unread;
    change.delta[to].first += 1;
    change.delta[to].second += unread;
    change.events.push_back({Change::MessageRemoved, from, id, 0});
    change.events.push_back({Change::MessageAdded, to, id, 0});
}

bool CMailStore::Replace(FolderID folder, MessageID old, const TStoredFields& fields, const std::string& raw,
                         MessageID& newId)
{
    newId = INVALID_MESSAGE_ID;
    return Guard([&] {
        auto state = State(folder, old);
        if (!state || *state == MS_LOCKED)
            return false;
        Change change;
        CSqlTxn txn(m_db);
        DestroyOne(change, folder, old);
        MessageID id = INVALID_MESSAGE_ID;
        InsertRow(change, folder, fields, raw, id);
        Commit(txn, change);
        newId = id;
        return true;
    });
}

bool CMailStore::Move(FolderID folder, const std::vector<MessageID>& ids, FolderID target)
{
    return Guard([&] {
        if (!m_folders.count(folder) || !m_folders.count(target) || folder == target)
            return false;
        Change change;
        CSqlTxn txn(m_db);
        for (MessageID id : ids)
            MoveOne(change, folder, id, target);
        Commit(txn, change);
        return true;
    });
}

bool CMailStore::Copy(FolderID folder, const std::vector<MessageID>& ids, FolderID target,
                      std::vector<MessageID>* newIds)
{
    return Guard([&] {
        if (!m_folders.count(folder) || !m_folders.count(target))
            return false;
        Change change;
        Touch(change, target);
        std::vector<MessageID> made;
        CSqlTxn txn(m_db);
        const FolderID outbox = m_special[FK_OUTBOX];
        for (MessageID id : ids) {
            // The copy's state follows the target like a move's.
            m_db.Prepare(
                    "INSERT INTO messages(folder, state, unread, has_att, body_type, received, header_date, sent, "
                    "size, has_sender, sender_name, sender_addr, to_list, cc_list, bcc_list, subject, message_id, "
                    "send_error) "
                    "SELECT ?1, CASE WHEN state = 3 THEN 2 WHEN ?1 = ?3 AND state = 1 THEN 2 "
                    "WHEN ?1 <> ?3 AND state = 2 THEN 1 ELSE state END, unread, has_att, body_type, received, "
                    "header_date, sent, size, has_sender, sender_name, sender_addr, to_list, cc_list, bcc_list, "
                    "subject, message_id, '' FROM messages WHERE id = ?2 AND folder = ?4")
                .Bind(1, static_cast<std::int64_t>(target))
                .Bind(2, static_cast<std::int64_t>(id))
                .Bind(3, static_cast<std::int64_t>(outbox))
                .Bind(4, static_cast<std::int64_t>(folder))
                .Run();
            if (m_db.Changes() != 1)
                throw CSqlError(SQLITE_NOTFOUND, "no such message");
            const std::int64_t nid = m_db.LastInsertId();
            {
                CSqlStmt u = m_db.Prepare("SELECT unread FROM messages WHERE id = ?");
                u.Bind(1, nid);
                change.delta[target].first += 1;
                change.delta[target].second += u.Step() && u.Int(0) != 0 ? 1 : 0;
            }
            m_db.Prepare("INSERT INTO sources(id, raw, pack, pack_offset, pack_length, crc) "
                         "SELECT ?, raw, pack, pack_offset, pack_length, crc FROM sources WHERE id = ?")
                .Bind(1, nid)
                .Bind(2, static_cast<std::int64_t>(id))
                .Run();
            made.push_back(static_cast<MessageID>(nid));
            change.events.push_back({Change::MessageAdded, target, static_cast<MessageID>(nid), 0});
        }
        Commit(txn, change);
        if (newIds)
            *newIds = std::move(made);
        return true;
    });
}

bool CMailStore::Destroy(FolderID folder, const std::vector<MessageID>& ids)
{
    return Guard([&] {
        if (!m_folders.count(folder))
            return false;
        Change change;
        CSqlTxn txn(m_db);
        for (MessageID id : ids) {
            auto state = State(folder, id);
            if (!state || *state == MS_LOCKED)
                return false;
            DestroyOne(change, folder, id);
        }
        Commit(txn, change);
        return true;
    });
}

bool CMailStore::SetUnread(FolderID folder, const std::vector<MessageID>& ids, bool unread)
{
    return Guard([&] {
        if (!m_folders.count(folder))
            return false;
        Change change;
        Touch(change, folder);
        CSqlTxn txn(m_db);
        for (MessageID id : ids) {
            CSqlStmt st = m_db.Prepare("SELECT unread FROM messages WHERE id = ? AND folder = ?");
            st.Bind(1, static_cast<std::int64_t>(id)).Bind(2, static_cast<std::int64_t>(folder));
            if (!st.Step())
                return false;
            if ((st.Int(0) != 0) == unread)
                continue;
            m_db.Prepare("UPDATE messages SET unread = ? WHERE id = ?")
                .Bind(1, unread ? 1 : 0)
                .Bind(2, static_cast<std::int64_t>(id))
                .Run();
            change.delta[folder].second += unread ? 1 : -1;
            change.events.push_back({Change::UnreadChanged, folder, id, unread ? 1u : 0u});
        }
        Commit(txn, change);
        return true;
    });
}

bool CMailStore::SetState(FolderID folder, MessageID message, std::uint32_t state)
{
    return Guard([&] {
        auto old = State(folder, message);
        if (!old || state > MS_LOCKED)
            return false;
        if (*old == state)
            return true;
        Change change;
        CSqlTxn txn(m_db);
        m_db.Prepare("UPDATE messages SET state = ? WHERE id = ?")
            .Bind(1, static_cast<std::int64_t>(state))
            .Bind(2, static_cast<std::int64_t>(message))
            .Run();
        change.events.push_back({Change::StateChanged, folder, message, state});
        Commit(txn, change);
        return true;
    });
}

std::vector<MessageID> CMailStore::ReadMessagesBefore(FolderID folder, MailDate cutoff) const
{
    std::vector<MessageID> out;
    const_cast<CMailStore*>(this)->Guard([&] {
        // The received date counts; a message without a real one goes by its header date.
        CSqlStmt st = m_db.Prepare(
            "SELECT id FROM messages WHERE folder = ?1 AND unread = 0 AND state = 0 AND "
            "CASE WHEN received > ?3 THEN received WHEN header_date > ?3 THEN header_date ELSE NULL END < ?2 "
            "ORDER BY id");
        st.Bind(1, static_cast<std::int64_t>(folder)).Bind(2, cutoff).Bind(3, INVALID_MAIL_DATE);
        while (st.Step())
            out.push_back(static_cast<MessageID>(st.Int(0)));
        return true;
    });
    return out;
}

// ---------------------------------------------------------------------------------------------
// ICommStore

std::unordered_map<std::string, std::uint64_t> CMailStore::KnownUidls(const std::string& account)
{
    std::unordered_map<std::string, std::uint64_t> out;
    Guard([&] {
        CSqlStmt st = m_db.Prepare("SELECT uidl, size FROM uidls WHERE account = ?");
        st.Bind(1, account);
        while (st.Step())
            out.emplace(st.Text(0), st.IsNull(1) || st.Int(1) < 0 ? kUnknownSize : static_cast<std::uint64_t>(st.Int(1)));
        return true;
    });
    return out;
}

namespace
{
// A receive run's pack: the sources it streams, where each one lies and its checksum, taken as
// the bytes go by. Its file goes with it unless a committed row names it.
class CReceivePack final : public ICommStore::IReceivePack
{
public:
    CReceivePack(CMailStore& store, const CSourcePacks& packs, std::int64_t id)
        : m_store(store), m_writer(packs, id)
    {
    }
    ~CReceivePack() override
    {
        if (!m_keep)
            m_store.DropNewPack(m_writer.Id());
    }
    void Keep() { m_keep = true; }
    void Begin() override
    {
        m_start = m_writer.Size();
        m_crc = CSourceChecksum();
    }
    bool Append(std::string_view bytes) override
    {
        m_crc.Add(bytes);
        return m_writer.Append(bytes);
    }
    bool End() override
    {
        if (!m_writer.Ok())
            return false;
        m_slices.push_back({m_start, m_writer.Size() - m_start});
        m_crcs.push_back(m_crc.Value());
        m_bytes += m_slices.back().length;
        return true;
    }
    bool Drop() override { return m_writer.Cut(m_start); }
    std::size_t Count() const override { return m_slices.size(); }
    std::uint64_t Bytes() const override { return m_bytes; }
    const std::string& Error() const override { return m_writer.Error(); }

    CSourcePacks::CWriter& Writer() { return m_writer; }
    const std::vector<CSourcePacks::TSlice>& Slices() const { return m_slices; }
    const std::vector<std::uint32_t>& Checksums() const { return m_crcs; }
    // Of the whole file: what was dropped was cut off again, so the file is the sources back to back.
    std::uint32_t FileChecksum() const
    {
        std::uint32_t crc = 0;
        for (std::size_t i = 0; i < m_slices.size(); ++i)
            crc = CSourceChecksum::Combine(crc, m_crcs[i], m_slices[i].length);
        return crc;
    }

private:
    CMailStore& m_store;
    CSourcePacks::CWriter m_writer;
    bool m_keep = false;
    std::uint64_t m_start = 0;
    std::uint64_t m_bytes = 0;
    CSourceChecksum m_crc;
    std::vector<CSourcePacks::TSlice> m_slices;
    std::vector<std::uint32_t> m_crcs;
};
}  // namespace

std::unique_ptr<ICommStore::IReceivePack> CMailStore::NewReceivePack(std::string& error)
{
    std::int64_t id = 0;
    if (!NewPack(id, error))
        return nullptr;
    auto pack = std::make_unique<CReceivePack>(*this, m_packs, id);
    if (!pack->Writer().Ok()) {
        error = pack->Error();
        return nullptr;
    }
    return pack;
}

bool CMailStore::AddReceived(const std::string& account, const std::string& uidl, const std::string& raw,
                             FolderID& folder, MessageID& message)
{
    folder = Special(FK_INBOX);
    message = INVALID_MESSAGE_ID;
    if (folder == INVALID_FOLDER_ID)
        return false;
    if (!uidl.empty()) {
        bool known = false;
        Guard([&] {
            CSqlStmt st = m_db.Prepare("SELECT 1 FROM uidls WHERE account = ? AND uidl = ?");
            st.Bind(1, account).Bind(2, uidl);
            known = st.Step();
            return true;
        });
        // Already stored by an earlier run: nothing to add, and the server copy may go.
        if (known)
            return true;
    }
    TStoredFields fields = FieldsFromRaw(raw);
    fields.state = MS_ORDINARY;
    fields.unread = true;
    fields.received = Now();
    const std::pair<std::string, std::string> u{account, uidl};
    return Insert(folder, fields, raw, message, uidl.empty() ? nullptr : &u, true);
}

bool CMailStore::AddReceivedBatch(const std::string& account, std::unique_ptr<IReceivePack> received,
                                  const std::vector<ReceivedItem>& items, FolderID& folder, std::vector<MessageID>& ids)
{
    folder = Special(FK_INBOX);
    ids.assign(items.size(), INVALID_MESSAGE_ID);
    auto* pack = dynamic_cast<CReceivePack*>(received.get());
    if (!pack || IsReadOnly())
        return false;
    const std::int64_t packId = pack->Writer().Id();
    if (folder == INVALID_FOLDER_ID || pack->Count() != items.size() || !pack->Writer().Flush())
        return false;
    const std::vector<CSourcePacks::TSlice>& slices = pack->Slices();

    // A large batch keeps its sources in the pack, flushed to the disk on a thread of its own
    // while the batch is parsed and its rows are inserted; the commit waits for it, so no
    // committed row can name a pack that is not on the disk. A small one goes into the database
    // itself (no file per trickle of mail), read back from the pack while it is still cached.
    const bool keepPack = pack->Bytes() >= kPackMinBytes;
    bool synced = false;
    std::thread syncer;
    if (keepPack)
        syncer = std::thread([&] { synced = pack->Writer().Sync(); });
    struct Join
    {
        std::thread& t;
        ~Join()
        {
            if (t.joinable())
                t.join();
        }
    } join{syncer};

    // What is parsed of each message: all of a batch of ordinary mail, read in one go; of a
    // message beyond kParseBytes only its start.
    constexpr std::uint64_t kReadWhole = 16u << 20;
    std::string whole;
    std::vector<std::string> heads;
    std::vector<std::string_view> views(items.size());
    if (pack->Bytes() <= kReadWhole || !keepPack) {
        const std::uint64_t end = slices.empty() ? 0 : slices.back().offset + slices.back().length;
        if (!m_packs.Read(packId, 0, end, whole))
            return false;
        for (std::size_t i = 0; i < items.size(); ++i)
            views[i] = std::string_view(whole).substr(slices[i].offset, slices[i].length);
    } else {
        heads.resize(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!m_packs.Read(packId, slices[i].offset, std::min<std::uint64_t>(slices[i].length, kParseBytes), heads[i]))
                return false;
            views[i] = heads[i];
        }
    }

    // Parsed before the lock is taken, so other threads' reads and writes go on meanwhile, and on
    // a few threads, so the parse costs the receive run little beside the disk's write.
    std::vector<TStoredFields> fields(items.size());
    std::vector<std::uint32_t> crcs(items.size());
    const MailDate now = Now();
    const auto parse = [&](std::size_t from, std::size_t step) {
        for (std::size_t i = from; i < items.size(); i += step) {
            fields[i] = FieldsFromRaw(views[i].substr(0, kParseBytes));
            fields[i].state = MS_ORDINARY;
            fields[i].unread = true;
            fields[i].received = now;
        }
    };
    const std::size_t helpers = items.size() >= 8 ? 7 : 0;
    std::vector<std::thread> pool;
    for (std::size_t h = 1; h <= helpers; ++h)
        pool.emplace_back(parse, h, helpers + 1);
    parse(0, helpers + 1);
    for (std::thread& t : pool)
        t.join();
    std::vector<MessageID> added(items.size(), INVALID_MESSAGE_ID);
    const bool ok = Guard([&] {
        if (!m_folders.count(folder))
            return false;
        // Batches come one after another; copying the log back in each commit would double its
        // time.
        if (!m_checkpointer.Running())
            m_checkpointer.Install(m_db.Handle(), m_path);
        // FULL: the commit is on the disk when this returns, which is what allows the DELEs.
        m_db.Exec("PRAGMA synchronous = FULL");
        struct Restore
        {
            CSqlDb& db;
            ~Restore()
            {
                try {
                    db.Exec("PRAGMA synchronous = NORMAL");
                } catch (const CSqlError&) {
                }
            }
        } restore{m_db};
        Change change;
        CSqlTxn txn(m_db);
        if (keepPack) {
            m_db.Prepare("INSERT INTO packs(id, live, crc) VALUES (?, 0, ?)")
                .Bind(1, packId)
                .Bind(2, static_cast<std::int64_t>(pack->FileChecksum()))
                .Run();
            change.sourcesDropped = true;  // a batch of only known messages leaves the pack unused
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            const ReceivedItem& item = items[i];
            if (!item.uidl.empty() && !item.uidlRepeated) {
                CSqlStmt st = m_db.Prepare("SELECT size FROM uidls WHERE account = ? AND uidl = ?");
                st.Bind(1, account).Bind(2, item.uidl);
                // Stored before from this very message (same UIDL, same size): durable, and safe
                // to delete on the server.
                if (st.Step() && !st.IsNull(0) && st.Int(0) == static_cast<std::int64_t>(item.listedSize))
                    continue;
            }
            if (!item.uidl.empty())
                m_db.Prepare("INSERT INTO uidls(account, uidl, size) VALUES (?, ?, ?) "
                             "ON CONFLICT(account, uidl) DO UPDATE SET size = excluded.size")
                    .Bind(1, account)
                    .Bind(2, item.uidl)
                    .Bind(3, static_cast<std::int64_t>(item.listedSize))
                    .Run();
            const TPackRef ref{packId, slices[i], pack->Checksums()[i]};
            InsertRow(change, folder, fields[i], keepPack ? std::string() : std::string(views[i]), added[i],
                      keepPack ? &ref : nullptr, &pack->Checksums()[i]);
        }
        if (syncer.joinable()) {
            syncer.join();
            if (!synced)
                throw CSqlError(SQLITE_IOERR, "the batch's pack could not be written");
        }
        Commit(txn, change);
        return true;
    });
    if (syncer.joinable())
        syncer.join();  // the rollback came before the flush ended: the file is complete now
    if (ok) {
        ids = std::move(added);
        if (keepPack)
            pack->Keep();
    }
    return ok;
}

bool CMailStore::ReadSource(const CSqlStmt& st, int col, std::string& out) const
{
    if (st.IsNull(col + 1)) {
        out = st.Text(col);
    } else {
        const std::int64_t offset = st.Int(col + 2), length = st.Int(col + 3);
        if (offset < 0 || length < 0 ||
            !m_packs.Read(st.Int(col + 1), static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(length), out))
            return false;
    }
    // NULL: a row whose source could not be read when checksums came in; nothing to hold it to.
    return st.IsNull(col + 4) || CSourceChecksum::Of(out) == static_cast<std::uint32_t>(st.Int(col + 4));
}

std::string CMailStore::SourceAt(const CSqlStmt& st, int col) const
{
    std::string out;
    if (!ReadSource(st, col, out))
        throw CSqlError(SQLITE_CORRUPT, "a message source is damaged or missing from its pack");
    return out;
}

std::string CMailStore::SourceForIndex(const CSqlStmt& st, int col) const
{
    // A damaged source is indexed as empty: searched for, it is never found, and the indexer
    // does not come back to it forever.
    std::string out;
    if (!ReadSource(st, col, out))
        out.clear();
    return out;
}

void CMailStore::SweepPacks(bool orphans)
{
    if (m_packs.Folder().empty())
        return;
    try {
        std::vector<std::int64_t> dead;
        {
            CSqlStmt st = m_db.Prepare("SELECT id FROM packs WHERE live <= 0");
            while (st.Step())
                dead.push_back(st.Int(0));
        }
        if (!dead.empty()) {
            // The rows go first: a crash before the unlink leaves an orphan file, never a row
            // naming a file that is gone. The foreign key refuses a row still in use.
            CSqlTxn txn(m_db);
            for (std::int64_t id : dead)
                m_db.Prepare("DELETE FROM packs WHERE id = ? AND live <= 0").Bind(1, id).Run();
            txn.Commit();
            for (std::int64_t id : dead)
                ForgetPack(id);
        }
        if (!orphans)
            return;
        // Only a receive run writes packs, and it holds this lock from before it writes one
        // until after the commit naming it: with the lock free, an unnamed pack is an orphan.
        const CProfileLock receiving(m_dataDir + "/" + CProfileLock::kReceiveFile);
        if (!receiving.Ok())
            return;
        std::set<std::int64_t> named;
        {
            CSqlStmt st = m_db.Prepare("SELECT id FROM packs");
            while (st.Step())
                named.insert(st.Int(0));
        }
        // Only a pack this database made and no row names is an orphan; any other pack is kept
        // (UnknownPacks reports it).
        std::vector<std::int64_t> own;
        {
            CSqlStmt st = m_db.Prepare("SELECT id FROM own_packs");
            while (st.Step())
                own.push_back(st.Int(0));
        }
        for (std::int64_t id : own)
            if (!named.count(id))
                ForgetPack(id);
    } catch (const std::exception&) {
        // Left for the next sweep; nothing in use is touched.
    }
}

void CMailStore::ForgetPack(std::int64_t id)
{
    // The file goes before the record that it is ours: a crash between the two leaves a record
    // of a file that is gone (dropped at the next sweep), never a file of ours we no longer know.
    if (m_packs.Remove(id))
        m_db.Prepare("DELETE FROM own_packs WHERE id = ?").Bind(1, id).Run();
}

bool CMailStore::NewPack(std::int64_t& id, std::string& error)
{
    if (IsReadOnly()) {
        error = "the store is open for reading only (no space left on the disk)";
        return false;
    }
    std::int64_t minId = 1;
    if (!Guard([&] {
            CSqlStmt st = m_db.Prepare(
                "SELECT max(coalesce((SELECT max(id) FROM packs), 0), coalesce((SELECT max(id) FROM own_packs), 0)) + 1");
            if (st.Step())
                minId = st.Int(0);
            return !m_packs.Folder().empty();
        })) {
        error = "the store is not open";
        return false;
    }
    if (!m_packs.Create(minId, id, error))
        return false;
    // Recorded before a byte of mail goes in: from here on a crash leaves an orphan the next open
    // may sweep, because this database made it.
    const bool recorded = Guard([&] {
        CSqlTxn txn(m_db);
        m_db.Prepare("INSERT OR IGNORE INTO own_packs(id) VALUES (?)").Bind(1, id).Run();
        txn.Commit();
        return true;
    });
    if (!recorded) {
        m_packs.Remove(id);
        error = "the store cannot record a new pack: " + m_db.LastError();
        return false;
    }
    return true;
}

void CMailStore::DropNewPack(std::int64_t id)
{
    Guard([&] {
        ForgetPack(id);
        return true;
    });
}

std::vector<std::int64_t> CMailStore::UnknownPacks() const
{
    std::vector<std::int64_t> out;
    const_cast<CMailStore*>(this)->Guard([&] {
        std::set<std::int64_t> known;
        for (const char* sql : {"SELECT id FROM packs", "SELECT id FROM own_packs"}) {
            CSqlStmt st = m_db.Prepare(sql);
            while (st.Step())
                known.insert(st.Int(0));
        }
        for (std::int64_t id : m_packs.Present())
            if (!known.count(id))
                out.push_back(id);
        return true;
    });
    return out;
}

void CMailStore::UnpackSparse()
{
    std::vector<std::pair<std::int64_t, std::int64_t>> live;  // pack, bytes still used
    {
        CSqlStmt st = m_db.Prepare("SELECT pack, sum(pack_length) FROM sources WHERE pack IS NOT NULL GROUP BY pack");
        while (st.Step())
            live.emplace_back(st.Int(0), st.Int(1));
    }
    for (const auto& [pack, used] : live) {
        const std::int64_t size = m_packs.Size(pack);
        if (size < 0 || used * 2 >= size)
            continue;
        std::vector<std::pair<std::int64_t, std::string>> moved;
        bool sound = true;
        {
            static const std::string sql =
                std::string("SELECT s.id, ") + kSourceColumns + " FROM sources s WHERE s.pack = ?";
            CSqlStmt st = m_db.Prepare(sql.c_str());
            st.Bind(1, pack);
            while (sound && st.Step()) {
                moved.emplace_back(st.Int(0), std::string());
                sound = ReadSource(st, 1, moved.back().second);
            }
        }
        // A damaged source stays where it is, in its pack, rather than moving into the database
        // looking sound; the pack stays with it.
        if (!sound)
            continue;
        CSqlTxn txn(m_db);
        for (const auto& [id, raw] : moved)
            m_db.Prepare("UPDATE sources SET raw = ?, pack = NULL, pack_offset = 0, pack_length = 0 WHERE id = ?")
                .BindBlob(1, raw)
                .Bind(2, id)
                .Run();
        txn.Commit();
    }
    SweepPacks(false);
}

void CMailStore::FileReceived(FolderID folder, MessageID message)
{
    std::function<void(FolderID, MessageID)> handler;
    {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        handler = m_fileReceived;
    }
    if (handler)
        handler(folder, message);
}

void CMailStore::ForgetUidlsNotIn(const std::string& account, const std::unordered_set<std::string>& onServer)
{
    Guard([&] {
        std::vector<std::string> gone;
        {
            CSqlStmt st = m_db.Prepare("SELECT uidl FROM uidls WHERE account = ?");
            st.Bind(1, account);
            while (st.Step())
                if (!onServer.count(st.Text(0)))
                    gone.push_back(st.Text(0));
        }
        CSqlTxn txn(m_db);
        for (const auto& u : gone)
            m_db.Prepare("DELETE FROM uidls WHERE account = ? AND uidl = ?").Bind(1, account).Bind(2, u).Run();
        txn.Commit();
        return true;
    });
}

std::vector<MessageID> CMailStore::OutboxWaiting()
{
    std::vector<MessageID> out;
    Guard([&] {
        CSqlStmt st = m_db.Prepare("SELECT id FROM messages WHERE folder = ? AND state = 2 ORDER BY id");
        st.Bind(1, static_cast<std::int64_t>(m_special[FK_OUTBOX]));
        while (st.Step())
            out.push_back(static_cast<MessageID>(st.Int(0)));
        return true;
    });
    return out;
}

bool CMailStore::LoadOutgoing(MessageID outboxMessage, Outgoing& out)
{
    return Guard([&] {
        static const std::string sql = std::string("SELECT ") + kSourceColumns +
                                       ", m.to_list, m.cc_list, m.bcc_list "
                                       "FROM messages m JOIN sources s ON s.id = m.id WHERE m.id = ? AND m.folder = ?";
        CSqlStmt st = m_db.Prepare(sql.c_str());
        st.Bind(1, static_cast<std::int64_t>(outboxMessage)).Bind(2, static_cast<std::int64_t>(m_special[FK_OUTBOX]));
        if (!st.Step())
            return false;
        out.raw = SourceAt(st, 0);
        out.recipients.clear();
        for (int col = 5; col <= 7; ++col)
            for (const TAddress& a : DecodeListCopy(st.View(col)))
                if (!a.address.empty())
                    out.recipients.push_back(a.address);
        return true;
    });
}

bool CMailStore::SetOutboxState(MessageID outboxMessage, EMessageState state)
{
    if (state != MS_WAITING && state != MS_LOCKED)
        return false;
    return SetState(Special(FK_OUTBOX), outboxMessage, state);
}

bool CMailStore::MoveToSent(MessageID outboxMessage)
{
    return Guard([&] {
        const FolderID outbox = m_special[FK_OUTBOX], sent = m_special[FK_SENT];
        if (!State(outbox, outboxMessage) || sent == INVALID_FOLDER_ID)
            return false;
        Change change;
        Touch(change, outbox);
        Touch(change, sent);
        std::int64_t wasUnread = 0;
        {
            CSqlStmt u = m_db.Prepare("SELECT unread FROM messages WHERE id = ?");
            u.Bind(1, static_cast<std::int64_t>(outboxMessage));
            wasUnread = u.Step() && u.Int(0) != 0 ? 1 : 0;
        }
        change.delta[outbox].first -= 1;
        change.delta[outbox].second -= wasUnread;
        change.delta[sent].first += 1;
        CSqlTxn txn(m_db);
        m_db.Prepare("UPDATE messages SET folder = ?, state = 0, unread = 0, sent = ?, send_error = '' WHERE id = ?")
            .Bind(1, static_cast<std::int64_t>(sent))
            .Bind(2, Now())
            .Bind(3, static_cast<std::int64_t>(outboxMessage))
            .Run();
        change.events.push_back({Change::MessageRemoved, outbox, outboxMessage, 0});
        change.events.push_back({Change::MessageAdded, sent, outboxMessage, 0});
        Commit(txn, change);
        return true;
    });
}

bool CMailStore::RecordSendError(MessageID outboxMessage, const std::string& error)
{
    return Guard([&] {
        const FolderID outbox = m_special[FK_OUTBOX];
        auto state = State(outbox, outboxMessage);
        if (!state)
            return false;
        Change change;
        CSqlTxn txn(m_db);
        m_db.Prepare("UPDATE messages SET send_error = ? WHERE id = ?")
            .Bind(1, error)
            .Bind(2, static_cast<std::int64_t>(outboxMessage))
            .Run();
        // The list re-reads the record on a state notification; the state itself is unchanged.
        change.events.push_back({Change::StateChanged, outbox, outboxMessage, *state});
        Commit(txn, change);
        return true;
    });
}

// ---------------------------------------------------------------------------------------------
// Parsing and search (the MIME side)

TStoredFields CMailStore::FieldsFromRaw(std::string_view raw, std::string* searchText)
{
    mime::TParsedHeaders h;
    if (searchText) {
        mime::TMessageSummary summary = mime::Summarise(raw);
        h = std::move(summary.headers);
        *searchText = SearchText::DistinctWords(SearchText::Fold(summary.searchText));
    } else {
        h = mime::ParseHeaders(raw);
    }
    TStoredFields f;
    f.hasAttachments = h.hasAttachments;
    f.bodyType = h.bodyType;
    f.headerDate = h.date;
    f.sent = h.date;
    f.hasSender = h.hasFrom;
    f.sender = h.from;
    f.to = h.to;
    f.cc = h.cc;
    f.bcc = h.bcc;
    f.subject = h.subject;
    f.messageIdHeader = h.messageId;
    return f;
}
