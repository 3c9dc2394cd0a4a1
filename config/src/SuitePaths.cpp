/*
 * Works out where the suite keeps its configuration, data and cache, and creates directories on
 * request. The three base paths follow the XDG variables with a fallback under the home directory,
 * and the profile paths are built on top of them. The path functions only compute strings; a
 * caller that needs the directory to exist passes the result to MakeDirs. A profile name has to
 * pass IsValidProfileName before it becomes part of a path.
 */
#include "config/SuitePaths.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SuitePaths {
namespace {

constexpr const char* kSuiteFolder = "/vantoric";

std::string Env(const char* name)
{
    // Unset and empty variables both come back as an empty string, and the callers treat them
    // alike.
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

std::string HomeDir()
{
    std::string home = Env("HOME");
    if (!home.empty())
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return "/tmp";
}

// The XDG base directory rule: a relative value is invalid and must be ignored.
std::string XdgDir(const char* variable, const char* fallbackUnderHome)
{
    std::string dir = Env(variable);
    if (dir.empty() || dir[0] != '/')
        dir = HomeDir() + fallbackUnderHome;
    // The suite folder brings its own leading slash, so "/x/cfg//" is trimmed to "/x/cfg" and
    // becomes "/x/cfg/vantoric".
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

bool IsDirectory(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string ConfigHome()
{
    return XdgDir("XDG_CONFIG_HOME", "/.config") + kSuiteFolder;
}
std::string DataHome()
{
    return XdgDir("XDG_DATA_HOME", "/.local/share") + kSuiteFolder;
}
std::string CacheHome()
{
    return XdgDir("XDG_CACHE_HOME", "/.cache") + kSuiteFolder;
}

std::string ProfileConfigDir(const std::string& profile)
{
    // An empty result signals an invalid name; check for it before appending to the path.
    return IsValidProfileName(profile) ? ConfigHome() + "/profiles/" + profile : std::string();
}

std::string ProfileDataDir(const std::string& profile)
{
    return IsValidProfileName(profile) ? DataHome() + "/profiles/" + profile : std::string();
}

bool IsValidProfileName(const std::string& profile)
{
    // The name becomes one path component: "." and ".." would point at the profiles folder itself
    // or its parent, and a slash would add a level.
    if (profile.empty() || profile.size() > 255 || profile == "." || profile == "..")
        return false;
    for (const char ch : profile) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the < 0x20
        // test; the cast lets names with such letters pass.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '/' || c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

bool MakeDirs(const std::string& path)
{
    if (path.empty())
        return false;
    if (IsDirectory(path))
        return true;
    // Creates the path one level at a time. For "/a/b" the search from index 1 finds the slash at
    // 2 and makes "/a"; the next finds none, so substr takes the whole "/a/b" and the loop ends.
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        const std::string part = path.substr(0, pos);
        if (part.empty() || part.back() == '/')
            continue; // doubled slashes
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST is also what mkdir() reports for a plain file of that name, so the final check makes
    // sure a directory is there.
    return IsDirectory(path);
}

std::string UserName()
{
    std::string name;
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_name != nullptr)
        name = pw->pw_name;
    // A login name that breaks the profile name rules is passed over for USER, and then for a
    // fixed name, so the result is a valid profile name in each case.
    if (!IsValidProfileName(name))
        name = Env("USER");
    if (!IsValidProfileName(name))
        name = "default";
    return name;
}

} // namespace SuitePaths
