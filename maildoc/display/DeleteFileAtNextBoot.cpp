/*
 * Keeps a per-profile text list of paths to delete later and works through it on request. Listing
 * and processing follow the same pattern: take the lock file beside the list, read all entries,
 * change them in memory and replace the list as a whole. Processing reduces the listed files to
 * device and inode pairs, asks /proc which of those are in use, and unlinks the others. Folders
 * come last, so a folder emptied by this pass can go in the same pass.
 */
#include "maildoc/display/DeleteFileAtNextBoot.h"

#include "config/SuitePaths.h"
#include "suite/CProfileReg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace {
const QString kListName = QStringLiteral("pending-deletions");
// The lock is held for one read-modify-write only, so a short wait covers any honest contender.
constexpr int kLockWaitMs = 2000;

using FileId = std::pair<dev_t, ino_t>;

// Appends to entries. A list that does not exist counts as empty and succeeds; false means that an
// existing file could not be opened, which callers must not treat as empty.
bool readList(const QString& path, QStringList& entries)
{
    QFile f(path);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The newline after the last entry leaves an empty piece at the end of the split, which the
    // emptiness test drops.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty())
            entries << QString::fromUtf8(line);
    return true;
}

bool writeList(const QString& path, const QStringList& entries)
{
    // The text goes to a temporary file that commit() renames over the list. A failed write makes
    // commit() return false and leaves the old list in place, so the single writes need no check.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const QString& e : entries) {
        f.write(e.toUtf8());
        f.write("\n");
    }
    return f.commit();
}

// True only for a non-empty run of ASCII digits. In /proc this picks out process and descriptor
// entries and passes over ".", ".." and names such as "self".
bool isDigits(const char* s)
{
    if (!*s)
        return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9')
            return false;
    return true;
}

// "maj:min" in hex, as /proc/*/maps and /proc/locks print a device.
bool parseDevice(const char* text, dev_t& device)
{
    unsigned int major = 0, minor = 0;
    if (std::sscanf(text, "%x:%x", &major, &minor) != 2)
        return false;
    // Both numbers are rebuilt into a dev_t so that the result compares equal to st_dev: "08:01"
    // gives major 8, minor 1.
    device = makedev(major, minor);
    return true;
}

void collectOpenDescriptors(const std::string& pidDir, const std::set<FileId>& wanted, std::set<FileId>& busy)
{
    const std::string fdDir = pidDir + "/fd";
    DIR* d = opendir(fdDir.c_str());
    if (!d)
        return; // another user's process, or gone meanwhile
    while (dirent* e = readdir(d)) {
        if (!isDigits(e->d_name))
            continue;
        struct stat st
        {
        };
        // stat() follows the descriptor's link to the open file itself, so the match is by
        // identity and works even when the file was opened under another hard link.
        if (stat((fdDir + "/" + e->d_name).c_str(), &st) == 0 && wanted.count({st.st_dev, st.st_ino}))
            busy.insert({st.st_dev, st.st_ino});
    }
    closedir(d);
}

void collectMappings(const std::string& pidDir, const std::set<FileId>& wanted, std::set<FileId>& busy)
{
    FILE* f = std::fopen((pidDir + "/maps").c_str(), "re");
    if (!f)
        return;
    char line[4096];
    while (std::fgets(line, sizeof line, f)) {
        // address perms offset dev inode [path]
        char dev[32] = {};
        unsigned long long inode = 0;
        // The first three fields are skipped. Inode 0 marks a mapping with no file behind it, such
        // as heap or stack.
        if (std::sscanf(line, "%*s %*s %*s %31s %llu", dev, &inode) != 2 || inode == 0)
            continue;
        dev_t device{};
        if (parseDevice(dev, device) && wanted.count({device, static_cast<ino_t>(inode)}))
            busy.insert({device, static_cast<ino_t>(inode)});
    }
    std::fclose(f);
}

void collectLocks(const std::set<FileId>& wanted, std::set<FileId>& busy)
{
    FILE* f = std::fopen("/proc/locks", "re");
    if (!f)
        return;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        // "1: POSIX  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; blocked waiters carry a "->" field.
        char id[64] = {};
        const char* fields = std::strstr(line, "->") ? std::strstr(line, "->") + 2 : line;
        if (std::sscanf(fields, "%*s %*s %*s %*s %*s %63s", id) != 1)
            continue;
        // The last colon separates the device from the inode: "08:01:5678" becomes "08:01", read
        // as hex, and 5678, read as decimal.
        char* lastColon = std::strrchr(id, ':');
        if (!lastColon)
            continue;
        *lastColon = '\0';
        dev_t device{};
        if (!parseDevice(id, device))
            continue;
        const FileId fid{device, static_cast<ino_t>(std::strtoull(lastColon + 1, nullptr, 10))};
        if (wanted.count(fid))
            busy.insert(fid);
    }
    std::fclose(f);
}

// One walk over /proc for all candidates: the list is processed once per start.
std::set<FileId> filesInUse(const std::set<FileId>& wanted)
{
    std::set<FileId> busy;
    if (wanted.empty())
        return busy;
    // The lock table covers the whole system and is read once, while descriptors and mappings have
    // to be gathered process by process below.
    collectLocks(wanted, busy);
    DIR* proc = opendir("/proc");
    if (!proc)
        return busy;
    while (dirent* e = readdir(proc)) {
        if (!isDigits(e->d_name))
            continue;
        const std::string pidDir = std::string("/proc/") + e->d_name;
        collectOpenDescriptors(pidDir, wanted, busy);
        collectMappings(pidDir, wanted, busy);
    }
    closedir(proc);
    return busy;
}
} // namespace

