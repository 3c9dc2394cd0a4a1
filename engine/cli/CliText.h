#pragma once
// How the tool writes values: tab-separated lines that a script can split safely.

#include "maileng/CMessageInfo.h"
#include "maileng/Types.h"

#include <string>
#include <string_view>

namespace cli {
// A TSV field: backslash, tab, line feed and carriage return as \\, \t, \n, \r; other control
// characters as \xHH. So no value can add a column or a line.
std::string TsvField(std::string_view text);
// UTC ISO 8601 ("2024-05-01T12:00:00Z"); empty for a null or unreadable date.
std::string IsoDate(MailDate date);
// "Name <address>", or the address alone when there is no name.
std::string AddressText(const TAddressView& a);
// The addresses of a list as AddressText, joined with ", ".
std::string AddressListText(const CMessageInfo& info, ERecipientList list);
// True when text is all decimal digits (and not empty).
bool IsNumber(std::string_view text);
} // namespace cli
