/*
 * Stores message sources in numbered pack files and reads them back by id, offset and length.
 * Create reserves an id by making an empty file, a CWriter opens that file and fills it, and its
 * Sync makes the content durable. The folder path is shared state under m_mutex; reading calls
 * copy it and do their disk work without the lock. SetFolder has to come first, since without a
 * folder these calls fail or find nothing.
 */
#include "engine/store/CSourcePacks.h"

#include "config/FileUtil.h"
#include "engine/store/SourceChecksum.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr const char* kSuffix = ".pack";

// Flushing a file does not by itself guarantee that its name survives a crash; for that the folder
// holding the entry is flushed too.
bool SyncPath(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::string PackPath(const std::string& dir, std::int64_t id)
{
    return dir + "/" + std::to_string(id) + kSuffix;
}

std::vector<std::int64_t> PacksIn(const std::string& dir)
{
    std::vector<std::int64_t> out;
    if (dir.empty())
        return out;
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return out;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name(e->d_name);
        const std::size_t suffix = std::strlen(kSuffix);
        // A file named just ".pack" is skipped here too, so the digits below are never empty and
        // stoll has something to parse.
        if (name.size() <= suffix || name.substr(name.size() - suffix) != kSuffix)
            continue;
        const std::string_view digits = name.substr(0, name.size() - suffix);
        // The largest 64-bit id has 19 digits, so 18 digits fit whatever they are and stoll cannot
        // throw for range.
        if (digits.size() > 18 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        out.push_back(std::stoll(std::string(digits)));
    }
    ::closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

void CSourcePacks::SetFolder(const std::string& dataDir)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    m_dataDir = dataDir;
    m_dir = dataDir.empty() ? std::string() : dataDir + "/packs";
    // Both values describe the previous folder: its highest id and the fact that its entry was
    // flushed.
    m_last = 0;
    m_folderSynced = false;
}

std::string CSourcePacks::Folder() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_dir;
}

std::string CSourcePacks::DataFolder() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_dataDir;
}

// The caller holds m_mutex, which cannot be locked twice, so m_dir is read directly and not
// through Folder().
bool CSourcePacks::EnsureFolder(std::string& error)
{
    if (m_dir.empty()) {
        error = "the store has no data folder";
        return false;
    }
    if (m_folderSynced)
        return true;
    struct stat sb
    {
    };
    // lstat does not follow links, so a link named "packs" is refused below as not being a folder.
    // EEXIST from mkdir is accepted because another process may have made the folder since this
    // look.
    if (::lstat(m_dir.c_str(), &sb) != 0) {
        if (::mkdir(m_dir.c_str(), 0700) != 0 && errno != EEXIST) {
            error = std::string("cannot make ") + m_dir + ": " + std::strerror(errno);
            return false;
        }
        // The new folder's entry must survive a crash as much as the packs in it.
        const std::string parent = m_dir.substr(0, m_dir.rfind('/'));
        if (!SyncPath(parent)) {
            error = std::string("cannot flush ") + parent + ": " + std::strerror(errno);
            return false;
        }
    } else if (!S_ISDIR(sb.st_mode)) {
        error = m_dir + " is not a folder";
        return false;
    }
    m_folderSynced = true;
    return true;
}

