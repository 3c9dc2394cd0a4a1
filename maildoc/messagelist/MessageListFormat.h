#pragma once
// Texts of the message list's cells: what each column shows, dates in local time, and the fitting
// of a text into a cell ("..." at its end). The other panes format dates the same way.

#include "maileng/Types.h"

#include <QString>

class CMessageInfo;
class QFontMetrics;

namespace MessageListFormat {

// A UTC date in local time with the user's date and time format; "None" (7643) for an invalid date
// and an empty text for a null one.
QString FormatDate(MailDate date);

// Column 0: the sender's name (incoming) or the To names joined with "; " (outgoing); column 1 the
// subject; column 2 the Received column's date (incoming) or the sent date (outgoing).
QString CellText(const CMessageInfo& info, int column, bool outgoing);

// The text drawn in a cell cellWidth pixels wide: unchanged when it is narrower than the cell;
// "..." when it is not and has fewer than 3 characters; else the longest head of it (at least one
// character) that with "..." appended is narrower than the cell, or "..." alone.
QString FitText(const QString& text, const QFontMetrics& fm, int cellWidth);

} // namespace MessageListFormat
