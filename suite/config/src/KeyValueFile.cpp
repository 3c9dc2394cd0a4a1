/*
 * Keeps settings as key=value lines grouped under [section] headers, held in memory as one flat,
 * ordered list of entries. Load rebuilds that list from a file, Find, Set and Remove work on it
 * alone, and changes reach the disk only when Save writes the whole list out. Escape and Unescape
 * are the two halves of the line format, so text holding line breaks or separators still fits on
 * one line. Comment lines are not kept in the list, so a Load followed by a Save drops them.
 */
#include "suite/KeyValueFile.h"

#include "suite/FileUtil.h"

#include <cerrno>
#include <charconv>
#include <cstring>

namespace SuiteConfigDetail {
namespace {

// Characters that would change how a line parses, per position.
constexpr const char* kKeySpecial = "=[]#;";
constexpr const char* kSectionSpecial = "[]";
constexpr const char* kValueSpecial = "";

using FileUtil::HexValue;

} // namespace

// Unescape must undo whatever this writes, so a new escape has to be added to both. The backslash
// itself is doubled first of all, otherwise a literal backslash followed by n would come back as a
// line break.
std::string CKeyValueFile::Escape(const std::string& raw, const char* special)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(raw.size());
    for (const char ch : raw) {
        // Where char is signed, UTF-8 bytes are negative: they would pass the c < 0x20 test and
        // index hex[] out of range.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7F || std::strchr(special, ch) != nullptr) {
            // Two uppercase hex digits, high half first: '=' is 0x3D, so the key a=b becomes
            // a\x3Db and Load's search for the first '=' cannot stop inside it.
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else
            out += ch; // UTF-8 sequences pass through untouched
    }
    return out;
}

std::string CKeyValueFile::Unescape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A lone backslash at the very end has nothing to escape and stays as it is.
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const char e = text[++i];
        switch (e) {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x':
            // i stands on the x here, so both digits must lie inside the text. For \x3D the result
            // is 3 * 16 + 13 = 61, which is '='.
            if (i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
                out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
                i += 2;
                break;
            }
            [[fallthrough]];
        default:
            // An escape we never write: keep it literally rather than guess.
            out += '\\';
            out += e;
        }
    }
    return out;
}

CKeyValueFile::ELoad CKeyValueFile::Load(const std::string& path)
{
    // Cleared before reading, so a failed load leaves no entries rather than the old ones.
    m_entries.clear();
    std::string data;
    // errno is examined straight after the read, before another call can overwrite it.
    if (!FileUtil::ReadFile(path, data))
        return errno == ENOENT ? ELoad::Missing : ELoad::Unreadable;

    std::string section;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find('\n', pos);
        if (end == std::string::npos)
            end = data.size();
        std::string line = data.substr(pos, end - pos);
        pos = end + 1;
        // Accepts CRLF files. No value loses data by this, since Escape writes a real carriage
        // return as \r.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        // A header without its closing bracket is skipped, and the entries after it stay in the
        // section before.
        if (line[0] == '[') {
            if (line.back() == ']' && line.size() >= 2)
                section = Unescape(line.substr(1, line.size() - 2));
            continue;
        }
        const auto eq = line.find('=');
        // Blanks around '=' are not trimmed: "a = b" gives the key "a " and the value " b".
        if (eq == std::string::npos || eq == 0)
            continue;
        m_entries.push_back({section, Unescape(line.substr(0, eq)), Unescape(line.substr(eq + 1))});
    }
    return ELoad::Loaded;
}

bool CKeyValueFile::Save(const std::string& path) const
{
    std::string text;
    // Entries of section "" must come first: they have no header of their own.
    for (int pass = 0; pass < 2; ++pass) {
        const std::string* current = nullptr;
        for (const auto& e : m_entries) {
            // Pass 0 takes only entries without a section, pass 1 only those with one.
            if ((pass == 0) != e.section.empty())
                continue;
            // A header is written whenever the section differs from the previous entry's, so a
            // section whose entries are scattered gets several headers, which Load accepts.
            if (pass == 1 && (current == nullptr || *current != e.section)) {
                text += "\n[" + Escape(e.section, kSectionSpecial) + "]\n";
                current = &e.section;
            }
            text += Escape(e.key, kKeySpecial) + '=' + Escape(e.value, kValueSpecial) + '\n';
        }
    }

    return FileUtil::WriteFile(path, text, true, 0600);
}

// The first match wins when a file repeats a key. The pointer leads into the list, so use it
// before the next Load, Set or Remove.
const std::string* CKeyValueFile::Find(const std::string& section, const std::string& key) const
{
    for (const auto& e : m_entries)
        if (e.section == section && e.key == key)
            return &e.value;
    return nullptr;
}

void CKeyValueFile::Set(const std::string& section, const std::string& key, const std::string& value)
{
    bool found = false;
    // The first match takes the new value and later duplicates are erased, which leaves one entry
    // for the pair.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->section == section && it->key == key) {
            if (found) {
                it = m_entries.erase(it);
                continue;
            }
            it->value = value;
            found = true;
        }
        ++it;
    }
    if (!found) {
        // Keep a section's entries together so the file stays readable.
        auto last = m_entries.end();
        // An unknown section leaves last at the end, so its first entry is appended.
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->section == section)
                last = it + 1;
        m_entries.insert(last, {section, key, value});
    }
}

void CKeyValueFile::Remove(const std::string& section, const std::string& key)
{
    std::erase_if(m_entries, [&](const TEntry& e) { return e.section == section && e.key == key; });
}

// Accepts a whole decimal number with an optional minus sign; blanks, a plus sign, trailing text
// and values too large for long long give false. Use out only after true: "12ab" returns false but
// has already set it to 12.
bool ParseInt(const std::string& text, long long& out)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first == last)
        return false;
    const auto [ptr, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && ptr == last;
}

} // namespace SuiteConfigDetail
