/*
 * Turns HTML mail into plain text and back, adjusts an HTML body's charset declaration, and finds
 * or replaces its cid: references. HtmlToText scans the markup once without building a tree:
 * TagEnd finds where each tag stops, DecodeEntities resolves the text between tags, and CTextOut
 * handles spacing and line breaks. Gumbo is used only to look up named references, with the
 * answers cached per thread. The cid functions share ForEachCid, so the ids that CidReferences
 * returns have the form RewriteCidReferences looks up. Searches ignore ASCII case and expect a
 * lower-case needle.
 */
#include "engine/mime/HtmlText.h"

#include "config/FileUtil.h"
#include "engine/mime/Charset.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gumbo.h>
#include <set>
#include <unordered_map>

namespace mime {
namespace {

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only s is lower-cased, so prefix must be given in lower case. Nothing is checked after the
// match: "<head" also matches "<header", and callers that care must look at the next character.
bool StartsWithNoCase(std::string_view s, std::size_t pos, std::string_view prefix)
{
    if (pos + prefix.size() > s.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(s[pos + i]) != prefix[i])
            return false;
    return true;
}

std::size_t FindNoCase(std::string_view s, std::string_view needle, std::size_t from = 0)
{
    // An empty needle counts as not found, which keeps loops that step by the match from standing
    // still.
    if (needle.empty() || s.size() < needle.size())
        return std::string_view::npos;
    for (std::size_t i = from; i + needle.size() <= s.size(); ++i)
        if (StartsWithNoCase(s, i, needle))
            return i;
    return std::string_view::npos;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void AppendCodePoint(std::string& out, std::uint32_t cp)
{
    // NUL, surrogates and numbers past U+10FFFF have no valid UTF-8 form, so they become U+FFFD.
    // This also meets AppendUtf8's condition that it gets a valid scalar value.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp >= 0x80 && cp <= 0x9F) {
        // HTML reads these references as windows-1252, as browsers do.
        const char byte = static_cast<char>(cp);
        out += Windows1252ToUtf8(std::string_view(&byte, 1));
        return;
    }
    AppendUtf8(out, cp);
}

struct TNamedReference
{
    // Counted from the '&' and including the ';' when the reference takes it, so a caller can step
    // over exactly this many characters.
    std::size_t length = 0; // characters of the candidate the reference takes; 0 when none
    std::string value;
};

// The HTML5 parser's own reading of a named reference: it keeps the full table (two thousand names,
// some of two code points, and the legacy ones a browser takes without ';', longest match first,
// so "&notit;" is "¬it;"). candidate is "&name" or "&name;".
TNamedReference ParseNamedReference(std::string_view candidate)
{
    // A letter first so that a reference decoding to white space is text and not skipped
    // before the body starts.
    // Appended rather than "x" + std::string(candidate): GCC 12 at -O3 reports a false overlap
    // (-Werror=restrict) inside operator+ of a literal and a temporary.
    std::string html;
    html.reserve(candidate.size() + 1);
    html += 'x';
    html += candidate;
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    std::string decoded;
    if (output && output->root && output->root->type == GUMBO_NODE_ELEMENT) {
        // The parser builds a whole document around the snippet, so the decoded text sits in the
        // body element under the root, beside a head.
        const GumboVector& sections = output->root->v.element.children;
        for (unsigned int s = 0; s < sections.length; ++s) {
            const auto* section = static_cast<const GumboNode*>(sections.data[s]);
            if (section->type != GUMBO_NODE_ELEMENT || section->v.element.tag != GUMBO_TAG_BODY)
                continue;
            const GumboVector& children = section->v.element.children;
            for (unsigned int c = 0; c < children.length; ++c) {
                const auto* child = static_cast<const GumboNode*>(children.data[c]);
                if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE)
                    decoded += child->v.text.text;
            }
        }
    }
    // The tree owns the text that was read above; decoded is a copy, so it outlives the tree.
    if (output)
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    TNamedReference ref;
    if (decoded.size() < 1 || decoded[0] != 'x' || decoded.compare(1, std::string::npos, candidate) == 0)
        return ref; // unknown: stays as written
    decoded.erase(0, 1);
    // What the reference did not take (letters, digits, ';') comes back unchanged at the end;
    // no value a reference may end without ';' ends in one of those.
    std::size_t kept = 0;
    // Counts the common tail of input and output. For "&notit;" the output is "¬it;" and the
    // shared tail "it;" has three characters, so the reference took 7 - 3 = 4, "&not". The limit
    // of size - 1 keeps the '&' out of the tail.
    while (kept < candidate.size() - 1 && kept < decoded.size() &&
           candidate[candidate.size() - 1 - kept] == decoded[decoded.size() - 1 - kept])
        ++kept;
    ref.length = candidate.size() - kept;
    ref.value = decoded.substr(0, decoded.size() - kept);
    return ref;
}

const TNamedReference& LookUpName(std::string_view candidate)
{
    // A parse per reference is dear next to a table look-up, and mail repeats the same few
    // names; each thread keeps its own answers.
    thread_local std::unordered_map<std::string, TNamedReference> cache;
    auto it = cache.find(std::string(candidate));
    if (it != cache.end())
        return it->second;
    // Names come from the mail, so the number of different ones has no natural limit; emptying the
    // map at 4096 entries bounds its memory.
    if (cache.size() >= 4096)
        cache.clear();
    return cache.emplace(std::string(candidate), ParseNamedReference(candidate)).first->second;
}

// Decodes the reference at text[pos] == '&'; returns the characters consumed (0 when it is not one).
std::size_t DecodeOne(std::string_view text, std::size_t pos, std::string& out)
{
    std::size_t i = pos + 1;
    if (i < text.size() && text[i] == '#') {
        ++i;
        const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        if (hex)
            ++i;
        std::uint32_t cp = 0;
        std::size_t digits = 0;
        // No more than eight digits are added up, so cp cannot overflow: eight hex digits fill its
        // 32 bits exactly.
        while (i < text.size() && digits < 8) {
            const char c = text[i];
            const int d = hex ? FileUtil::HexValue(c) : c >= '0' && c <= '9' ? c - '0' : -1;
            if (d < 0)
                break;
            cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
            ++digits;
            ++i;
        }
        // "&#" or "&#x" without a digit is no reference; 0 makes the caller write the '&' as
        // ordinary text.
        if (digits == 0)
            return 0;
        while (i < text.size() && FileUtil::HexValue(text[i]) >= 0)
            ++i; // absurdly long numbers: swallow the rest, show U+FFFD
        if (digits >= 8)
            cp = 0xFFFD;
        if (i < text.size() && text[i] == ';')
            ++i;
        AppendCodePoint(out, cp);
        return i - pos;
    }
    // The longest HTML5 name is 31 letters; past 32 it is no reference at all.
    std::size_t end = i;
    while (end < text.size() && end - i < 32 &&
           (IsAlpha(text[end]) || (text[end] >= '0' && text[end] <= '9')))
        ++end;
    if (end == i)
        return 0;
    const bool semicolon = end < text.size() && text[end] == ';';
    // The candidate runs from the '&' and includes a ';' only when one follows, because some old
    // names are also valid without it.
    const TNamedReference& ref = LookUpName(text.substr(pos, end - pos + (semicolon ? 1 : 0)));
    if (ref.length == 0)
        return 0;
    // A soft hyphen only marks where a word may break, and a no-break space is a space to anyone
    // quoting or searching the text.
    if (ref.value == "\xC2\xA0")
        out += ' ';
    else if (ref.value != "\xC2\xAD")
        out += ref.value;
    // May be shorter than the candidate. For "&notit;" only four characters are consumed, and
    // DecodeEntities goes on with "it;" as plain text.
    return ref.length;
}

// The value of an attribute inside one tag's text ("<img src=x alt='y'>"); "" when absent.
std::string AttributeValue(std::string_view tag, std::string_view name)
{
    std::size_t pos = 0;
    while ((pos = FindNoCase(tag, name, pos)) != std::string_view::npos) {
        // The name must start an attribute: "alt" inside "data-alt" follows a '-' and does not
        // count. A quote is accepted in front because some mail leaves out the space after the
        // previous value.
        const bool boundary = pos > 0 && (IsSpace(tag[pos - 1]) || tag[pos - 1] == '/' ||
                                          tag[pos - 1] == '"' || tag[pos - 1] == '\'');
        std::size_t i = pos + name.size();
        // Moved on before any of the checks, so that each continue searches after this match and
        // the loop cannot find it again.
        pos = i;
        if (!boundary)
            continue;
        while (i < tag.size() && IsSpace(tag[i]))
            ++i;
        if (i >= tag.size() || tag[i] != '=')
            continue;
        ++i;
        while (i < tag.size() && IsSpace(tag[i]))
            ++i;
        if (i >= tag.size())
            return {};
        if (tag[i] == '"' || tag[i] == '\'') {
            const char q = tag[i];
            // If the closing quote is missing, the rest of the tag is the value. Either way the
            // text is returned with its entities still undecoded.
            const std::size_t end = tag.find(q, i + 1);
            return std::string(
                tag.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
        }
        std::size_t end = i;
        while (end < tag.size() && !IsSpace(tag[end]) && tag[end] != '>')
            ++end;
        return std::string(tag.substr(i, end - i));
    }
    return {};
}

// The end (one past '>') of the tag starting at html[pos] == '<', honouring quoted values.
std::size_t TagEnd(std::string_view html, std::size_t pos)
{
    char quote = 0;
    for (std::size_t i = pos + 1; i < html.size(); ++i) {
        const char c = html[i];
        if (quote) {
            // Only the quote character that opened the value closes it, so an apostrophe within
            // double quotes changes nothing. Meanwhile a '>' is part of the value: in <img
            // alt="a>b"> the tag ends at the last '>'.
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            // Quotes only open inside attribute values ('=' before); stray ones are text.
            std::size_t k = i;
            while (k > pos && IsSpace(html[k - 1]))
                --k;
            if (k > pos && html[k - 1] == '=')
                quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    // An unfinished tag runs to the end of the input, so the result can always be used as the next
    // scan position.
    return html.size();
}

// Builds the text output and decides about white space from what is already at its end, so
// collapsing works across separate calls, for example when a tag splits a sentence. Text adds
// content, Break and HardBreak end lines, and Take does the final clean-up.
class CTextOut
{
public:
    void Text(std::string_view s, bool pre)
    {
        for (char c : s) {
            if (pre) {
                m_out += (c == '\r') ? '\n' : c;
                continue;
            }
            if (IsSpace(c)) {
                // A run of white space gives one space, and none at the start of the text or of a
                // line. "a \n b" becomes "a b".
                if (!m_out.empty() && m_out.back() != ' ' && m_out.back() != '\n')
                    m_out += ' ';
            } else {
                m_out += c;
            }
        }
    }
    void Raw(std::string_view s) { m_out += s; }
    // Adds a line end each time, so two br tags in a row leave an empty line, whereas Break only
    // fills up to the number asked for.
    void HardBreak()
    {
        TrimSpaces();
        m_out += '\n';
    }
    // At least n line ends at the end of the text (none at its very start).
    void Break(int n)
    {
        TrimSpaces();
        if (m_out.empty())
            return;
        // Line ends already there count. A closing p followed by a div asks for two and then for
        // one, and still gets two, not three.
        int have = 0;
        for (auto it = m_out.rbegin(); it != m_out.rend() && *it == '\n'; ++it)
            ++have;
        for (; have < n; ++have)
            m_out += '\n';
    }
    std::string Take()
    {
        // Trailing spaces of every line, runs of blank lines and the text's ends go.
        std::string r;
        r.reserve(m_out.size());
        int newlines = 0;
        for (char c : m_out) {
            if (c == '\n') {
                while (!r.empty() && r.back() == ' ')
                    r.pop_back();
                // A third line end in a row is dropped, so "a\n\n\n\nb" comes out as "a\n\nb".
                // Line ends before any text are dropped as well.
                if (++newlines <= 2 && !r.empty())
                    r += '\n';
            } else {
                newlines = 0;
                r += c;
            }
        }
        while (!r.empty() && (r.back() == '\n' || r.back() == ' '))
            r.pop_back();
        return r;
    }

private:
    // Break needs this before it counts, since a space after the last line end would hide the line
    // ends before it.
    void TrimSpaces()
    {
        while (!m_out.empty() && m_out.back() == ' ')
            m_out.pop_back();
    }
    std::string m_out;
};

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

} // namespace

std::string DecodeEntities(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '&') {
            // DecodeOne appends the decoded text to out itself; with a result of 0 it has written
            // nothing, and the '&' is copied below like any other character.
            const std::size_t used = DecodeOne(text, i, out);
            if (used > 0) {
                i += used;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

std::string HtmlToText(std::string_view html)
{
    CTextOut out;
    std::set<std::string> unclosed;
    int preDepth = 0;
    std::size_t i = 0;
    // Start of the text not yet written. Plain characters only move i, and a whole run is flushed
    // at the next tag or comment, so a reference in it is decoded in one piece.
    std::size_t textStart = 0;
    // Uses preDepth as it is at the time of the call, so the text before a pre tag must be flushed
    // before that tag changes the depth.
    const auto flushText = [&](std::size_t end) {
        if (end > textStart)
            out.Text(DecodeEntities(html.substr(textStart, end - textStart)), preDepth > 0);
    };
    while (i < html.size()) {
        if (html[i] != '<') {
            ++i;
            continue;
        }
        // Comments are handled before tags because a '>' inside one does not end it. A comment
        // that is never closed takes the rest of the input with it.
        if (html.compare(i, 4, "<!--") == 0) {
            flushText(i);
            const std::size_t end = html.find("-->", i + 4);
            i = end == std::string_view::npos ? html.size() : end + 3;
            textStart = i;
            continue;
        }
        const bool closing = i + 1 < html.size() && html[i + 1] == '/';
        const std::size_t nameStart = i + (closing ? 2 : 1);
        // Lets "a < b" or "<3" through as text. '!' and '?' are accepted so that a doctype or an
        // XML declaration is dropped as a tag: its name comes out empty and matches nothing below.
        if (nameStart >= html.size() ||
            !(IsAlpha(html[nameStart]) || html[nameStart] == '!' || html[nameStart] == '?')) {
            ++i; // a lone '<' is text
            continue;
        }
        // Up to here the characters belong to the text; from here on textStart moves past the tag,
        // so its own characters never reach the output.
        flushText(i);
        const std::size_t end = TagEnd(html, i);
        std::size_t nameEnd = nameStart;
        while (nameEnd < end && (IsAlpha(html[nameEnd]) || (html[nameEnd] >= '0' && html[nameEnd] <= '9')))
            ++nameEnd;
        std::string name;
        for (std::size_t k = nameStart; k < nameEnd; ++k)
            name += LowerAscii(html[k]);
        const std::string_view tag = html.substr(i, end - i);
        i = end;
        textStart = end;

        if (!closing && IsOneOf(name, {"script", "style", "title", "template"})) {
            // An element never closed is shown rather than hiding the rest of the body; once a
            // close tag is known to be missing it is not searched for again (thousands of
            // unclosed tags would otherwise cost a scan each).
            if (unclosed.count(name))
                continue;
            // The search starts after the opening tag. On a match both i and textStart jump past
            // the close tag, so the content in between is never flushed.
            const std::size_t close = FindNoCase(html, "</" + name, i);
            if (close == std::string_view::npos) {
                unclosed.insert(name);
                continue;
            }
            i = TagEnd(html, close);
            textStart = i;
            continue;
        }
        if (name == "br") {
            out.HardBreak();
        } else if (name == "pre") {
            out.Break(2);
            // The clamp keeps a stray closing pre from making the depth negative, which would
            // cancel the next real pre.
            preDepth = closing ? std::max(0, preDepth - 1) : preDepth + 1;
        } else if (IsOneOf(name, {"p", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "table", "ul", "ol",
                                  "dl"})) {
            // Opening and closing tags both ask for the break; Break counts what is there, so
            // neighbouring blocks do not add up to larger gaps.
            out.Break(2);
        } else if (IsOneOf(name, {"div", "tr", "dt", "dd", "section", "article", "header", "footer",
                                  "address", "form", "center", "hr", "body", "caption", "fieldset", "figure",
                                  "nav", "main"})) {
            out.Break(1);
        } else if (name == "li") {
            out.Break(1);
            if (!closing)
                out.Raw("- ");
        } else if ((name == "td" || name == "th") && !closing) {
            // Separates cells by one space. Sent through Text and not Raw, so the first cell of a
            // row, which follows a line end, gets none.
            out.Text(" ", false);
        } else if (name == "img" && !closing) {
            // Stands in for the picture. The attribute is cut raw from the tag, so its references
            // are decoded here, and its white space is collapsed like that of other text.
            const std::string alt = DecodeEntities(AttributeValue(tag, "alt"));
            if (!alt.empty())
                out.Text(alt, false);
        }
    }
    // Writes the text after the last tag, or the whole input when it has no tags.
    flushText(html.size());
    return out.Take();
}

std::string EscapeHtml(std::string_view text)
{
    // Goes through the text once, so the '&' of an entity just written is not escaped again. Both
    // kinds of quotes are covered, so the result also fits inside a quoted attribute value.
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string TextToHtml(std::string_view text)
{
    // pre-wrap keeps the text's own line breaks and runs of spaces but still wraps long lines. The
    // document declares UTF-8, so text must be UTF-8.
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>"
           "<pre style=\"white-space: pre-wrap; font-family: inherit\">" +
           EscapeHtml(text) + "</pre></body></html>\n";
}

std::string SniffHtmlCharset(std::string_view html)
{
    // Looks at the first 4096 bytes only, so a long body without a declaration costs little.
    const std::string_view head = html.substr(0, std::min<std::size_t>(html.size(), 4096));
    std::size_t pos = 0;
    while ((pos = FindNoCase(head, "<meta", pos)) != std::string_view::npos) {
        const std::size_t end = TagEnd(head, pos);
        const std::string_view tag = head.substr(pos, end - pos);
        pos = end;
        // Finds both forms, the charset attribute and the one inside content. From "text/html;
        // charset=KOI8-R" the result is "koi8-r".
        std::size_t cs = FindNoCase(tag, "charset");
        if (cs == std::string_view::npos)
            continue;
        // Steps over the seven letters of "charset"; the loops after it skip spaces, '=' and an
        // opening quote if there is one.
        cs += 7;
        while (cs < tag.size() && (IsSpace(tag[cs]) || tag[cs] == '='))
            ++cs;
        while (cs < tag.size() && (tag[cs] == '"' || tag[cs] == '\''))
            ++cs;
        std::string value;
        while (cs < tag.size() && !IsSpace(tag[cs]) && tag[cs] != '"' && tag[cs] != '\'' && tag[cs] != ';' &&
               tag[cs] != '>' && tag[cs] != '/' && value.size() < 40)
            value += LowerAscii(tag[cs++]);
        // An empty value does not end the search, so a later meta tag can still supply the
        // charset.
        if (!value.empty())
            return value;
    }
    return {};
}

// Changes only the declaration and leaves the other bytes as they are, so html must already have
// been converted to UTF-8.
std::string DeclareUtf8(std::string_view html)
{
    std::string cleaned;
    cleaned.reserve(html.size() + 32);
    std::size_t pos = 0;
    std::size_t from = 0;
    while ((pos = FindNoCase(html, "<meta", from)) != std::string_view::npos) {
        const std::size_t end = TagEnd(html, pos);
        const std::string_view tag = html.substr(pos, end - pos);
        cleaned.append(html.substr(from, pos - from));
        // Any meta tag that mentions a charset is left out, in either form; other meta tags are
        // copied. Otherwise an old declaration could contradict the new one.
        if (FindNoCase(tag, "charset") == std::string_view::npos)
            cleaned.append(tag);
        from = end;
    }
    cleaned.append(html.substr(from));

    static const char kMeta[] = "<meta charset=\"utf-8\">";
    // Browsers look for the declaration in the first kilobyte only.
    std::size_t insertAt = 0;
    const std::size_t headTag = FindNoCase(cleaned, "<head");
    // The next character must end the name, or "<header" would be taken for the head element.
    if (headTag != std::string::npos && headTag < 900 &&
        (headTag + 5 >= cleaned.size() || cleaned[headTag + 5] == '>' || IsSpace(cleaned[headTag + 5]))) {
        insertAt = TagEnd(cleaned, headTag);
    } else {
        const std::size_t htmlTag = FindNoCase(cleaned, "<html");
        // Without a usable head tag, the declaration goes after the html tag, else after a doctype
        // at the very start, else in front of everything.
        if (htmlTag != std::string::npos && htmlTag < 900)
            insertAt = TagEnd(cleaned, htmlTag);
        else if (StartsWithNoCase(cleaned, 0, "<!doctype"))
            insertAt = TagEnd(cleaned, 0);
    }
    // The tag found may have long attributes and end far beyond its start. With at most 1000 bytes
    // in front and 22 of its own, the declaration ends by byte 1022, within the first 1024.
    if (insertAt > 1000)
        insertAt = 0;
    cleaned.insert(insertAt, kMeta);
    return cleaned;
}

namespace {

// Ends an id at quotes and angle brackets for attributes, at parentheses for CSS such as
// url(cid:x), and at white space.
bool IsCidEnd(char c)
{
    return c == '"' || c == '\'' || c == '(' || c == ')' || c == '<' || c == '>' || IsSpace(c);
}

std::string PercentDecode(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Needs two more characters after the '%'. A '%' without two hex digits stays as it is,
        // while "%40" gives 4*16+0 = 64, "@".
        if (s[i] == '%' && i + 2 < s.size()) {
            const int h = FileUtil::HexValue(s[i + 1]);
            const int l = FileUtil::HexValue(s[i + 2]);
            if (h >= 0 && l >= 0) {
                out += static_cast<char>(h * 16 + l);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Calls f(start, end, id) for each cid: reference; start..end spans "cid:ID".
template <typename F> void ForEachCid(std::string_view html, F f)
{
    std::size_t pos = 0;
    while ((pos = FindNoCase(html, "cid:", pos)) != std::string_view::npos) {
        std::size_t end = pos + 4;
        while (end < html.size() && !IsCidEnd(html[end]))
            ++end;
        // A bare "cid:" without an id is not reported. Entities are decoded before percent signs
        // because HTML is the outer layer: the URL exists only once its entities are resolved.
        if (end > pos + 4)
            f(pos, end, PercentDecode(DecodeEntities(html.substr(pos + 4, end - pos - 4))));
        pos = end;
    }
}

} // namespace

std::vector<std::string> CidReferences(std::string_view html)
{
    std::vector<std::string> ids;
    std::set<std::string> seen;
    ForEachCid(html, [&](std::size_t, std::size_t, std::string id) {
        // insert reports whether the id is new, so each id is listed once, in the order of first
        // appearance. The set gets its own copy before id is moved away.
        if (seen.insert(id).second)
            ids.push_back(std::move(id));
    });
    return ids;
}

// The keys of urls must be decoded ids, as CidReferences returns them: "cid:a%40b" is looked up as
// "a@b".
std::string RewriteCidReferences(std::string_view html, const std::map<std::string, std::string>& urls)
{
    std::string out;
    out.reserve(html.size());
    std::size_t copied = 0;
    ForEachCid(html, [&](std::size_t start, std::size_t end, const std::string& id) {
        const auto it = urls.find(id);
        // Leaves copied where it is, so a reference without a URL is taken over unchanged with the
        // next piece of text.
        if (it == urls.end())
            return;
        out.append(html.substr(copied, start - copied));
        // The URL replaces the whole span including "cid:" and is inserted exactly as given.
        out.append(it->second);
        copied = end;
    });
    out.append(html.substr(copied));
    return out;
}

std::string FileNameToUrl(std::string_view name)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Works byte by byte, so a non-ASCII character becomes several escapes: "é" in UTF-8 is C3 A9
    // and gives "%C3%A9". unsigned char keeps c >> 4 within 0..15, the range of kHex.
    for (unsigned char c : name) {
        // These are the characters a URL may carry unescaped anywhere. A '/' is not among them and
        // becomes "%2F", so the name stays a single path segment.
        if ((c < 0x80 && (IsAlpha(static_cast<char>(c)) || (c >= '0' && c <= '9'))) || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace mime
