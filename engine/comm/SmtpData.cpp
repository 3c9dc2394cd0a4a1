/*
 * Turns a stored message into the byte stream that follows the SMTP DATA command. PrepareSmtpData
 * first drops the blind-copy fields through StripBccFields, then walks the result line by line,
 * checks its length, doubles a leading dot and ends it in CRLF. The terminating dot goes on last,
 * and no state is kept between calls.
 */
#include "engine/comm/SmtpData.h"

#include <cctype>
#include <string_view>

namespace {

// Header field name of a line that starts a field ("Name:" with optional blanks before the colon).
std::string_view FieldName(std::string_view line)
{
    const std::size_t colon = line.find(':');
    // A line with no name gives an empty one, which matches neither Bcc field, so malformed header
    // lines are kept.
    if (colon == std::string_view::npos || colon == 0)
        return {};
    std::string_view name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.remove_suffix(1);
    return name;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // The casts matter: std::tolower is undefined for negative values, which a plain char above
    // 127 can be.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

std::string StripBccFields(const std::string& raw)
{
    std::string out;
    out.reserve(raw.size());
    std::size_t pos = 0;
    bool inHeader = true;
    bool dropping = false;
    while (pos < raw.size()) {
        std::size_t nl = raw.find('\n', pos);
        const std::size_t end = nl == std::string::npos ? raw.size() : nl + 1;
        const std::string_view line(raw.data() + pos, end - pos);
        // Past the blank line the rest is copied in one piece, so a body line that starts with
        // "Bcc:" stays.
        if (!inHeader) {
            out.append(raw, pos, std::string::npos);
            break;
        }
        std::string_view content = line;
        while (!content.empty() && (content.back() == '\n' || content.back() == '\r'))
            content.remove_suffix(1);
        if (content.empty()) {
            inHeader = false; // the blank line ends the header; it stays
            out.append(line);
            pos = end;
            continue;
        }
        // A folded line shares the fate of the field above it: in "Bcc: a," followed by " b" both
        // lines go.
        const bool continuation = content.front() == ' ' || content.front() == '\t';
        if (!continuation) {
            const std::string_view name = FieldName(content);
            dropping = EqualsNoCase(name, "Bcc") || EqualsNoCase(name, "Resent-Bcc");
        }
        if (!dropping)
            out.append(line);
        pos = end;
    }
    return out;
}

bool PrepareSmtpData(const std::string& raw, TSmtpData& out, std::string& error)
{
    out = TSmtpData{};
    if (raw.empty()) {
        error = "The message is empty.";
        return false;
    }
    const std::string msg = StripBccFields(raw);
    std::string& d = out.data;
    d.reserve(msg.size() + msg.size() / 50 + 8);
    std::size_t pos = 0;
    while (pos < msg.size()) {
        // One line, ended by CRLF, a bare LF, a bare CR, or the end of the message.
        std::size_t end = pos;
        while (end < msg.size() && msg[end] != '\r' && msg[end] != '\n')
            ++end;
        // The line ending is not counted: 998 octets pass, 999 fail. On failure out may already
        // hold the earlier lines.
        if (end - pos > 998) {
            error = "The message has a line longer than 998 characters and cannot be sent.";
            return false;
        }
        // The receiver takes one leading dot off, so ".a" travels as "..a"; undoubled, a line of a
        // single dot would end the message early.
        if (end > pos && msg[pos] == '.')
            d += '.';
        for (std::size_t i = pos; i < end; ++i)
            if (static_cast<unsigned char>(msg[i]) > 127) {
                out.eightBit = true;
                break;
            }
        d.append(msg, pos, end - pos);
        d += "\r\n";
        // CRLF counts as one ending, otherwise its LF would add an empty line. At the end of the
        // message pos passes msg.size() and the loop stops.
        if (end < msg.size() && msg[end] == '\r' && end + 1 < msg.size() && msg[end + 1] == '\n')
            pos = end + 2;
        else
            pos = end + 1;
    }
    out.size = d.size();
    // Each line above ended in CRLF, so this dot stands alone on its line, as the terminator must.
    d += ".\r\n";
    return true;
}
