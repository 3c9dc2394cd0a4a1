#include "engine/store/CWalCheckpointer.h"

#include "engine/store/SqlDb.h"

#include <chrono>
#include <pthread.h>

namespace {
// No commit for this long counts as a pause.
constexpr auto kPause = std::chrono::milliseconds(50);
} // namespace

CWalCheckpointer::~CWalCheckpointer()
{
    Stop();
}

bool CWalCheckpointer::Install(sqlite3* writer, const std::string& dbPath)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_thread.joinable())
        return true;
    auto db = std::make_unique<CSqlDb>();
    if (db->Open(dbPath, SQLITE_OPEN_READWRITE) != SQLITE_OK)
        return false;
    // A checkpoint that meets a lock gives up at once and comes back after the next commit; it
    // must never hold the writer up.
    sqlite3_busy_timeout(db->Handle(), 0);
    std::int64_t pageSize = 4096;
    try {
        // Until it has read the file a fresh connection does not know the log is there, and
        // its checkpoints would do nothing.
        db->Exec("PRAGMA journal_mode = WAL");
        CSqlStmt st = db->Prepare("PRAGMA page_size");
        if (st.Step() && st.Int(0) > 0)
            pageSize = st.Int(0);
    } catch (const CSqlError&) {
        return false;
    }
    m_busyPages = kBusyBytes / static_cast<std::uint64_t>(pageSize);
    m_stop = false;
    m_commits = 0;
    m_logPages = 0;
    sqlite3_wal_hook(writer, &CWalCheckpointer::Hook, this);
    // After a long stream the log is reused from its start; keep its file from staying that big.
    const std::string limit = "PRAGMA journal_size_limit = " + std::to_string(kBusyBytes);
    sqlite3_exec(writer, limit.c_str(), nullptr, nullptr, nullptr);
    m_thread = std::thread([this, d = std::move(db)]() mutable {
        ::pthread_setname_np(::pthread_self(), "mb-checkpoint");
        Work(std::move(d));
    });
    return true;
}

int CWalCheckpointer::Hook(void* self, sqlite3* db, const char* name, int pages)
{
    auto* me = static_cast<CWalCheckpointer*>(self);
    bool overrun = false;
    {
        std::lock_guard<std::mutex> lk(me->m_mutex);
        ++me->m_commits;
        me->m_logPages = pages > 0 ? static_cast<std::uint64_t>(pages) : 0;
        // A writer faster than the copy: it copies itself, as SQLite's own checkpoints would.
        overrun = me->m_logPages > 2 * me->m_busyPages || !me->m_thread.joinable();
        me->m_wake.notify_all();
    }
    if (overrun)
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

bool CWalCheckpointer::Running() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_thread.joinable();
}

void CWalCheckpointer::Stop()
{
    std::thread t;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_stop = true;
        m_wake.notify_all();
        t = std::move(m_thread);
    }
    if (t.joinable())
        t.join();
}

std::uint64_t CWalCheckpointer::Done() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_done;
}

void CWalCheckpointer::Work(std::unique_ptr<CSqlDb> db)
{
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lk(m_mutex);
            m_wake.wait(lk, [&] { return m_stop || m_commits != seen; });
            while (!m_stop && m_commits != seen && m_logPages < m_busyPages) {
                seen = m_commits;
                m_wake.wait_for(lk, kPause, [&] { return m_stop || m_commits != seen; });
            }
            if (m_stop)
                return;
            seen = m_commits;
        }
        // PASSIVE: copies what no reader still needs, without waiting for anyone.
        sqlite3_wal_checkpoint_v2(db->Handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        std::lock_guard<std::mutex> lk(m_mutex);
        ++m_done;
        m_logPages = 0; // the next commit says how much is left
    }
}
