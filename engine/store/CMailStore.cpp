// The store's life (open, close, compact, verify, the watch for other processes' changes) and how
// a change is committed and told (see CMailStore.h).

#include "config/SuitePaths.h"
#include "engine/comm/CProfileLock.h"
#include "engine/store/DiskFull.h"
#include "engine/store/MailStoreImpl.h"
#include "maileng/Notifications.h"

#include <algorithm>
#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using mailstore::Migrate;
using mailstore::RegisterChecksumFunctions;

namespace {
// Whether the data folder holds what only a store's earlier life leaves: packs, the store's log,
// the lists the engine opens after the store. A missing or empty database beside them is a lost
// one, not a first start, and must not be replaced by an empty store.
bool HoldsProfileData(const std::string& dataDir, const CSourcePacks& packs)
{
    if (!packs.Present().empty())
        return true;
    for (const char* name : {"mailstore.db-wal", "people.db", "blocked.db", "filters.db"}) {
        struct stat sb
        {
        };
        if (::lstat((dataDir + "/" + name).c_str(), &sb) == 0 && (sb.st_size > 0 || !S_ISREG(sb.st_mode)))
            return true;
    }
    return false;
}

} // namespace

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
    struct stat sb
    {
    };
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
        if (m_db.Open(path, SQLITE_OPEN_READWRITE) != SQLITE_OK ||
            sqlite3_db_readonly(m_db.Handle(), "main") == 1) {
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
        const int version = m_db.UserVersion();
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
        LoadFolders();
        ReleaseStaleOutboxLocks(dataDir);
        m_packs.SweepPacks(m_db, true);
        LoadKnown();
    } catch (const std::exception& e) {
        const auto* sql = dynamic_cast<const CSqlError*>(&e);
        const bool noSpace = exists && sql && diskfull::IsNoSpace(m_db.Handle(), sql->Code());
        m_db.Close();
        if (noSpace) {
            diskfull::RemoveMadeSideFiles(path, sideFiles);
            if (OpenReadingOnly(path))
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

bool CMailStore::OpenReadingOnly(const std::string& path)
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
        if (m_db.UserVersion() != kSchemaVersion)
            throw CSqlError(SQLITE_READONLY, "a store of another version cannot be read without writing");
        m_path = path;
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
            m_packs.UnpackSparse(m_db);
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
            static const std::string sql =
                std::string("SELECT m.folder, m.id, s.id IS NULL, ") + CSourcePacks::kSourceColumns +
                " FROM messages m LEFT JOIN sources s ON s.id = m.id ORDER BY m.folder, m.id";
            CSqlStmt st = m_db.Prepare(sql.c_str());
            std::string raw;
            while (st.Step()) {
                ++out.messages;
                if (st.Int(2) != 0 || !m_packs.ReadSource(st, 3, raw))
                    out.damaged.push_back(
                        {static_cast<FolderID>(st.Int(0)), static_cast<MessageID>(st.Int(1))});
            }
        }
        CSqlStmt st = m_db.Prepare("SELECT id, crc FROM packs ORDER BY id");
        while (st.Step()) {
            std::uint32_t crc = 0;
            if (!m_packs.Checksum(st.Int(0), crc) ||
                (!st.IsNull(1) && crc != static_cast<std::uint32_t>(st.Int(1))))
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
// Change bookkeeping

void CMailStore::Touch(Change& change, FolderID folder)
{
    if (change.unreadBefore.count(folder))
        return;
    std::uint32_t total = 0, unread = 0;
    CountsLocked(folder, total, unread); // fills the cache, which the deltas then follow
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
        it->second.unread =
            static_cast<std::uint32_t>(std::max<std::int64_t>(0, it->second.unread + d.second));
    }
    if (change.foldersChanged)
        LoadFolders();
    if (change.sourcesDropped) {
        try {
            m_packs.SweepPacks(m_db, false);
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
            m_known[message] = {static_cast<FolderID>(st.Int(0)), static_cast<std::uint32_t>(st.Int(1)),
                                st.Int(2) != 0};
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
            const std::uint32_t msg =
                e.kind == Change::FolderAdded ? WM_ME_FOLDER_ADDED : WM_ME_FOLDER_RENAMED;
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
            m_messageListeners.PostChange(e.folder, WM_ME_MESSAGE_STATE_CHANGED, e.value, e.folder,
                                          e.message);
            break;
        case Change::UnreadChanged:
            m_messageListeners.PostChange(e.folder, WM_ME_MESSAGE_UNREAD_CHANGED, e.value, e.folder,
                                          e.message);
            break;
        }
    }
    for (const auto& [folder, before] : change.unreadBefore) {
        std::uint32_t total = 0, unread = 0;
        if (CountsLocked(folder, total, unread) && unread != before)
            m_folderListeners.Post(0, WM_ME_UNREAD_COUNT_CHANGED, unread, static_cast<std::intptr_t>(folder));
    }
}
