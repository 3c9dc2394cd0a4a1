/*
 * Reads and writes whole files through POSIX calls. WriteFile fills a uniquely named temporary
 * file by way of WriteAll and only then gives it the final name, so a failed write leaves the
 * target as it was. ReadFile likewise sets its output only after reaching the end of the file.
 */
#include "engine/store/FileUtil.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace FileUtil
{
bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // After a short write only the rest is sent: 4 of 10 bytes written leaves 6 for the next
        // call.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool ReadFile(const std::string& path, std::string& out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat sb{};
    if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string data;
    // Only a hint: the loop reads until end of file, whatever size was reported.
    data.reserve(static_cast<std::size_t>(sb.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    out = std::move(data);
    return true;
}

bool WriteFile(const std::string& path, const std::string& bytes, bool overwrite)
{
    struct stat sb{};
    if (!overwrite && ::lstat(path.c_str(), &sb) == 0)
        return false;
    // The same folder keeps both names on one file system, as link() and rename() need.
    std::string tmp = path + ".partXXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    tmp = name.data();
    bool ok = WriteAll(fd, bytes);
    ::fchmod(fd, 0644);
    // close() stands first so that it runs even after a failed write; its own error counts as
    // well.
    ok = ::close(fd) == 0 && ok;
    if (ok && !overwrite) {
        // link() refuses an existing target, so a file that appeared meanwhile is never replaced.
        ok = ::link(tmp.c_str(), path.c_str()) == 0;
        ::unlink(tmp.c_str());
        return ok;
    }
    if (ok)
        ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(tmp.c_str());
    return ok;
}

std::string MakeTempDir(const std::string& prefix)
{
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec)
        base = "/tmp";
    std::string templ = (base / (prefix + "XXXXXX")).string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        return {};
    return name.data();
}
}  // namespace FileUtil
