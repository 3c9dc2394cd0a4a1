/*
 * Takes the argument out of a DDE command such as [open("a.txt")] and trims runs of one character
 * from either end of a text. The command is scanned from left to right with blanks allowed between
 * its parts, and closesCommand then checks that nothing follows the final bracket.
 */
#include "suite/CStringParser.h"

namespace {
// Skips blanks from i on; returns the first index that is not one.
qsizetype skipSpace(const QString& s, qsizetype i)
{
    while (i < s.size() && s[i].isSpace())
        ++i;
    return i;
}

// True when the `)` at close is followed only by blanks, one `]` and blanks.
bool closesCommand(const QString& s, qsizetype close)
{
    // The index can be -1 from lastIndexOf or equal to the size from skipSpace, so the range is
    // tested before the character is read.
    if (close < 0 || close >= s.size() || s[close] != ')')
        return false;
    qsizetype i = skipSpace(s, close + 1);
    if (i >= s.size() || s[i] != ']')
        return false;
    return skipSpace(s, i + 1) == s.size();
}
} // namespace

bool CStringParser::GetDDEOpenCommand(const QString& command, QString& out, int maxChars)
{
    out.clear();
    qsizetype i = skipSpace(command, 0);
    if (i >= command.size() || command[i] != '[')
        return false;
    i = skipSpace(command, i + 1);
    static const QString open = QStringLiteral("open");
    // The view's mid() stops at the end of the text, so a command cut short, such as "[op",
    // compares unequal.
    if (QStringView(command).mid(i, open.size()).compare(open, Qt::CaseInsensitive) != 0)
        return false;
    i = skipSpace(command, i + open.size());
    if (i >= command.size() || command[i] != '(')
        return false;
    const qsizetype argStart = skipSpace(command, i + 1);

    qsizetype close = -1;
    // A quoted argument ends at its second quote, so it may contain ')'. An unquoted one runs to
    // the last ')': [open(a(1).txt)] gives a(1).txt. Quotes stay part of the result.
    if (argStart < command.size() && command[argStart] == '"') {
        const qsizetype quote = command.indexOf('"', argStart + 1);
        if (quote < 0)
            return false;
        close = skipSpace(command, quote + 1);
    } else {
        close = command.lastIndexOf(')');
    }
    if (!closesCommand(command, close))
        return false;
    const QString arg = command.mid(argStart, close - argStart).trimmed();
    // The limit is exclusive: with maxChars 5, at most 4 characters pass, counting any quotes. A
    // longer argument is refused, not cut, and out stays empty.
    if (maxChars <= 0 || arg.size() >= maxChars)
        return false;
    out = arg;
    return true;
}

QString CStringParser::TrimLeft(const QString& text, QChar ch)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == ch)
        ++i;
    return text.mid(i);
}

QString CStringParser::TrimRight(const QString& text, QChar ch)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == ch)
        --n;
    return text.left(n);
}
