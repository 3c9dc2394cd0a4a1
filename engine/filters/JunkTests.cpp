/*
 * Decides whether a message is junk by settling the clear cases first and scoring the rest. IsJunk
 * lets a known sender through, then accepts a server filter's verdict, and only then compares the
 * sum from Points with the threshold of the chosen mode. Both functions read headers through
 * HeaderValues, which joins folded lines before a value is compared. Nothing is kept between
 * calls.
 */
#include "engine/filters/JunkTests.h"

#include "engine/people/TextFold.h"
#include "maileng/CPersonList.h"

#include <algorithm>
#include <array>

namespace junktests {
namespace {
// Entries must be lower case: Points searches lowered text with an exact find, so a capital here
// would never match.
constexpr std::array<std::string_view, 17> kPhrases = {
    "click here",         "act now",    "100% free",      "winner",
    "you have won",       "lottery",    "risk free",      "no obligation",
    "limited time offer", "earn money", "work from home", "make money fast",
    "dear friend",        "casino",     "viagra",         "cheap meds",
    "weight loss",
};

bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && textfold::EqualNoCase(s.substr(0, prefix.size()), prefix);
}

bool Shouting(std::string_view subject)
{
    int letters = 0, capitals = 0;
    for (char c : subject) {
        if (c >= 'A' && c <= 'Z') {
            ++letters;
            ++capitals;
        } else if (c >= 'a' && c <= 'z') {
            ++letters;
        }
    }
    // Cross-multiplying keeps the 70% test in integers: with 10 letters, 7 capitals pass (70 >=
    // 70) and 6 fail. Digits, punctuation and non-ASCII bytes count as neither.
    return letters >= 8 && capitals * 10 >= letters * 7;
}

bool AddressedToOwn(const TFilterMessage& msg)
{
    const auto isOwn = [&](const TAddress& a) {
        return std::any_of(msg.ownAddresses.begin(), msg.ownAddresses.end(),
                           [&](const std::string& own) { return textfold::EqualNoCase(own, a.address); });
    };
    return std::any_of(msg.to.begin(), msg.to.end(), isOwn) ||
           std::any_of(msg.cc.begin(), msg.cc.end(), isOwn);
}
} // namespace

std::vector<std::string> HeaderValues(std::string_view headers, std::string_view name)
{
    std::vector<std::string> out;
    // Points at the last element of out while its continuation lines may follow. It is reset
    // before the next push_back, so a reallocation cannot leave it dangling in use.
    std::string* current = nullptr;
    std::size_t pos = 0;
    while (pos < headers.size()) {
        std::size_t end = headers.find('\n', pos);
        if (end == std::string_view::npos)
            end = headers.size();
        std::string_view line = headers.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            break; // end of the header block
        if (line.front() == ' ' || line.front() == '\t') {
            if (current) {
                const std::string more = textfold::Trim(line);
                *current = current->empty() ? more : *current + " " + more;
            }
            continue;
        }
        // Any line that is not a continuation ends the previous header, even one without a colon,
        // so later folded lines are not appended to the wrong value.
        current = nullptr;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        if (textfold::EqualNoCase(textfold::Trim(line.substr(0, colon)), name)) {
            out.push_back(textfold::Trim(line.substr(colon + 1)));
            current = &out.back();
        }
    }
    return out;
}

int Points(const TFilterMessage& msg, bool aggressive)
{
    int points = 0;
    if (msg.from.address.empty() || !CPersonList::AddressIsValidInternetAddress(msg.from.address))
        points += 3;
    if (Shouting(msg.subject))
        points += 2;
    if (msg.subject.find("!!!") != std::string::npos || msg.subject.find("$$$") != std::string::npos)
        points += 1;

    // The newline keeps a phrase from matching across the join, as with a subject ending in "act"
    // and a body starting with "now".
    const std::string text = textfold::Lower(msg.subject) + "\n" + textfold::Lower(msg.bodyText);
    int phrases = 0;
    for (std::string_view p : kPhrases) {
        if (text.find(p) != std::string::npos)
            ++phrases;
    }
    // A phrase counts once however often it occurs; four different ones already reach the standard
    // threshold.
    points += std::min(phrases, 4);

    if (msg.to.empty() && msg.cc.empty())
        points += 1;
    // With both recipient lists empty this adds to the point above, giving 2, which is enough for
    // the aggressive test alone.
    if (!msg.ownAddresses.empty() && !AddressedToOwn(msg))
        points += 1;

    if (aggressive) {
        for (const std::string& v : HeaderValues(msg.headers, "Precedence")) {
            if (textfold::EqualNoCase(v, "bulk") || textfold::EqualNoCase(v, "junk")) {
                points += 1;
                // Repeated Precedence headers still give a single point.
                break;
            }
        }
        if (!HeaderValues(msg.headers, "List-Unsubscribe").empty())
            points += 1;
        if (msg.htmlBody)
            points += 1;
    }
    return points;
}

bool IsJunk(const TFilterMessage& msg, bool aggressive, const CPersonList* addressBook)
{
    // Must come first, so that an address book entry overrides even a server's spam mark.
    if (addressBook && !msg.from.address.empty() && addressBook->ContainsAddress(msg.from.address))
        return false;
    for (const std::string& v : HeaderValues(msg.headers, "X-Spam-Flag")) {
        if (textfold::EqualNoCase(v, "yes"))
            return true;
    }
    for (const std::string& v : HeaderValues(msg.headers, "X-Spam-Status")) {
        if (StartsWithNoCase(v, "yes"))
            return true;
    }
    return Points(msg, aggressive) >= (aggressive ? kAggressiveThreshold : kStandardThreshold);
}
} // namespace junktests
