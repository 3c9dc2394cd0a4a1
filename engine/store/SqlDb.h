#pragma once
// The engine's one RAII layer over SQLite connections (the mail store, the person and rule lists).
// Errors are thrown as CSqlError inside the engine and turned into a failure result (with a
// rollback) at each public operation's boundary, so no operation leaves a half-done change
// behind. Not synchronised: the owner guards the connection.

#include <cstdint>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

class CSqlError : public std::runtime_error
{
public:
    CSqlError(int code, const std::string& what) : std::runtime_error(what), m_code(code) {}
    int Code() const { return m_code; }

private:
    int m_code;
};

class CSqlStmt
{
public:
    CSqlStmt() = default;
    CSqlStmt(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    // Resets the (cached) statement, so no read transaction outlives its use.
    ~CSqlStmt()
    {
        if (m_stmt)
            sqlite3_reset(m_stmt);
    }
    CSqlStmt(CSqlStmt&& o) noexcept : m_db(o.m_db), m_stmt(o.m_stmt) { o.m_stmt = nullptr; }
    CSqlStmt& operator=(CSqlStmt&&) = delete;
    CSqlStmt(const CSqlStmt&) = delete;

    CSqlStmt& Bind(int index, std::int64_t v);
    CSqlStmt& Bind(int index, std::string_view text);
    CSqlStmt& BindBlob(int index, std::string_view bytes);
    CSqlStmt& BindNull(int index);
    // True while a row is available; false when done. Throws on an error.
    bool Step();
    // Steps once and expects no row (an INSERT, UPDATE, DELETE).
    void Run();

    std::int64_t Int(int col) const { return sqlite3_column_int64(m_stmt, col); }
    std::string Text(int col) const;
    std::string_view View(int col) const; // valid until the next Step or Reset
    bool IsNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }

    sqlite3_stmt* Handle() const { return m_stmt; }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

class CSqlDb
{
public:
    CSqlDb() = default;
    ~CSqlDb();
    CSqlDb(const CSqlDb&) = delete;
    CSqlDb& operator=(const CSqlDb&) = delete;

    // How long a statement waits for another connection's lock before it fails with SQLITE_BUSY.
    static constexpr int kBusyTimeoutMs = 15000;
    // SQLITE_OPEN_* flags; returns the SQLite result code (SQLITE_OK on success).
    int Open(const std::string& path, int flags);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    sqlite3* Handle() const { return m_db; }

    void Exec(const char* sql);
    // A cached statement, reset and with its bindings cleared. The key is the SQL text.
    CSqlStmt Prepare(const char* sql);
    // PRAGMA user_version: the schema version the file's owner wrote, 0 in a new file.
    int UserVersion();
    void SetUserVersion(int version);
    std::int64_t LastInsertId() const { return sqlite3_last_insert_rowid(m_db); }
    int Changes() const { return sqlite3_changes(m_db); }
    std::string LastError() const { return m_db ? sqlite3_errmsg(m_db) : "not open"; }
    // PRAGMA data_version: changes when another connection commits, never for this one's commits.
    std::int64_t DataVersion();

private:
    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> m_cache;
};

// BEGIN IMMEDIATE on construction; ROLLBACK on destruction unless Commit() ran.
class CSqlTxn
{
public:
    explicit CSqlTxn(CSqlDb& db);
    ~CSqlTxn();
    CSqlTxn(const CSqlTxn&) = delete;
    CSqlTxn& operator=(const CSqlTxn&) = delete;
    void Commit();

private:
    CSqlDb& m_db;
    bool m_done = false;
};

// One read snapshot over several statements (BEGIN DEFERRED); ended on destruction.
class CSqlReadTxn
{
public:
    explicit CSqlReadTxn(CSqlDb& db) : m_db(db) { m_db.Exec("BEGIN"); }
    ~CSqlReadTxn()
    {
        try {
            m_db.Exec("COMMIT");
        } catch (const CSqlError&) {
        }
    }
    CSqlReadTxn(const CSqlReadTxn&) = delete;
    CSqlReadTxn& operator=(const CSqlReadTxn&) = delete;

private:
    CSqlDb& m_db;
};

// The edge between code that throws CSqlError and a caller that takes a result: body's result,
// or false when it threw (a transaction inside it has rolled back by then).
template <typename F> bool SqlOk(F&& body)
{
    try {
        return body();
    } catch (const CSqlError&) {
        return false;
    }
}
