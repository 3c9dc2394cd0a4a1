/*
 * Converts a CMail object to the top-level entries of a profile's mail.conf and back. Load resets
 * the object, then walks the file's entries and assigns each by its key; server entries go through
 * ReadServerField and are collected by the number in their key. Save builds a fresh set of entries
 * from the members and appends what ReadForRewrite kept from the file on disk, so the key names in
 * Load, Save and the list of known keys have to agree. SaveMailClient instead changes a single
 * entry of the loaded file and leaves the rest alone.
 */
#include "config/CMail.h"

#include "config/KeyValueFile.h"
#include "config/SuitePaths.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>

using SuiteConfigDetail::CKeyValueFile;
using SuiteConfigDetail::ParseInt;

namespace {

constexpr const char* kFileName = "/mail.conf";
constexpr const char* kServerPrefix = "server.";
// The length of "server." without its terminator. Load cuts the index and the field name out of a
// key by these lengths, so each has to change together with its prefix.
constexpr size_t kServerPrefixLen = 7;
constexpr const char* kOutgoingPrefix = "outgoing.";
constexpr size_t kOutgoingPrefixLen = 9;
constexpr const char* kClientKey = "client";

// Every top-level key this version writes; anything else in the file belongs to someone else and
// is carried over on Save.
const char* const kKnownKeys[] = {
    "name",
    "sendName",
    "client",
    "checkDefaultMailClient",
    "restrictEmail",
    "emptyTrash",
    "removeReadMail",
    "removeReadMailDays",
    "markAsRead",
    "markAsReadSeconds",
    "playSound",
    "playSoundFile",
    "spellCheck",
    "readFontName",
    "readFontSize",
    "readFontStyle",
    "writeFontName",
    "writeFontSize",
    "writeFontStyle",
    "checkEveryMinutes",
    "notifyOnly",
    "supportPageURL",
    "desktopNotification",
    "remoteContentSenders",
    "offerAccountSetup",
};

// Folds only A to Z, so the bytes of UTF-8 sequences stay intact and the locale plays no part.
// Remote content senders are stored and looked up through this function; if only one side folded
// differently, stored addresses would no longer match.
std::string LowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::vector<std::string> SplitWords(const std::string& v)
{
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word, which would otherwise never be pushed. Runs of spaces
    // give no empty words: "a@x  b@y" yields two.
    for (char c : v + ' ') {
        if (c == ' ') {
            if (!word.empty())
                words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is emptied before the next word
            // is collected.
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

bool StartsWith(const std::string& s, const char* prefix)
{
    // With start position 0, rfind can match only at the beginning, so the rest of the string is
    // not searched.
    return s.rfind(prefix, 0) == 0;
}

bool IsOurKey(const std::string& key)
{
    // Server keys are claimed by prefix rather than by exact name, so that the entries of an
    // account taken off the list disappear on the next Save, whatever index they had.
    if (StartsWith(key, kServerPrefix) || StartsWith(key, kOutgoingPrefix))
        return true;
    // A top-level key that Save writes but this list lacks would be kept from the old file and
    // appended after the new value; Load, where a later entry overrides an earlier one, would then
    // bring the old value back.
    for (const char* k : kKnownKeys)
        if (key == k)
            return true;
    return false;
}

std::string FilePath(const std::string& profile)
{
    // ProfileConfigDir is empty for an invalid name, which would make this "/mail.conf" in the
    // root folder. Callers therefore check IsValidProfileName first.
    return SuitePaths::ProfileConfigDir(profile) + kFileName;
}

// Reads a whole number within [lo, hi]; anything else leaves the default.
template <typename T> void ReadInt(const std::string& text, T& out, long long lo, long long hi)
{
    long long v = 0;
    // The range test runs on the wide type before the cast, so lo and hi must both fit T for the
    // value to survive it.
    if (ParseInt(text, v) && v >= lo && v <= hi)
        out = static_cast<T>(v);
}

// Accepts exactly these lower-case spellings; any other text, such as "True" or an empty value,
// leaves out as the caller set it.
void ReadBool(const std::string& text, bool& out)
{
    if (text == "1" || text == "true" || text == "yes")
        out = true;
    else if (text == "0" || text == "false" || text == "no")
        out = false;
}

std::string Bool(bool v)
{
    return v ? "1" : "0";
}

// Applies one field to a server that may already hold others, so the fields can come in any order.
// Most numeric and yes/no fields start from the server's current value, which a bad text then
// leaves in place. An unknown field name changes nothing.
void ReadServerField(CMailServer& s, const std::string& field, const std::string& value)
{
    if (field == "account")
        s.SetAccountName(value);
    else if (field == "role") {
        int r = s.GetRole();
        // The bounds are the first and last enumerators, so the cast back can only give a declared
        // role.
        ReadInt(value, r, ROLE_INCOMING_POP3, ROLE_OUTGOING_SMTP);
        s.SetRole(static_cast<EServerRole>(r));
    } else if (field == "host")
        s.SetIncomingServer(value);
    else if (field == "port") {
        // Starts from 0, not from the current port: a bad value such as 70000 ends as "none set",
        // and GetPortNumber then supplies the default.
        int p = 0;
        ReadInt(value, p, 0, 65535);
        s.SetPortNumber(p);
    } else if (field == "security") {
        int sec = s.GetSecurity();
        ReadInt(value, sec, SEC_NONE, SEC_TLS);
        s.SetSecurity(static_cast<EServerSecurity>(sec));
    } else if (field == "user")
        s.SetUserName(value);
    else if (field == "auth") {
        bool b = s.GetUseAuthentication();
        ReadBool(value, b);
        s.SetUseAuthentication(b);
    } else if (field == "authMethod") {
        if (value == "oauth2")
            s.SetAuthMethod(AUTHM_OAUTH2);
        else if (value == "password")
            s.SetAuthMethod(AUTHM_PASSWORD);
    } else if (field == "oauthProvider")
        s.SetOAuthProvider(value);
    else if (field == "oauthClientId")
        s.SetOAuthClientId(value);
    else if (field == "oauthAuthorizeUrl")
        s.SetOAuthAuthorizeUrl(value);
    else if (field == "oauthTokenUrl")
        s.SetOAuthTokenUrl(value);
    else if (field == "oauthScopes")
        s.SetOAuthScopes(value);
    else if (field == "pinnedCertificate")
        s.SetPinnedCertificate(value);
    else if (field == "leaveOnServer") {
        bool b = s.GetLeaveMailOnServer();
        ReadBool(value, b);
        s.SetLeaveMailOnServer(b);
    } else if (field == "skipLargerThanKB") {
        std::uint32_t kb = s.GetSkipLargerThanKB();
        ReadInt(value, kb, 0, UINT32_MAX);
        s.SetSkipLargerThanKB(kb);
    }
}

void WriteServer(CKeyValueFile& f, const std::string& prefix, const CMailServer& s)
{
    f.Set("", prefix + "account", s.GetAccountName());
    f.Set("", prefix + "role", std::to_string(s.GetRole()));
    f.Set("", prefix + "host", s.GetIncomingServer());
    // Writes the configured port, not GetPortNumber: a 0 stays 0 in the file, so the default keeps
    // following the role and security instead of being frozen at today's number.
    f.Set("", prefix + "port", std::to_string(s.GetConfiguredPort()));
    f.Set("", prefix + "security", std::to_string(s.GetSecurity()));
    f.Set("", prefix + "user", s.GetUserName());
    f.Set("", prefix + "auth", Bool(s.GetUseAuthentication()));
    f.Set("", prefix + "pinnedCertificate", s.GetPinnedCertificate());
    f.Set("", prefix + "authMethod", s.GetAuthMethod() == AUTHM_OAUTH2 ? "oauth2" : "password");
    // The OAuth fields are written only while the account uses OAuth2. Since the old server
    // entries are dropped on Save, switching an account to a password also removes them from the
    // file.
    if (s.GetAuthMethod() == AUTHM_OAUTH2) {
        f.Set("", prefix + "oauthProvider", s.GetOAuthProvider());
        f.Set("", prefix + "oauthClientId", s.GetOAuthClientId());
        f.Set("", prefix + "oauthAuthorizeUrl", s.GetOAuthAuthorizeUrl());
        f.Set("", prefix + "oauthTokenUrl", s.GetOAuthTokenUrl());
        f.Set("", prefix + "oauthScopes", s.GetOAuthScopes());
    }
    f.Set("", prefix + "leaveOnServer", Bool(s.GetLeaveMailOnServer()));
    f.Set("", prefix + "skipLargerThanKB", std::to_string(s.GetSkipLargerThanKB()));
    // The session password stays in memory and the stored one in the keyring: neither is written.
}

// Reads the file that is about to be replaced, keeping what this version does not own.
bool ReadForRewrite(const std::string& path, CKeyValueFile& kept)
{
    // A missing file is no failure: kept simply stays empty and the first Save creates the file.
    if (kept.Load(path) == CKeyValueFile::ELoad::Unreadable)
        return false;
    // Only entries outside any section can be ours; a key called "name" inside a section is kept.
    std::erase_if(kept.Entries(),
                  [](const SuiteConfigDetail::TEntry& e) { return e.section.empty() && IsOurKey(e.key); });
    return true;
}

} // namespace

void CMail::SetRemoteContentSenders(const std::vector<std::string>& senders)
{
    m_remoteSenders.clear();
    for (const std::string& a : senders) {
        // The list is stored as one line separated by spaces, so an address containing whitespace
        // would come back as several words. The unsigned char parameter matters because isspace is
        // undefined for negative values.
        if (a.empty() ||
            std::any_of(a.begin(), a.end(), [](unsigned char c) { return std::isspace(c) || c < 0x20; }))
            continue;
        const std::string lower = LowerAscii(a);
        if (std::find(m_remoteSenders.begin(), m_remoteSenders.end(), lower) == m_remoteSenders.end())
            m_remoteSenders.push_back(lower);
    }
}

bool CMail::HasAccount() const
{
    const auto hasHost = [](const CMailServer& s) { return !s.GetIncomingServer().empty(); };
    return hasHost(m_outgoing) || std::any_of(m_servers.begin(), m_servers.end(), hasHost);
}

bool CMail::IsRemoteContentSender(const std::string& address) const
{
    return !address.empty() && std::find(m_remoteSenders.begin(), m_remoteSenders.end(),
                                         LowerAscii(address)) != m_remoteSenders.end();
}

bool CMail::Load(const std::string& profile)
{
    *this = CMail();
    // The members are already back at their defaults here, so a rejected name also leaves the
    // profile name empty, and a later Save without a name fails.
    if (!SuitePaths::IsValidProfileName(profile))
        return false;
    // Set before the file is read, so that Save without a name knows its target even when the file
    // does not exist yet.
    m_profile = profile;

    CKeyValueFile f;
    switch (f.Load(FilePath(profile))) {
    case CKeyValueFile::ELoad::Missing:
        return true;
    case CKeyValueFile::ELoad::Unreadable:
        return false;
    case CKeyValueFile::ELoad::Loaded:
        break;
    }

    std::map<unsigned, CMailServer> servers; // by the index in the file, which orders them
    for (const auto& e : f.Entries()) {
        if (!e.section.empty())
            continue;
        const std::string& k = e.key;
        const std::string& v = e.value;
        if (StartsWith(k, kServerPrefix)) {
            // Looks for the dot that ends the index: in "server.12.host" it is at position 9,
            // which gives index 12 and field "host". An index part of more than six characters is
            // skipped, which keeps the number well inside unsigned.
            const auto dot = k.find('.', kServerPrefixLen);
            long long index = 0;
            if (dot == std::string::npos || dot - kServerPrefixLen > 6 ||
                !ParseInt(k.substr(kServerPrefixLen, dot - kServerPrefixLen), index) || index < 0)
                continue;
            // The first field seen for an index creates its server with the defaults of
            // CMailServer; later fields add to the same one.
            ReadServerField(servers[static_cast<unsigned>(index)], k.substr(dot + 1), v);
        } else if (StartsWith(k, kOutgoingPrefix))
            ReadServerField(m_outgoing, k.substr(kOutgoingPrefixLen), v);
        else if (k == "name")
            m_name = v;
        else if (k == "sendName")
            m_sendName = v;
        else if (k == kClientKey)
            ReadInt(v, m_client, INT_MIN, INT_MAX);
        else if (k == "checkDefaultMailClient")
            ReadBool(v, m_checkDefault);
        else if (k == "offerAccountSetup")
            ReadBool(v, m_offerAccountSetup);
        else if (k == "restrictEmail")
            ReadBool(v, m_restrictEmail);
        else if (k == "emptyTrash")
            ReadBool(v, m_emptyTrash);
        else if (k == "removeReadMail")
            ReadBool(v, m_removeReadMail);
        else if (k == "removeReadMailDays")
            ReadInt(v, m_removeReadMailDays, 0, INT_MAX);
        else if (k == "markAsRead")
            ReadBool(v, m_markAsRead);
        else if (k == "markAsReadSeconds") {
            // Negative is garbage like any other; too long a delay is read as the longest.
            long long seconds = 0;
            // Unlike ReadInt, which would drop a value that is too large, this caps it: 7200
            // becomes 3600, while -5 keeps the default of 2. The minimum is taken before the cast
            // so that a huge number cannot wrap.
            if (ParseInt(v, seconds) && seconds >= 0)
                m_markAsReadSeconds = static_cast<int>(std::min<long long>(seconds, kMaxMarkAsReadSeconds));
        } else if (k == "playSound")
            ReadInt(v, m_playSound, INT_MIN, INT_MAX);
        else if (k == "playSoundFile")
            m_playSoundFile = v;
        else if (k == "desktopNotification")
            ReadBool(v, m_desktopNotification);
        else if (k == "spellCheck")
            ReadBool(v, m_spellCheck);
        else if (k == "readFontName")
            m_readFont = v;
        else if (k == "readFontSize")
            ReadInt(v, m_readFontSize, 1, INT_MAX);
        else if (k == "readFontStyle")
            ReadInt(v, m_readFontStyle, 0, 15);
        else if (k == "writeFontName")
            m_writeFont = v;
        else if (k == "writeFontSize")
            ReadInt(v, m_writeFontSize, 1, INT_MAX);
        else if (k == "writeFontStyle")
            ReadInt(v, m_writeFontStyle, 0, 15);
        else if (k == "checkEveryMinutes")
            ReadInt(v, m_checkEveryMinutes, 0, INT_MAX);
        else if (k == "notifyOnly")
            ReadBool(v, m_notifyOnly);
        else if (k == "supportPageURL")
            m_supportURL = v;
        else if (k == "remoteContentSenders")
            SetRemoteContentSenders(SplitWords(v));
    }
    // The outgoing server is SMTP by definition, whatever the file says.
    m_outgoing.SetRole(ROLE_OUTGOING_SMTP);
    // The map iterates in ascending index order, so gaps close up: servers 2 and 5 become elements
    // 0 and 1, and the next Save numbers them that way.
    for (auto& [index, server] : servers)
        m_servers.push_back(std::move(server));
    return true;
}

bool CMail::Save(const std::string& profile) const
{
    const std::string& target = profile.empty() ? m_profile : profile;
    // The order matters: the name is checked before a folder is made from it.
    if (!SuitePaths::IsValidProfileName(target) ||
        !SuitePaths::MakeDirs(SuitePaths::ProfileConfigDir(target)))
        return false;
    const std::string path = FilePath(target);
    CKeyValueFile kept;
    if (!ReadForRewrite(path, kept))
        return false;

    // Starts empty rather than from the old file, so nothing of a removed server can linger.
    CKeyValueFile f;
    f.Set("", "name", m_name);
    f.Set("", "sendName", m_sendName);
    f.Set("", kClientKey, std::to_string(m_client));
    f.Set("", "checkDefaultMailClient", Bool(m_checkDefault));
    f.Set("", "offerAccountSetup", Bool(m_offerAccountSetup));
    f.Set("", "restrictEmail", Bool(m_restrictEmail));
    f.Set("", "emptyTrash", Bool(m_emptyTrash));
    f.Set("", "removeReadMail", Bool(m_removeReadMail));
    f.Set("", "removeReadMailDays", std::to_string(m_removeReadMailDays));
    f.Set("", "markAsRead", Bool(m_markAsRead));
    f.Set("", "markAsReadSeconds", std::to_string(m_markAsReadSeconds));
    f.Set("", "playSound", std::to_string(m_playSound));
    f.Set("", "playSoundFile", m_playSoundFile);
    f.Set("", "desktopNotification", Bool(m_desktopNotification));
    f.Set("", "spellCheck", Bool(m_spellCheck));
    f.Set("", "readFontName", m_readFont);
    f.Set("", "readFontSize", std::to_string(m_readFontSize));
    f.Set("", "readFontStyle", std::to_string(m_readFontStyle));
    f.Set("", "writeFontName", m_writeFont);
    f.Set("", "writeFontSize", std::to_string(m_writeFontSize));
    f.Set("", "writeFontStyle", std::to_string(m_writeFontStyle));
    f.Set("", "checkEveryMinutes", std::to_string(m_checkEveryMinutes));
    f.Set("", "notifyOnly", Bool(m_notifyOnly));
    f.Set("", "supportPageURL", m_supportURL);
    std::string senders;
    for (const std::string& a : m_remoteSenders)
        senders += (senders.empty() ? "" : " ") + a;
    f.Set("", "remoteContentSenders", senders);
    WriteServer(f, kOutgoingPrefix, m_outgoing);
    for (size_t i = 0; i < m_servers.size(); ++i)
        WriteServer(f, kServerPrefix + std::to_string(i) + '.', m_servers[i]);
    // The kept entries follow in their old order; none can override a value above, because
    // ReadForRewrite has removed the keys that Save owns.
    for (auto& e : kept.Entries())
        f.Entries().push_back(std::move(e));
    return f.Save(path);
}

bool CMail::SaveMailClient(const std::string& profile) const
{
    const std::string& target = profile.empty() ? m_profile : profile;
    if (!SuitePaths::IsValidProfileName(target) ||
        !SuitePaths::MakeDirs(SuitePaths::ProfileConfigDir(target)))
        return false;
    const std::string path = FilePath(target);
    CKeyValueFile f;
    if (f.Load(path) == CKeyValueFile::ELoad::Unreadable)
        return false;
    // Works on the file as it is on disk, so other unsaved changes in this object are not written.
    // If there was no file, the new one holds this key alone and Load gives defaults for the rest.
    f.Set("", kClientKey, std::to_string(m_client));
    return f.Save(path);
}

std::string GetVantoricMailClient(int index)
{
    switch (index) {
    case 0:
        return "vantoric";
    case 1:
        return "other"; // whatever program the desktop's own mailto handler names
    // Load accepts any int for the client, so an index without a program can reach this point.
    default:
        return {};
    }
}
