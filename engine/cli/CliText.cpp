/*
 * Turns dates, addresses and free text into output text, and recognises decimal arguments. The
 * functions share no state. The address functions do not escape anything, so their result still
 * has to pass through TsvField before it becomes a column.
 */
#include "engine/cli/CliText.h"

#include <ctime>

namespace cli {

std::string TsvField(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // A plain char may be negative from 0x80 up and would then count as a control character;
        // unsigned, UTF-8 bytes pass unchanged.
        const unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (u < 0x20 || u == 0x7F) {
                static const char hex[] = "0123456789abcdef";
                out += "\\x";
                // High digit first: byte 0x1B becomes \x1b.
                out += hex[u >> 4];
                out += hex[u & 15];
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string IsoDate(MailDate date)
{
    if (!IsRealMailDate(date))
        return {};
    const std::time_t t = static_cast<std::time_t>(date);
    std::tm tm{};
    if (!::gmtime_r(&t, &tm))
        return {};
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::string AddressText(const TAddressView& a)
{
    if (a.name.empty())
        return std::string(a.address);
    if (a.address.empty())
        return std::string(a.name);
    std::string out(a.name);
    out += " <";
    out += a.address;
    out += '>';
    return out;
}

std::string AddressListText(const CMessageInfo& info, ERecipientList list)
{
    std::string out;
    const std::size_t n = info.GetRecipientCount(list);
    for (std::size_t i = 0; i < n; ++i) {
        if (i)
            out += ", ";
        out += AddressText(info.GetRecipient(list, i));
    }
    return out;
}

bool IsNumber(std::string_view text)
{
    // The limit of ten digits lets callers convert to 64 bits without overflow; 4294967295 still
    // fits.
    if (text.empty() || text.size() > 10)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace cli
