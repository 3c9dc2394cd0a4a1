/*
 * Opens SQLite files that belong to one application and brings them to a wanted schema version.
 * Open first has Connect establish that the file is a readable database with the right id, then
 * compares the version and runs the schema if it is behind. Failures come back as false with the
 * connection closed.
 */
#include "engine/people/ListDb.h"

#include "engine/store/DiskFull.h"

#include <unistd.h>

namespace listdb {
namespace {
bool Connect(CSqlDb& db, const std::string& path, std::int32_t applicationId)
{
    db.Close();
    // This and existed must be taken before connecting, because the open itself may create the
    // file and its side files.
    const diskfull::TSideFiles sideFiles = diskfull::SideFiles(path);
    const bool existed = ::access(path.c_str(), F_OK) == 0;
    const auto connect = [&](const std::string& name, int flags) {
        if (db.Open(name, flags) != SQLITE_OK)
            return false;
        // Waits up to 5000 ms for another connection's lock before reporting busy.
        sqlite3_busy_timeout(db.Handle(), 5000);
        return true;
    };
    if (!connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
        return false;
    // Reading the schema proves the file is a database at all (a text file fails here). The
    // statements end before the journal mode changes: a live read would block the switch.
    std::int64_t tableCount = 0;
    std::int64_t id = 0;
    const auto readSchema = [&] {
        CSqlStmt tables = db.Prepare("SELECT count(*) FROM sqlite_schema");
        if (!tables.Step())
            return false;
        tableCount = tables.Int(0);
        CSqlStmt appId = db.Prepare("PRAGMA application_id");
        if (!appId.Step())
            return false;
        id = appId.Int(0);
        return true;
    };
    try {
        bool read = false;
        try {
            read = readSchema();
        } catch (const CSqlError& e) {
            // On a full disk the log's shared memory cannot be made even to read: read without it.
            const bool noSpace = existed && diskfull::IsNoSpace(db.Handle(), e.Code());
            db.Close();
            if (!noSpace)
                return false;
            diskfull::RemoveMadeSideFiles(path, sideFiles);
            const std::string uri = diskfull::ReadingOnlyUri(path);
            // Stricter than the normal path: even a file without tables needs the right id, as
            // none can be written here. If readSchema throws again, the outer catch closes the
            // connection.
            if (uri.empty() || !connect(uri, diskfull::kReadingOnlyFlags) || !readSchema() ||
                id != applicationId) {
                db.Close();
                return false;
            }
            return true;
        }
        if (!read || (tableCount > 0 && id != applicationId)) {
            db.Close();
            return false;
        }
        db.Exec("PRAGMA journal_mode=WAL");
        // SQLite keeps this setting per connection, not in the file, so it is set on each normal
        // open.
        db.Exec("PRAGMA foreign_keys=ON");
        if (id != applicationId) {
            const std::string set = "PRAGMA application_id=" + std::to_string(applicationId);
            db.Exec(set.c_str());
        }
        return true;
    } catch (const CSqlError&) {
        db.Close();
        return false;
    }
}
} // namespace

bool Open(CSqlDb& db, const std::string& path, std::int32_t applicationId, int schemaVersion,
          const char* schema)
{
    if (!Connect(db, path, applicationId))
        return false;
    const bool ready = SqlOk([&] {
        const int version = db.UserVersion();
        if (version > schemaVersion || version < 0) // written by a newer version: leave it alone
            return false;
        // A file already at schemaVersion skips this and is not written to. One opened for reading
        // only must be current, as the schema would fail on it.
        if (version < schemaVersion) {
            CSqlTxn tx(db);
            db.Exec(schema);
            db.SetUserVersion(schemaVersion);
            tx.Commit();
        }
        return true;
    });
    if (!ready)
        db.Close();
    return ready;
}

bool Compact(CSqlDb& db)
{
    return db.IsOpen() && SqlOk([&] {
               // SQLite refuses VACUUM inside a transaction, so callers must have none open on db.
               db.Exec("VACUUM");
               db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
               return true;
           });
}
} // namespace listdb