QString PendingDeletionsFile()
{
    const QString profile = CProfileReg::GetDefaultProfileName();
    if (profile.isEmpty())
        return {};
    const std::string dir = SuitePaths::ProfileDataDir(profile.toStdString());
    if (dir.empty())
        return {};
    return QDir(QString::fromStdString(dir)).filePath(kListName);
}

bool EnsurePendingDeletionsFile()
{
    const QString path = PendingDeletionsFile();
    if (path.isEmpty())
        return false;
    if (QFile::exists(path))
        return true;
    if (!SuitePaths::MakeDirs(QFileInfo(path).absolutePath().toStdString()))
        return false;
    return writeList(path, {});
}

namespace {
// Puts an absolute entry at the head of the list.
void listEntry(const QString& entry)
{
    if (!EnsurePendingDeletionsFile())
        return;
    const QString list = PendingDeletionsFile();
    QLockFile lock(list + QStringLiteral(".lock"));
    // The lock must be held before the read: two processes that both read the old list would each
    // write it back without the other's new entry.
    if (!lock.tryLock(kLockWaitMs))
        return;
    QStringList entries;
    if (!readList(list, entries))
        return; // never rewrite a list we could not read: its entries would be lost
    // Removing first keeps an entry unique: listing "/b" again in "/a", "/b" gives "/b", "/a".
    entries.removeAll(entry);
    entries.prepend(entry);
    writeList(list, entries);
}

// The cleaned absolute path when path names an entry of that kind (no link followed).
QString checkedPath(const QString& path, mode_t kind)
{
    // The list holds one path per line, so a name with a line break in it would be read back as
    // two different paths.
    if (path.isEmpty() || path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
        return {};
    // Cleaning also strips a trailing slash, which leaves that slash free to serve as the folder
    // mark in the list.
    QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    struct stat st
    {
    };
    if (lstat(QFile::encodeName(absolute).constData(), &st) != 0 || (st.st_mode & S_IFMT) != kind)
        return {};
    return absolute;
}
} // namespace

void DeleteFileAtNextBoot(const QString& path)
{
    const QString absolute = checkedPath(path, S_IFREG);
    if (!absolute.isEmpty())
        listEntry(absolute);
}

void DeleteFolderAtNextBoot(const QString& path)
{
    const QString absolute = checkedPath(path, S_IFDIR);
    // The appended slash is what tells ProcessPendingDeletions() to use rmdir instead of unlink.
    // The root is refused here.
    if (!absolute.isEmpty() && absolute != QLatin1String("/"))
        listEntry(absolute + QLatin1Char('/'));
}

void ProcessPendingDeletions()
{
    const QString list = PendingDeletionsFile();
    if (list.isEmpty() || !QFile::exists(list))
        return;
    // Held until the function returns, so no entry can be added between reading the list and
    // rewriting it; an entry that came in then would be lost.
    QLockFile lock(list + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs))
        return;
    QStringList entries;
    if (!readList(list, entries) || entries.isEmpty())
        return;

    struct Candidate
    {
        QString path;
        FileId id;
    };
    std::vector<Candidate> candidates;
    QStringList folders;
    std::set<FileId> wanted;
    // The new list is built only from candidates and folders, so an entry that reaches neither of
    // them is dropped.
    for (const QString& e : entries) {
        if (!QDir::isAbsolutePath(e))
            continue;
        if (e.endsWith(QLatin1Char('/'))) {
            folders << e;
            continue;
        }
        struct stat st
        {
        };
        if (lstat(QFile::encodeName(e).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        candidates.push_back({e, {st.st_dev, st.st_ino}});
        wanted.insert({st.st_dev, st.st_ino});
    }
    const std::set<FileId> busy = filesInUse(wanted);

    QStringList kept;
    for (const Candidate& c : candidates) {
        // A busy file is not touched. ENOENT means the file has gone in the meantime, which is as
        // good as deleted; after any other error the entry stays for another try.
        if (busy.count(c.id) || (::unlink(QFile::encodeName(c.path).constData()) != 0 && errno != ENOENT))
            kept << c.path;
    }
    for (const QString& folder : std::as_const(folders)) {
        // Without the slash lstat() sees a link as a link; with it, a link to a directory would be
        // followed and pass as a folder.
        const QString path = folder.chopped(1);
        struct stat st
        {
        };
        if (lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        // rmdir() refuses a folder that still has something in it, so no separate test for
        // emptiness is needed.
        if (::rmdir(QFile::encodeName(path).constData()) == 0)
            continue;
        // The trailing slash keeps the prefix test exact: "/tmp/a/" matches "/tmp/a/x" but not
        // "/tmp/ab/x". Folders kept earlier in this loop are tested too.
        const bool holdsKept =
            std::any_of(kept.cbegin(), kept.cend(), [&](const QString& f) { return f.startsWith(folder); });
        if (holdsKept)
            kept << folder;
    }
    // A pass that changes nothing leaves the file as it is.
    if (kept != entries)
        writeList(list, kept);
}
