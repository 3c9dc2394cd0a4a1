#pragma once
// How the engine's list databases (persons, filter rules) are opened. The connection is the
// store's SQLite layer (store/SqlDb.h): statements with bound parameters only (no text is ever
// spliced into SQL), CSqlError thrown on a failed step, and a transaction guard that rolls back
// unless committed. The lists' public operations turn a CSqlError into their false result.

#include "engine/store/SqlDb.h"

#include <cstdint>
#include <string>

namespace listdb {
// Opens or creates the file with WAL, foreign keys and a busy timeout. applicationId tells our
// own files apart: a file that has tables but another id is refused; a fresh file gets the id.
// A file of a later schemaVersion is refused (left alone); one of an earlier version gets schema
// (SQL that makes what is missing) and the version, in one transaction. False on any failure
// (db closed then, the file untouched but for its creation). When the disk is too full to read
// it as usual, it is opened for reading only (every change fails).
bool Open(CSqlDb& db, const std::string& path, std::int32_t applicationId, int schemaVersion,
          const char* schema);
// VACUUM, then the log truncated, so the reclaimed pages go back to the file system now (with
// WAL, VACUUM alone only rewrites the log). False when not open or on a failure.
bool Compact(CSqlDb& db);
} // namespace listdb
