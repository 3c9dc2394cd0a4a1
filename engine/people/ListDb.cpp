#include "engine/people/ListDb.h"

#include "engine/store/DiskFull.h"

#include <sqlite3.h>
#include <unistd.h>

namespace listdb
{
bool Db::Open(const std::string& path, std::int32_t applicationId)
{
    Close();
    m_readOnly = false;
    const diskfull::TSideFiles sideFiles = diskfull::SideFiles(path);
    const bool existed = ::access(path.c_str(), F_OK) == 0;
    const auto connect = [&](const std::string& name, int flags) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(name.c_str(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return false;
        }
        m_db = db;
        sqlite3_busy_timeout(m_db, 5000);
        return true;
    };
    if (!connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
        return false;
    // Reading the schema proves the file is a database at all (a text file fails here). The
    // statements end before the journal mode changes: a live read would block the switch.
    std::int64_t tableCount = 0;
    std::int64_t id = 0;
    const auto readSchema = [&] {
        Stmt tables(*this, "SELECT count(*) FROM sqlite_schema");
        Stmt appId(*this, "PRAGMA application_id");
        if (!tables.Ok() || !tables.Step() || !appId.Ok() || !appId.Step())
            return false;
        tableCount = tables.Int(0);
        id = appId.Int(0);
        return true;
    };
    if (!readSchema()) {
        // On a full disk the log's shared memory cannot be made even to read: read without it.
        const bool noSpace = existed && diskfull::IsNoSpace(m_db, sqlite3_extended_errcode(m_db));
        Close();
        if (!noSpace)
            return false;
        diskfull::RemoveMadeSideFiles(path, sideFiles);
        const std::string uri = diskfull::ReadingOnlyUri(path);
        if (uri.empty() || !connect(uri, diskfull::kReadingOnlyFlags) || !readSchema() || id != applicationId) {
            Close();
            return false;
        }
        m_readOnly = true;
        return true;
    }
    if (tableCount > 0 && id != applicationId) {
        Close();
        return false;
    }
    if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA foreign_keys=ON")) {
        Close();
        return false;
    }
    if (id != applicationId) {
        const std::string set = "PRAGMA application_id=" + std::to_string(applicationId);
        if (!Exec(set.c_str())) {
            Close();
            return false;
        }
    }
    return true;
}

void Db::Close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool Db::Exec(const char* sql)
{
    return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

int Db::UserVersion()
{
    Stmt s(*this, "PRAGMA user_version");
    return s.Ok() && s.Step() ? static_cast<int>(s.Int(0)) : -1;
}

bool Db::SetUserVersion(int v)
{
    const std::string sql = "PRAGMA user_version=" + std::to_string(v);
    return Exec(sql.c_str());
}

Stmt::Stmt(Db& db, const char* sql)
{
    if (db.Handle() && sqlite3_prepare_v2(db.Handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

Stmt::~Stmt()
{
    sqlite3_finalize(m_stmt);
}

Stmt& Stmt::Bind(int index, std::int64_t value)
{
    if (!m_stmt || sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        m_bindFailed = true;
    return *this;
}

Stmt& Stmt::Bind(int index, std::string_view text)
{
    if (!m_stmt ||
        sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        m_bindFailed = true;
    return *this;
}

bool Stmt::Step()
{
    m_done = false;
    if (!m_stmt || m_bindFailed)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    m_done = rc == SQLITE_DONE;
    return false;
}

bool Stmt::Run()
{
    Step();
    const bool ok = m_done;
    Reset();
    return ok;
}

void Stmt::Reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    m_bindFailed = false;
}

std::int64_t Stmt::Int(int column) const
{
    return m_stmt ? sqlite3_column_int64(m_stmt, column) : 0;
}

std::string Stmt::Text(int column) const
{
    if (!m_stmt)
        return {};
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
}

Transaction::Transaction(Db& db) : m_db(db)
{
    m_began = m_db.Exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (m_began && !m_done)
        m_db.Exec("ROLLBACK");
}

bool Transaction::Commit()
{
    if (!m_began || m_done)
        return false;
    m_done = m_db.Exec("COMMIT");
    return m_done;
}
}  // namespace listdb