bool CSourcePacks::Create(std::int64_t minId, std::int64_t& id, std::string& error)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (!EnsureFolder(error))
        return false;
    // The folder is read on each call because other writers add packs too, while m_last remembers
    // ids whose files have since gone. With files 3 and 7 and minId 1 the id is 8; with minId 20
    // it is 20.
    for (std::int64_t seen : PacksIn(m_dir))
        m_last = std::max(m_last, seen);
    id = std::max(m_last + 1, minId);
    int fd = -1;
    // Another writer may take the same id meanwhile; O_EXCL makes that a retry, never a share.
    for (int attempt = 0; attempt < 1000; ++attempt, ++id) {
        fd = ::open(PackPath(m_dir, id).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = std::string("cannot make a pack in ") + m_dir + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    m_last = id;
    return true;
}

namespace {
// Large enough that a fast link costs few system calls, small beside the receive's memory bound.
constexpr std::size_t kGather = 1u << 20;
} // namespace

CSourcePacks::CWriter::CWriter(const CSourcePacks& packs, std::int64_t id)
    : m_dir(packs.Folder()), m_path(PackPath(m_dir, id)), m_id(id)
{
    // Opened without O_CREAT, so a pack that Create has not made is an error and not a new file.
    m_fd = ::open(m_path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd < 0)
        Failed("open");
    else
        m_gathered.reserve(kGather);
}

CSourcePacks::CWriter::~CWriter()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CSourcePacks::CWriter::Failed(const char* what)
{
    // Only the first error is kept, since later ones tend to follow from it. Call this right after
    // the failed step, before errno changes.
    if (m_error.empty())
        m_error = std::string("cannot ") + what + " " + m_path + ": " + std::strerror(errno);
    return false;
}

bool CSourcePacks::CWriter::Flush()
{
    if (!Ok())
        return false;
    if (!m_gathered.empty() && !FileUtil::WriteAll(m_fd, m_gathered))
        return Failed("write");
    m_gathered.clear();
    return true;
}

bool CSourcePacks::CWriter::Append(std::string_view bytes)
{
    if (!Ok())
        return false;
    m_size += bytes.size();
    // With 1,000,000 bytes gathered, another 100,000 would pass the limit of 1,048,576, so the old
    // bytes are flushed and the new ones start the next gathering. A piece of at least the limit
    // is written directly, after the flush, which keeps the order.
    if (m_gathered.size() + bytes.size() <= kGather) {
        m_gathered.append(bytes);
        return true;
    }
    if (!Flush())
        return false;
    if (bytes.size() >= kGather)
        return FileUtil::WriteAll(m_fd, bytes) || Failed("write");
    m_gathered.append(bytes);
    return true;
}

bool CSourcePacks::CWriter::Cut(std::uint64_t size)
{
    if (!Ok() || size > m_size)
        return false;
    // With a size of 1,500,000 and 300,000 gathered, 1,200,000 bytes are in the file. A cut to
    // 1,300,000 only shortens the gathered part to 100,000; a cut to 1,000,000 drops it and
    // shortens the file.
    const std::uint64_t onDisk = m_size - m_gathered.size();
    if (size >= onDisk) {
        m_gathered.resize(static_cast<std::size_t>(size - onDisk));
    } else {
        m_gathered.clear();
        // ftruncate leaves the write position where it was; without the seek the next write would
        // leave a gap of zeros.
        if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0 || ::lseek(m_fd, 0, SEEK_END) < 0)
            return Failed("cut");
    }
    m_size = size;
    return true;
}

bool CSourcePacks::CWriter::Sync()
{
    if (!Flush())
        return false;
    if (::fdatasync(m_fd) != 0)
        return Failed("flush");
    // The entry Create made must be as durable as the bytes.
    if (!SyncPath(m_dir))
        return Failed("flush the folder of");
    return true;
}

bool CSourcePacks::Read(std::int64_t id, std::uint64_t offset, std::uint64_t length, std::string& out) const
{
    const std::string dir = Folder();
    if (dir.empty())
        return false;
    const int fd = ::open(PackPath(dir, id).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string buf;
    buf.resize(length);
    std::uint64_t done = 0;
    // pread may return less than asked or be interrupted, so it is repeated. A return of 0 means
    // the file ends before the slice does, and out then stays unchanged.
    while (done < length) {
        const ssize_t n = ::pread(fd, buf.data() + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::uint64_t>(n);
    }
    ::close(fd);
    if (done != length)
        return false;
    out = std::move(buf);
    return true;
}

bool CSourcePacks::Remove(std::int64_t id) const
{
    const std::string dir = Folder();
    return !dir.empty() && (::unlink(PackPath(dir, id).c_str()) == 0 || errno == ENOENT);
}

std::vector<std::int64_t> CSourcePacks::Present() const
{
    return PacksIn(Folder());
}

std::int64_t CSourcePacks::Size(std::int64_t id) const
{
    const std::string dir = Folder();
    struct stat sb
    {
    };
    // Links and other things that are not regular files give -1, like a missing pack.
    if (dir.empty() || ::lstat(PackPath(dir, id).c_str(), &sb) != 0 || !S_ISREG(sb.st_mode))
        return -1;
    return static_cast<std::int64_t>(sb.st_size);
}

bool CSourcePacks::Checksum(std::int64_t id, std::uint32_t& crc) const
{
    const std::string dir = Folder();
    if (dir.empty())
        return false;
    const int fd = ::open(PackPath(dir, id).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    CSourceChecksum sum;
    std::string buf(1u << 20, '\0');
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        sum.Add(std::string_view(buf.data(), static_cast<std::size_t>(n)));
    }
    ::close(fd);
    // After a read error the sum covers only part of the file, so crc is left unchanged.
    if (ok)
        crc = sum.Value();
    return ok;
}
