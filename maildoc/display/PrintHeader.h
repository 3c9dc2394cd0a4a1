#pragma once
// The header of a printed message, shared by the HTML page and the plain-text print: which lines
// there are, their values, and the HTML page built around the message's own HTML.

#include "maileng/Types.h"

#include <QString>
#include <cstdint>
#include <vector>

class CMessageInfo;

struct TPrintHeaderLine
{
    std::uint32_t labelId; // the label's string (7508 "From:" ...)
    QString value;
};

// From (only with a sender), To, Cc, Bcc (each only when not empty), then Date and Subject always.
std::vector<TPrintHeaderLine> PrintHeaderLines(const CMessageInfo& info);

// The date a printed message shows: for an ordinary message the received date, else the header
// date, else the sent date (the first that is real); for every other state the sent date.
MailDate PrintDate(const CMessageInfo& info);
// Local date and time in the user's format; "None" (7643) for an invalid date, empty for a null one.
QString FormatMailDateTime(MailDate date);

// &, <, > and " as character references.
QString EscapeHtml(const QString& text);

// The header table (7692, a 7693 row per line, 7694) with the values escaped; empty without a record.
QString MakeHeaderTable(const CMessageInfo* info);

// The page: the header just after the first "<BODY...>", else after "</HEAD>", else after
// "<HTML...>" (tag names matched case-sensitively, as the message's own HTML is not rewritten),
// else in front of the whole body.
QString InsertHeaderIntoPage(const QString& body, const QString& header);
