#pragma once
// Copies the write-ahead log back into the database on a connection and a thread of its own, in
// the pauses between commits. A writer that commits one batch after another (a receive run) then
// only appends to the log: the copy no longer doubles the time of each commit, nor competes with
// it for the disk. Install takes over the writer connection's automatic checkpoints (its WAL
// hook); a log that grows past kBusyBytes is copied back without waiting for a pause, and one
// that outgrows twice that (or a stopped checkpointer) makes the writer copy it itself, so it
// stays bounded however long the stream of commits lasts.
//
// Threads: Install with the writer's connection locked; the hook runs inside its commits (it
// never waits for the checkpointing thread); Stop from any thread but the checkpointer's.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CSqlDb;
struct sqlite3;

class CWalCheckpointer
{
public:
    static constexpr std::uint64_t kBusyBytes = 64u << 20;

    CWalCheckpointer() = default;
    ~CWalCheckpointer(); // Stop()
    CWalCheckpointer(const CWalCheckpointer&) = delete;
    CWalCheckpointer& operator=(const CWalCheckpointer&) = delete;

    // Opens a second connection to dbPath and hooks writer's commits. False (nothing changes, the
    // writer keeps its own checkpoints) when that connection cannot be opened.
    bool Install(sqlite3* writer, const std::string& dbPath);
    bool Running() const;
    // Ends the thread after at most the checkpoint in progress. The writer's hook stays and makes
    // the writer checkpoint after its commits, as without this object.
    void Stop();
    // Checkpoints done so far (for tests).
    std::uint64_t Done() const;

private:
    static int Hook(void* self, sqlite3* db, const char* name, int pages);
    void Work(std::unique_ptr<CSqlDb> db);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::uint64_t m_commits = 0;
    std::uint64_t m_logPages = 0;
    std::uint64_t m_busyPages = 0;
    std::uint64_t m_done = 0;
    bool m_stop = false;
    std::thread m_thread;
};
