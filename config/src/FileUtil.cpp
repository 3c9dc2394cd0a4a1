/*
 * Wraps POSIX file calls so that callers get whole-file reads, atomic writes, private temporary
 * directories and two small conversions. The file functions report failure as false and leave the
 * reason in errno, which is why cleanup steps save and restore it. WriteFile builds on WriteAll
 * and DirName: it fills a temporary file next to the target, syncs it, then gives it the final
 * name.
 */
#include "config/FileUtil.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace FileUtil {
namespace {
// A bare "a.conf" gives ".", "/a.conf" gives "/", and "/x/a.conf" gives "/x".
std::string DirName(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Closes fd keeping the errno of an earlier failure.
void CloseKeepingErrno(int fd)
{
    const int e = errno;
    ::close(fd);
    errno = e;
}
} // namespace

bool WriteAll(int fd, std::string_view bytes)
{
    // write() may take fewer bytes than offered. If 4 of 10 are taken, the view shrinks to the
    // last 6 and the loop goes on; on false, part of the data may already be written.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool ReadFile(const std::string& path, std::string& out)
{
    // O_NONBLOCK: opening a named pipe would otherwise wait for a writer. It does nothing to the
    // reads of a regular file, the only kind read here.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat sb
    {
    };
    // The type is checked on the open descriptor and not on the path, so the file tested is the
    // file read even if the name is switched in between.
    if (::fstat(fd, &sb) != 0) {
        CloseKeepingErrno(fd);
        return false;
    }
    if (!S_ISREG(sb.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    std::string data;
    // The size is just a hint for the allocation. The loop reads until end of file, so a file that
    // grows meanwhile is still taken in.
    data.reserve(static_cast<std::size_t>(sb.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            CloseKeepingErrno(fd);
            return false;
        }
        if (n == 0)
            break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // out changes only after a complete read; a failure halfway leaves the caller's string as it
    // was.
    out = std::move(data);
    return true;
}

bool WriteFile(const std::string& path, std::string_view bytes, bool overwrite, mode_t mode)
{
    struct stat sb
    {
    };
    // lstat() does not follow links, so even a dangling symbolic link counts as existing. This is
    // an early exit; the link() below is what settles a race.
    if (!overwrite && ::lstat(path.c_str(), &sb) == 0) {
        errno = EEXIST;
        return false;
    }
    // The temporary file sits in the target's own directory because rename() and link() cannot
    // cross file systems.
    std::string tmp = path + ".partXXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC); // created with mode 0600
    if (fd < 0)
        return false;
    // Mode and data are settled before the file gets its final name, so a reader of that name
    // never meets a half-written file or the temporary 0600 mode. The && chain stops at the first
    // failure and keeps its errno.
    bool ok = WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    if (!ok)
        CloseKeepingErrno(fd);
    else
        ok = ::close(fd) == 0;
    if (ok) {
        // link() refuses an existing target, so a file that appeared meanwhile is never replaced.
        ok = overwrite ? ::rename(tmp.c_str(), path.c_str()) == 0 : ::link(tmp.c_str(), path.c_str()) == 0;
    }
    // After link() the temporary name is a second name for the finished file and has to go. After
    // a successful rename() it no longer exists, so that case skips the removal.
    if (!ok || !overwrite) {
        const int e = errno;
        ::unlink(tmp.c_str());
        errno = e;
    }
    if (!ok)
        return false;
    // Make the new name itself durable; a failure here does not undo a completed write.
    const int dir = ::open(DirName(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::string MakeTempDir(const std::string& prefix)
{
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec)
        base = "/tmp";
    std::string templ = (base / (prefix + "XXXXXX")).string();
    // mkdtemp() replaces the six X characters in place, so it needs a writable buffer with a
    // terminating zero. The directory is created with mode 0700, its removal is left to the
    // caller, and an empty string means failure.
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        return {};
    return name.data();
}

std::int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int HexValue(char c)
{
    // Example: 'b' gives 'b' - 'a' + 10 = 11. A character that is no hex digit gives -1, so test
    // for that before combining digits.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace FileUtil
