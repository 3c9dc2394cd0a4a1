/*
 * Writes bytes to one named file in a folder, either under the first free numbered name or in
 * place of an existing file. WriteFileInFolder first refuses a name that is not a single path
 * component and a folder that cannot be opened. Unique mode then creates the file relative to the
 * open folder, while replace mode hands the joined path to FileUtil::WriteFile.
 */
#include "engine/mime/SafeFile.h"

#include "config/FileUtil.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mime {
namespace {

class CFd
{
public:
    explicit CFd(int fd = -1) : m_fd(fd) {}
    ~CFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// close can be the first call to report a failed write, so its result counts. release gives up
// ownership first, which keeps the destructor from closing the same number twice.
bool CloseChecked(CFd& fd)
{
    return ::close(fd.release()) == 0;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

bool IsSingleName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// With O_EXCL an existing entry, even a dangling link, fails with EEXIST, so testing a name and
// taking it are one step.
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
// Mail content is private: the owner only, wherever it lands.
constexpr mode_t kMode = 0600;

} // namespace

// A leading dot starts no extension: ".bashrc" becomes ".bashrc (2)". For "a.tar.gz" dot moves
// from 5 back to 1, giving "a (2).tar.gz".
std::string NumberedName(const std::string& name, int n)
{
    std::size_t dot = name.rfind('.');
    if (dot == 0 || dot == std::string::npos) {
        dot = name.size();
    } else {
        // Keep double extensions whole where the first is short and common (.tar.gz).
        const std::size_t prev = name.rfind('.', dot - 1);
        if (prev != std::string::npos && prev > 0 && name.compare(prev, 4, ".tar") == 0 && dot == prev + 4)
            dot = prev;
    }
    return name.substr(0, dot) + " (" + std::to_string(n) + ")" + name.substr(dot);
}

bool WriteFileInFolder(const std::string& folder, const std::string& name, std::string_view bytes,
                       bool unique, std::string& outPath)
{
    if (!IsSingleName(name))
        return false;
    CFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return false;

    if (unique) {
        // Only a taken name leads to another try; a different error ends the search, as does
        // running out of numbers after 9999.
        for (int n = 1; n < 10000; ++n) {
            const std::string candidate = n == 1 ? name : NumberedName(name, n);
            CFd fd(::openat(dir.get(), candidate.c_str(), kCreateFlags, kMode));
            if (fd.get() < 0) {
                if (errno == EEXIST)
                    continue;
                return false;
            }
            const bool ok = FileUtil::WriteAll(fd.get(), bytes);
            // CloseChecked stands first so that the descriptor is closed even when the write
            // failed.
            if (!CloseChecked(fd) || !ok) {
                ::unlinkat(dir.get(), candidate.c_str(), 0);
                return false;
            }
            outPath = JoinPath(folder, candidate);
            return true;
        }
        return false;
    }

    // Replace: rename replaces a link itself rather than what it points to, and fails on a folder.
    const std::string path = JoinPath(folder, name);
    if (!FileUtil::WriteFile(path, bytes, true, kMode))
        return false;
    outPath = path;
    return true;
}

} // namespace mime
