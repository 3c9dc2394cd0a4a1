#pragma once
// The suite's one key=value text format: mail.conf, profile.conf, oauth-providers.conf and the
// registration store (registry.ini).
//
//   # comment
//   key=value            (entries before any header belong to section "")
//   [section]
//   key=value
//
// Values, keys and section names are escaped so that any byte string round-trips: backslash,
// control characters and the characters that carry meaning in this format become \\, \n, \r, \t or
// \xHH. Lines that do not parse are skipped, so a damaged file loses only its damaged lines.

#include <string>
#include <vector>

namespace SuiteConfigDetail {

struct TEntry
{
    std::string section;
    std::string key;
    std::string value;
};

class CKeyValueFile
{
public:
    enum class ELoad
    {
        Loaded,
        Missing,    // no such file: an empty set of entries
        Unreadable, // the file exists but cannot be read (a directory, no permission, I/O error)
    };

    ELoad Load(const std::string& path);
    // Writes all entries to path atomically: a temp file in the same folder (mode 0600), fsync,
    // rename over the old file, fsync of the folder. On failure the old file is left as it was and
    // no temp file remains. The folder must exist.
    bool Save(const std::string& path) const;

    // The first entry with that section and key, or nullptr.
    const std::string* Find(const std::string& section, const std::string& key) const;
    // Replaces the first matching entry (dropping later duplicates) or appends one.
    void Set(const std::string& section, const std::string& key, const std::string& value);
    void Remove(const std::string& section, const std::string& key);

    std::vector<TEntry>& Entries() { return m_entries; }
    const std::vector<TEntry>& Entries() const { return m_entries; }

    static std::string Escape(const std::string& raw, const char* special);
    static std::string Unescape(const std::string& text);

private:
    std::vector<TEntry> m_entries;
};

// Parses a whole decimal integer (optional leading '-'); false on anything else or overflow.
bool ParseInt(const std::string& text, long long& out);

} // namespace SuiteConfigDetail
