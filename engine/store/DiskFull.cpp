/*
 * Tells a lack of disk space from other failures and lets a database be read without side files.
 * The result of SideFiles, taken before an open, goes to RemoveMadeSideFiles after it fails, so
 * files that were already there stay. ReadingOnlyUri gives an empty string when the log has
 * content.
 */
#include "engine/store/DiskFull.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace diskfull {
namespace {
bool Exists(const std::string& path, off_t* size = nullptr)
{
    struct stat sb
    {
    };
    if (::lstat(path.c_str(), &sb) != 0)
        return false;
    if (size)
        *size = sb.st_size;
    return true;
}
} // namespace

bool IsNoSpace(sqlite3* db, int rc)
{
    // The low byte is the primary result code, so extended codes match too.
    if ((rc & 0xFF) == SQLITE_FULL)
        return true;
    const int err = db ? sqlite3_system_errno(db) : 0;
    return err == ENOSPC || err == EDQUOT;
}

bool FolderIsFull(const std::string& dir)
{
    struct statvfs sv
    {
    };
    return ::statvfs(dir.c_str(), &sv) == 0 && sv.f_bavail == 0;
}

TSideFiles SideFiles(const std::string& dbPath)
{
    return {Exists(dbPath + "-wal"), Exists(dbPath + "-shm")};
}

void RemoveMadeSideFiles(const std::string& dbPath, TSideFiles before)
{
    off_t size = 0;
    // An empty log and a short -shm (a real one is at least 32 KB) hold nothing anyone needs.
    if (!before.wal && Exists(dbPath + "-wal", &size) && size == 0)
        ::unlink((dbPath + "-wal").c_str());
    if (!before.shm && Exists(dbPath + "-shm", &size) && size < 32768)
        ::unlink((dbPath + "-shm").c_str());
}

std::string ReadingOnlyUri(const std::string& dbPath)
{
    off_t walSize = 0;
    if (Exists(dbPath + "-wal", &walSize) && walSize > 0)
        return {};
    std::string uri = "file:";
    // A raw '?' would end the path and start the parameters: "a?b" becomes "a%3Fb", from 0x3F
    // split into 3 and F.
    for (const char c : dbPath) {
        if (c == '?' || c == '#' || c == '%') {
            static const char hex[] = "0123456789ABCDEF";
            uri += '%';
            uri += hex[(static_cast<unsigned char>(c) >> 4) & 0xF];
            uri += hex[static_cast<unsigned char>(c) & 0xF];
        } else {
            uri += c;
        }
    }
    return uri + "?mode=ro&immutable=1";
}
} // namespace diskfull
