#pragma once
// A small RAII layer over SQLite for the engine's list databases (persons, filter rules): one
// connection, prepared statements with bound parameters only (no text is ever spliced into SQL),
// and a transaction guard that rolls back unless committed.

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace listdb
{
class Db
{
public:
    Db() = default;
    ~Db() { Close(); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Opens or creates the file with WAL, foreign keys and a busy timeout.
    // applicationId tells our own files apart: a file that has tables but another id is refused.
    // A fresh file gets the id. False on any failure (closed then, file untouched but for creation).
    // When the disk is too full to read it as usual, it is opened for reading only (IsReadOnly).
    bool Open(const std::string& path, std::int32_t applicationId);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    // Opened for reading only because the disk is full (every change fails).
    bool IsReadOnly() const { return m_readOnly; }
    bool Exec(const char* sql);
    int UserVersion();
    bool SetUserVersion(int v);
    sqlite3* Handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
    bool m_readOnly = false;
};

class Stmt
{
public:
    Stmt(Db& db, const char* sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    bool Ok() const { return m_stmt != nullptr; }
    Stmt& Bind(int index, std::int64_t value);
    Stmt& Bind(int index, std::string_view text);
    // True while a row is available; Done() tells a clean end from an error afterwards.
    bool Step();
    bool Done() const { return m_done; }
    // Runs a statement that returns no rows; true on success.
    bool Run();
    void Reset();
    std::int64_t Int(int column) const;
    std::string Text(int column) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    bool m_done = false;
    bool m_bindFailed = false;
};

class Transaction
{
public:
    explicit Transaction(Db& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool Began() const { return m_began; }
    bool Commit();

private:
    Db& m_db;
    bool m_began = false;
    bool m_done = false;
};
}  // namespace listdb
