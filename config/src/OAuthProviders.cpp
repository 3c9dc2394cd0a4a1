/*
 * Builds the OAuth2 settings for a mail account from up to two provider files and the account's
 * own fields. All merges the shipped file first and the user's file second, Find picks one
 * provider by name from that result, and ForAccount lays the account's values on top and checks
 * the outcome. The precedence is therefore account, then user file, then shipped file. Nothing is
 * cached: each lookup reads the files again, so an edit takes effect on the next call.
 */
#include "config/OAuthProviders.h"

#include "config/KeyValueFile.h"
#include "config/SuitePaths.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using SuiteConfigDetail::CKeyValueFile;

namespace {

constexpr const char* kFileName = "oauth-providers.conf";

bool IsFile(const std::string& path)
{
    struct stat st
    {
    };
    // stat() follows symbolic links, so a link to a regular file is accepted.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ExecutableDir()
{
    char buf[4096];
    // readlink() writes no terminating zero, so the string is built from the returned length. If
    // /proc cannot be read the result is empty and ShippedFile moves on to the data directories.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    std::string path(buf, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Folds one file into the list, key by key. If the shipped file gives a section its title and
// scopes and the user's file gives the same section just a clientId, the result holds all three. A
// file that does not load leaves the list unchanged.
void Merge(const std::string& path, std::vector<TOAuthProvider>& into)
{
    CKeyValueFile f;
    if (f.Load(path) != CKeyValueFile::ELoad::Loaded)
        return;
    for (const auto& e : f.Entries()) {
        // Keys without a section have no provider to belong to.
        if (e.section.empty())
            continue;
        auto it = into.begin();
        // The linear search keeps providers in the order they were first seen, and a section that
        // appears again extends its existing entry instead of adding a duplicate.
        while (it != into.end() && it->name != e.section)
            ++it;
        if (it == into.end()) {
            into.push_back({});
            it = into.end() - 1;
            it->name = e.section;
        }
        if (e.key == "title")
            it->title = e.value;
        else if (e.key == "authorize")
            it->authorizeUrl = e.value;
        else if (e.key == "token")
            it->tokenUrl = e.value;
        else if (e.key == "scopes")
            it->scopes = e.value;
        else if (e.key == "clientId")
            it->clientId = e.value;
        else if (e.key == "domains")
            it->domains = e.value;
        else if (e.key == "pop3")
            it->pop3 = e.value;
        else if (e.key == "smtp")
            it->smtp = e.value;
    }
}

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

// https anywhere; plain http only to this machine's loopback address, where nothing crosses a wire.
bool TrustedEndpoint(const std::string& url)
{
    if (StartsWith(url, "https://"))
        return url.size() > 8;
    return StartsWith(url, "http://127.0.0.1:") || StartsWith(url, "http://127.0.0.1/") ||
           StartsWith(url, "http://[::1]:") || StartsWith(url, "http://localhost:");
}

} // namespace

namespace OAuthProviders {

std::string ShippedFile()
{
    const std::string exeDir = ExecutableDir();
    if (!exeDir.empty()) {
        // The path relative to the executable comes first, so a program run from its own install
        // tree finds the file of that tree before a system-wide one.
        std::string beside = exeDir + "/../share/vantoric/" + kFileName;
        if (IsFile(beside))
            return beside;
    }
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs != nullptr && *dirs != '\0' ? dirs : "/usr/local/share:/usr/share";
    std::size_t pos = 0;
    // With "/a:/b" the first round takes "/a" and sets pos to 3. The second finds no colon, uses
    // the size 5 as the end, takes "/b" and sets pos to 6, which ends the loop.
    while (pos <= list.size()) {
        std::size_t colon = list.find(':', pos);
        if (colon == std::string::npos)
            colon = list.size();
        const std::string dir = list.substr(pos, colon - pos);
        pos = colon + 1;
        // The XDG rule calls for absolute paths, so empty and relative items are skipped.
        if (dir.empty() || dir.front() != '/')
            continue;
        std::string candidate = dir + "/vantoric/" + kFileName;
        if (IsFile(candidate))
            return candidate;
    }
    return {};
}

std::string UserFile()
{
    return SuitePaths::ConfigHome() + "/" + kFileName;
}

std::vector<TOAuthProvider> All()
{
    std::vector<TOAuthProvider> out;
    const std::string shipped = ShippedFile();
    if (!shipped.empty())
        Merge(shipped, out);
    // The user's file must come second, because later values overwrite earlier ones. It needs no
    // existence check, since Merge ignores a file that does not load.
    Merge(UserFile(), out);
    return out;
}

bool Find(const std::string& name, TOAuthProvider& out)
{
    // All returns a fresh list that lives as long as the loop, so the match can be moved out. out
    // is untouched when the name is not found.
    for (TOAuthProvider& p : All()) {
        if (p.name == name) {
            out = std::move(p);
            return true;
        }
    }
    return false;
}

bool ForAccount(const CMailServer& account, TOAuthProvider& out, std::string& error)
{
    // Clears what an earlier call may have left, so an account that names no provider starts from
    // empty fields and relies on its own values alone.
    out = {};
    const std::string& name = account.GetOAuthProvider();
    if (!name.empty() && !Find(name, out)) {
        error = "The OAuth2 provider \"" + name + "\" is not in the providers file.";
        return false;
    }
    // An empty account field means "not set" and keeps the provider's value; a filled one replaces
    // it.
    if (!account.GetOAuthAuthorizeUrl().empty())
        out.authorizeUrl = account.GetOAuthAuthorizeUrl();
    if (!account.GetOAuthTokenUrl().empty())
        out.tokenUrl = account.GetOAuthTokenUrl();
    if (!account.GetOAuthScopes().empty())
        out.scopes = account.GetOAuthScopes();
    if (!account.GetOAuthClientId().empty())
        out.clientId = account.GetOAuthClientId();
    const std::string who = name.empty() ? std::string("this account") : "the provider \"" + name + "\"";
    if (out.authorizeUrl.empty() || out.tokenUrl.empty()) {
        error = "No sign-in endpoints are set for " + who + ".";
        return false;
    }
    // The check runs after the merge, so it covers an endpoint whether it came from a provider
    // file or from the account. Empty URLs were reported above with their own message.
    if (!TrustedEndpoint(out.tokenUrl) || !TrustedEndpoint(out.authorizeUrl)) {
        error = "The sign-in endpoints of " + who + " must use https.";
        return false;
    }
    if (out.clientId.empty()) {
        error = "No OAuth2 client id is set for " + who +
                ": give one with --client-id, or ask the distributor of this program for one.";
        return false;
    }
    return true;
}

} // namespace OAuthProviders
