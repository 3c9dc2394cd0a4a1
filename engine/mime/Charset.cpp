/*
 * Converts text from a declared or unknown charset to UTF-8. ToUtf8 lower-cases the label and
 * picks one of three routes: a guess between UTF-8 and windows-1252, repair of text already
 * labelled UTF-8, or iconv, first with the label and then with GMime's alias for it. When neither
 * name opens a converter, it falls back to the guess. Utf8SequenceLength is the one judge of what
 * counts as valid, and both the check and the repair walk the text with it. No state is kept
 * between calls apart from what gmw::Init sets up once.
 */
#include "engine/mime/Charset.h"

#include "engine/mime/GMimeWrap.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace mime {
namespace {

// Length of the valid UTF-8 sequence at p (1..4), or 0 when it is not one.
std::size_t Utf8SequenceLength(const unsigned char* p, std::size_t left)
{
    // Reads p[0] without looking at left, so callers must have at least one byte left; both loops
    // below run only while left > 0.
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    std::size_t n = 0;
    std::uint32_t cp = 0;
    // C0 and C1 are left out because they could only start overlong forms of ASCII, so a two-byte
    // sequence needs no range check later. Bytes 80..BF are continuation bytes and cannot start a
    // sequence.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else
        return 0;
    // A sequence cut off by the end of the text is invalid; this test also keeps the loop below
    // from reading past the end.
    if (left < n)
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits. For E2 82 AC, cp goes from 2 to 0x82 to 0x20AC,
        // the euro sign.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// U+FFFD, the replacement character, written out as its three UTF-8 bytes.
const char kReplacement[] = "\xEF\xBF\xBD";

std::string Lower(std::string_view s)
{
    std::string r(s);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes from 0x80 up would be as a signed char.
    std::transform(r.begin(), r.end(), r.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return r;
}

// True for labels that say too little to be believed. The match is exact, so cs must already be
// lower case, as ToUtf8 makes it.
bool IsGuessLabel(const std::string& cs)
{
    static const char* const kLabels[] = {"",
                                          "us-ascii",
                                          "ascii",
                                          "us_ascii",
                                          "ansi_x3.4-1968",
                                          "iso-8859-1",
                                          "iso8859-1",
                                          "iso_8859-1",
                                          "latin1",
                                          "latin-1",
                                          "l1",
                                          "windows-1252",
                                          "cp1252",
                                          "x-unknown",
                                          "unknown",
                                          "unknown-8bit",
                                          "x-user-defined",
                                          "8bit",
                                          "default",
                                          "none"};
    return std::find(std::begin(kLabels), std::end(kLabels), cs) != std::end(kLabels);
}

// iconv from charset to UTF-8; false when iconv knows no such charset. Bytes the charset cannot
// read become U+FFFD, so a broken part still shows what it can.
bool IconvToUtf8(std::string_view bytes, const char* charset, std::string& out)
{
    iconv_t cd = iconv_open("UTF-8", charset);
    // iconv_open reports failure as (iconv_t)-1, not as null. out is still untouched here, so the
    // caller can try another name with the same string.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    out.clear();
    out.reserve(bytes.size() + bytes.size() / 2 + 16);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buf[8192];
    bool flushed = false;
    // Each round converts into a fresh buf and appends what was produced. Once the input is used
    // up, one more call without input makes iconv write what it still holds back; the loop ends
    // when that call succeeds.
    while (!flushed) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        std::size_t r;
        if (inLeft > 0) {
            r = iconv(cd, &in, &inLeft, &o, &oLeft);
        } else {
            r = iconv(cd, nullptr, nullptr, &o, &oLeft);
            flushed = true;
        }
        // Appended before the error is looked at, so text converted ahead of a bad byte keeps its
        // place before the U+FFFD.
        out.append(buf, static_cast<std::size_t>(o - buf));
        if (r == static_cast<std::size_t>(-1)) {
            // buf was full, which is no fault in the text: iconv has moved in and inLeft past what
            // it used, and the next round goes on from there. If the final flush was what ran out
            // of room, it must run again.
            if (errno == E2BIG) {
                flushed = false;
                continue;
            }
            // EILSEQ or EINVAL (truncated sequence at the end): skip one byte and go on.
            out += kReplacement;
            if (inLeft > 0) {
                ++in;
                --inLeft;
            }
            // Puts the converter back in its initial shift state, so a broken sequence does not
            // affect how the following bytes are read.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            flushed = false;
        }
    }
    iconv_close(cd);
    return true;
}

} // namespace

void AppendUtf8(std::string& out, std::uint32_t cp)
{
    // Six bits go into each continuation byte and the rest into the lead byte. 0x20AC takes the
    // third branch: E0|2, 80|02, 80|2C, giving E2 82 AC.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsValidUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t left = text.size();
    while (left > 0) {
        const std::size_t n = Utf8SequenceLength(p, left);
        if (n == 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

std::string MakeValidUtf8(std::string_view text)
{
    if (IsValidUtf8(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t left = text.size();
    while (left > 0) {
        const std::size_t n = Utf8SequenceLength(p, left);
        // Only one byte is skipped, so a valid character right after the bad one is still found.
        // E2 82 41 gives two U+FFFD and then "A".
        if (n == 0) {
            out += kReplacement;
            ++p;
            --left;
        } else {
            out.append(reinterpret_cast<const char*>(p), n);
            p += n;
            left -= n;
        }
    }
    return out;
}

std::string Windows1252ToUtf8(std::string_view bytes)
{
    // 0x80..0x9F; zero marks the bytes windows-1252 leaves undefined (kept as latin-1).
    static const std::uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (unsigned char c : bytes) {
        // ASCII is copied, 0x80..0x9F go through the table, and the rest equal their latin-1 code
        // points. 0x93 reads index 19 and becomes U+201C, 0x81 finds zero and becomes U+0081, and
        // 0xE9 becomes U+00E9.
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0xA0 && kHigh[c - 0x80] != 0)
            AppendUtf8(out, kHigh[c - 0x80]);
        else
            AppendUtf8(out, c);
    }
    return out;
}

std::string GuessToUtf8(std::string_view bytes)
{
    // UTF-8 is tried first because its check can fail, while windows-1252 accepts any bytes. A
    // lone E9 followed by a letter is not valid UTF-8, so it is read as windows-1252.
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    return Windows1252ToUtf8(bytes);
}

std::string ToUtf8(std::string_view bytes, std::string_view charset)
{
    const std::string cs = Lower(charset);
    if (IsGuessLabel(cs))
        return GuessToUtf8(bytes);
    // Text labelled UTF-8 is repaired and not guessed, so one bad byte costs one U+FFFD and does
    // not turn the rest into windows-1252.
    if (cs == "utf-8" || cs == "utf8" || cs == "unicode-1-1-utf-8")
        return MakeValidUtf8(bytes);
    std::string out;
    if (IconvToUtf8(bytes, cs.c_str(), out))
        return MakeValidUtf8(out);
    // GMime knows the aliases mail uses that iconv does not (ks_c_5601-1987, x-sjis ...).
    gmw::Init();
    const char* alias = g_mime_charset_iconv_name(cs.c_str());
    // The alias may be unknown to iconv as well; then the text is guessed like text without a
    // usable label.
    if (alias && IconvToUtf8(bytes, alias, out))
        return MakeValidUtf8(out);
    return GuessToUtf8(bytes);
}

} // namespace mime
