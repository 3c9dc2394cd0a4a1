/*
 * Wraps an SQLite connection and its cached prepared statements, turning result codes into
 * CSqlError. Open configures the connection, Prepare hands out statements from the cache, and Step
 * or Run drives them. CSqlTxn brackets several such calls so that leaving the scope without a
 * commit undoes them. Opening is the exception to the throwing: it reports its result code to the
 * caller.
 */
#include "engine/store/SqlDb.h"

#include "engine/store/SearchText.h"

namespace {
[[noreturn]] void Fail(sqlite3* db, int rc)
{
    throw CSqlError(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}
} // namespace

CSqlStmt& CSqlStmt::Bind(int index, std::int64_t v)
{
    if (int rc = sqlite3_bind_int64(m_stmt, index, v); rc != SQLITE_OK)
        Fail(m_db, rc);
    return *this;
}

CSqlStmt& CSqlStmt::Bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's buffer may go
    // away before Step. Parameter indexes start at 1, while column numbers start at 0.
    if (int rc = sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        rc != SQLITE_OK)
        Fail(m_db, rc);
    return *this;
}

CSqlStmt& CSqlStmt::BindBlob(int index, std::string_view bytes)
{
    // A zero-length blob must still be a blob, not NULL: bind a valid pointer.
    static const char empty = 0;
    if (int rc = sqlite3_bind_blob64(m_stmt, index, bytes.empty() ? &empty : bytes.data(), bytes.size(),
                                     SQLITE_TRANSIENT);
        rc != SQLITE_OK)
        Fail(m_db, rc);
    return *this;
}

CSqlStmt& CSqlStmt::BindNull(int index)
{
    if (int rc = sqlite3_bind_null(m_stmt, index); rc != SQLITE_OK)
        Fail(m_db, rc);
    return *this;
}

bool CSqlStmt::Step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The reset ends the failed execution and keeps the connection's error message, which Fail
    // reads next.
    sqlite3_reset(m_stmt);
    Fail(m_db, rc);
}

void CSqlStmt::Run()
{
    while (Step()) {
    }
}

std::string CSqlStmt::Text(int col) const
{
    return std::string(View(col));
}

std::string_view CSqlStmt::View(int col) const
{
    // The blob pointer is fetched before the length, the order SQLite advises, so the length
    // belongs to the representation just fetched. NULL and empty values both give an empty view;
    // IsNull tells them apart.
    const void* p = sqlite3_column_blob(m_stmt, col);
    const int n = sqlite3_column_bytes(m_stmt, col);
    if (!p || n <= 0)
        return {};
    return std::string_view(static_cast<const char*>(p), static_cast<std::size_t>(n));
}

CSqlDb::~CSqlDb()
{
    Close();
}

int CSqlDb::Open(const std::string& path, int flags)
{
    Close();
    // NOMUTEX leaves out SQLite's own lock on the connection, so callers must not use it from two
    // threads at once.
    const int rc = sqlite3_open_v2(path.c_str(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still leave a handle, which has to be closed too.
        sqlite3_close(m_db);
        m_db = nullptr;
        return rc;
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // The search index's tokenizer is part of the schema: every connection that may touch it
    // (the store's, a bulk import's, a compaction's, a search's) knows it.
    const int tok = SearchText::RegisterTokenizer(m_db);
    if (tok != SQLITE_OK) {
        Close();
        return tok;
    }
    return SQLITE_OK;
}

std::int64_t CSqlDb::DataVersion()
{
    CSqlStmt st = Prepare("PRAGMA data_version");
    return st.Step() ? st.Int(0) : -1;
}

void CSqlDb::Close()
{
    // Statements go first: sqlite3_close refuses with SQLITE_BUSY while one is left. No CSqlStmt
    // may outlive this, since its destructor would reset a finalized statement.
    for (auto& [sql, stmt] : m_cache)
        sqlite3_finalize(stmt);
    m_cache.clear();
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
}

void CSqlDb::Exec(const char* sql)
{
    if (!m_db)
        throw CSqlError(SQLITE_MISUSE, "not open");
    char* err = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw CSqlError(rc, msg);
    }
}

CSqlStmt CSqlDb::Prepare(const char* sql)
{
    if (!m_db)
        throw CSqlError(SQLITE_MISUSE, "not open");
    // Two live CSqlStmt objects with the same SQL share one statement, so preparing it again
    // restarts the first one's rows. Nested queries need different text.
    auto it = m_cache.find(sql);
    if (it != m_cache.end()) {
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        return CSqlStmt(m_db, it->second);
    }
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK)
        Fail(m_db, rc);
    m_cache.emplace(sql, stmt);
    return CSqlStmt(m_db, stmt);
}

int CSqlDb::UserVersion()
{
    CSqlStmt st = Prepare("PRAGMA user_version");
    return st.Step() ? static_cast<int>(st.Int(0)) : 0;
}

void CSqlDb::SetUserVersion(int version)
{
    const std::string sql = "PRAGMA user_version = " + std::to_string(version);
    Exec(sql.c_str());
}

CSqlTxn::CSqlTxn(CSqlDb& db) : m_db(db)
{
    // IMMEDIATE takes the write lock now, so waiting for another writer happens here and not
    // halfway through the changes.
    m_db.Exec("BEGIN IMMEDIATE");
}

CSqlTxn::~CSqlTxn()
{
    if (!m_done) {
        try {
            m_db.Exec("ROLLBACK");
        } catch (const CSqlError&) {
            // A failed COMMIT may already have rolled back; nothing more to undo.
        }
    }
}

void CSqlTxn::Commit()
{
    m_db.Exec("COMMIT");
    // Set only after COMMIT succeeded; if it throws, the destructor still tries a rollback.
    m_done = true;
}
