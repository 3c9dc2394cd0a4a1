#pragma once
// Small text helpers shared by the person lists and the filter rules: ASCII case folding (UTF-8
// bytes above 0x7F pass unchanged, so folding never breaks a multibyte sequence), trimming and
// UTF-8 checks.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace textfold {
inline char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = Lower(c);
    return out;
}

inline bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

// needleLower must already be folded.
inline bool ContainsFolded(std::string_view haystackLower, std::string_view needleLower)
{
    return haystackLower.find(needleLower) != std::string_view::npos;
}

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

inline std::string Trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}

// Code points of valid UTF-8, or npos when s is not valid UTF-8 (overlong forms and surrogates refused).
inline std::size_t Utf8Length(std::string_view s)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        unsigned cp = 0;
        if (c < 0x80) {
            n = 1;
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            n = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 4;
            cp = c & 0x07;
        } else {
            return std::string_view::npos;
        }
        if (i + n > s.size())
            return std::string_view::npos;
        for (std::size_t k = 1; k < n; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return std::string_view::npos;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return std::string_view::npos;
        i += n;
        ++count;
    }
    return count;
}

// The first maxChars code points of valid UTF-8 s.
inline std::string Utf8Prefix(std::string_view s, std::size_t maxChars)
{
    std::size_t i = 0, chars = 0;
    while (i < s.size() && chars < maxChars) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        i += n;
        ++chars;
    }
    return std::string(s.substr(0, std::min(i, s.size())));
}
} // namespace textfold
