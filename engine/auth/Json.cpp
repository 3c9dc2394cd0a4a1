/*
 * Reads one JSON object into a flat map with a single forward pass and no lookback.
 * ParseJsonObject walks the top-level members itself and hands each value to CReader, which
 * recurses through nested containers only to check them and find where they end, then copies their
 * source text. The reader's position is the only parsing state, so after a failed call it stands
 * somewhere inside the bad input and the whole parse is given up.
 */
#include "engine/auth/Json.h"

#include "config/FileUtil.h"
#include "engine/mime/Charset.h"

#include <cstdint>

namespace {

// A cursor over the text. It holds a view, not a copy, so the text must outlive the reader.
class CReader
{
public:
    explicit CReader(std::string_view t) : m_t(t) {}

    void SkipSpace()
    {
        while (m_p < m_t.size() &&
               (m_t[m_p] == ' ' || m_t[m_p] == '\t' || m_t[m_p] == '\n' || m_t[m_p] == '\r'))
            ++m_p;
    }
    bool AtEnd() const { return m_p >= m_t.size(); }
    // Skips whitespace first and consumes c only on a match; after false the cursor stands on the
    // next non-space character, so another Eat can test for something else there.
    bool Eat(char c)
    {
        SkipSpace();
        if (m_p < m_t.size() && m_t[m_p] == c) {
            ++m_p;
            return true;
        }
        return false;
    }
    // Gives '\0' at the end of the text, which matches none of the openers Value looks for, so a
    // missing value falls through to the empty-literal check and fails.
    char Peek()
    {
        SkipSpace();
        return m_p < m_t.size() ? m_t[m_p] : '\0';
    }

    bool String(std::string& out)
    {
        out.clear();
        if (!Eat('"'))
            return false;
        while (m_p < m_t.size()) {
            const char c = m_t[m_p++];
            if (c == '"')
                return true;
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would otherwise be
            // negative and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_p >= m_t.size())
                return false;
            const char e = m_t[m_p++];
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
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
            case 'u': {
                std::uint32_t cp = 0;
                if (!Hex4(cp))
                    return false;
                if (cp >= 0xD800 && cp < 0xDC00) {
                    std::uint32_t low = 0;
                    if (m_p + 1 >= m_t.size() || m_t[m_p] != '\\' || m_t[m_p + 1] != 'u')
                        return false;
                    m_p += 2;
                    if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return false;
                }
                mime::AppendUtf8(out, cp);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    // Any value; strings unescaped, the rest as the text it was written as.
    bool Value(std::string& out, int depth)
    {
        // Bounds the recursion, so deeply nested input ends in false and not in an exhausted
        // stack.
        if (depth > 64)
            return false;
        const char c = Peek();
        if (c == '"')
            return String(out);
        // Taken after Peek has skipped the whitespace, so the copied raw text begins at the value
        // itself.
        const std::size_t start = m_p;
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++m_p;
            std::string ignored;
            if (Eat(close)) {
                out.assign(m_t.substr(start, m_p - start));
                return true;
            }
            // A comma commits to another member: in {"a":1,} String finds no quote, and in [1,]
            // the literal scan comes back empty, so both trailing commas fail.
            do {
                if (c == '{' && (!String(ignored) || !Eat(':')))
                    return false;
                if (!Value(ignored, depth + 1))
                    return false;
            } while (Eat(','));
            if (!Eat(close))
                return false;
            out.assign(m_t.substr(start, m_p - start));
            return true;
        }
        // Lowercase letters are let through so that one scan serves numbers and the three words;
        // the checks below then sort out which it was. "nul" is scanned whole and refused.
        while (m_p < m_t.size()) {
            const char d = m_t[m_p];
            if (!((d >= '0' && d <= '9') || (d >= 'a' && d <= 'z') || d == '-' || d == '+' || d == '.' ||
                  d == 'E'))
                break;
            ++m_p;
        }
        out.assign(m_t.substr(start, m_p - start));
        if (out == "true" || out == "false" || out == "null")
            return true;
        if (out.empty() || out.find_first_not_of("0123456789-+.eE") != std::string::npos)
            return false;
        return out.front() == '-' || (out.front() >= '0' && out.front() <= '9');
    }

private:
    // Reads four hex digits, most significant first: 00e9 gives 0xE9. The length is checked up
    // front so the loop needs no bounds test.
    bool Hex4(std::uint32_t& v)
    {
        if (m_p + 4 > m_t.size())
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = FileUtil::HexValue(m_t[m_p++]);
            if (d < 0)
                return false;
            v = (v << 4) | static_cast<std::uint32_t>(d);
        }
        return true;
    }
    std::string_view m_t;
    std::size_t m_p = 0;
};

} // namespace

bool ParseJsonObject(std::string_view text, std::map<std::string, std::string>& out)
{
    out.clear();
    CReader r(text);
    if (!r.Eat('{'))
        return false;
    if (!r.Eat('}')) {
        do {
            std::string key, value;
            if (!r.String(key) || !r.Eat(':') || !r.Value(value, 0)) {
                out.clear();
                return false;
            }
            // emplace does not overwrite, so with a duplicate key the first value stays.
            out.emplace(std::move(key), std::move(value));
        } while (r.Eat(','));
        if (!r.Eat('}')) {
            out.clear();
            return false;
        }
    }
    // Without this check, a valid object followed by other text would be accepted.
    r.SkipSpace();
    if (!r.AtEnd()) {
        out.clear();
        return false;
    }
    return true;
}
