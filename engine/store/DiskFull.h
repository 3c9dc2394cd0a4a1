#pragma once
// Reading a profile on a full disk. A WAL database needs its shared-memory file (-shm) made and
// grown even to be read, and on a full disk that fails: every open would fail, and a few bytes
// of a half-made -shm would be left behind. When an open fails for want of space, the databases
// here are opened again for reading only, without that file (SQLite's immutable mode), which is
// sound as long as no log with content waits beside the database (then it is refused).
//
// Threads: any.

#include <sqlite3.h>
#include <string>

namespace diskfull {
// Whether the failed call (result rc) on db failed for want of space (or quota).
bool IsNoSpace(sqlite3* db, int rc);
// Whether the folder's file system has no space left for an ordinary user.
bool FolderIsFull(const std::string& dir);

// Which side files of a database exist (taken before an open, to clean up after it).
struct TSideFiles
{
    bool wal = false;
    bool shm = false;
};
TSideFiles SideFiles(const std::string& dbPath);
// Removes the side files a failed open made (they were not there before it): nothing of it is
// left half-written.
void RemoveMadeSideFiles(const std::string& dbPath, TSideFiles before);
// The URI that opens dbPath for reading only without writing anything beside it (open it with
// kReadingOnlyFlags). Empty when a log with content is there: what it holds could not be read so.
std::string ReadingOnlyUri(const std::string& dbPath);
constexpr int kReadingOnlyFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
} // namespace diskfull
