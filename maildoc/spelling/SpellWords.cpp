#include "maildoc/spelling/SpellWords.h"

#include <QStringView>

namespace {
bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool IsApostrophe(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

// The code point at i and how many UTF-16 units it takes.
char32_t CodePointAt(const QString& text, qsizetype i, int& units)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(c, text[i + 1]);
    }
    units = 1;
    return c.unicode();
}

// Letters, digits and combining marks (which belong to the letter before them).
bool IsWordCharAt(const QString& text, qsizetype i, int& units, bool& digit)
{
    const char32_t cp = CodePointAt(text, i, units);
    digit = QChar::isDigit(cp);
    if (QChar::isLetterOrNumber(cp))
        return true;
    const QChar::Category cat = QChar::category(cp);
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
           cat == QChar::Mark_Enclosing;
}

bool IsWordCharAt(const QString& text, qsizetype i)
{
    int units = 0;
    bool digit = false;
    return i < text.size() && IsWordCharAt(text, i, units, digit);
}

qsizetype ChunkEnd(const QString& text, qsizetype i)
{
    while (i < text.size() && !text[i].isSpace())
        ++i;
    return i;
}

// A run between blanks that is no prose: an address, a URL or a path. Opening brackets and
// quotes in front do not hide it ("(see <http://...>)").
bool IsSkippedChunk(QStringView chunk)
{
    if (chunk.contains(QLatin1Char('@')) || chunk.contains(QLatin1String("://")))
        return true;
    qsizetype b = 0;
    while (b < chunk.size() && QStringLiteral("([{<\"'").contains(chunk[b]))
        ++b;
    const QStringView rest = chunk.mid(b);
    for (const char* prefix : {"www.", "mailto:", "file:", "news:", "~/", "/"}) {
        if (rest.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

qsizetype LineStart(const QString& text, qsizetype pos)
{
    if (pos <= 0)
        return 0;
    return text.lastIndexOf(QLatin1Char('\n'), pos - 1) + 1;
}

bool IsQuotedFrom(const QString& text, qsizetype lineStart)
{
    qsizetype i = lineStart;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    return i < text.size() && text[i] == QLatin1Char('>');
}

qsizetype NextLine(const QString& text, qsizetype pos)
{
    const qsizetype nl = text.indexOf(QLatin1Char('\n'), pos);
    return nl < 0 ? text.size() : nl + 1;
}

bool IsQuotedLine(const QString& text, qsizetype pos)
{
    return IsQuotedFrom(text, LineStart(text, pos));
}

// A forward carries the original message below this line, as the engine writes it; that text is
// the original sender's, not the writer's.
bool IsForwardSeparator(const QString& text, qsizetype lineStart)
{
    static const QString separator = QStringLiteral("-----Original Message-----");
    const qsizetype end = NextLine(text, lineStart);
    return QStringView(text).mid(lineStart, end - lineStart).trimmed() == separator;
}

// From a line start: past the quoted lines there, or to the end at a forward's separator.
qsizetype PassLines(const QString& text, qsizetype lineStart)
{
    qsizetype i = lineStart;
    while (i < text.size()) {
        if (IsForwardSeparator(text, i))
            return text.size();
        if (!IsQuotedFrom(text, i))
            break;
        i = NextLine(text, i);
    }
    return i;
}
} // namespace

namespace SpellWords {

bool Next(const QString& text, qsizetype from, TWord& word)
{
    const qsizetype n = text.size();
    qsizetype i = qMax<qsizetype>(from, 0);
    if (i < n && IsQuotedLine(text, i))
        i = NextLine(text, i);
    if (i == 0 || (i < n && text[i - 1] == QLatin1Char('\n')))
        i = PassLines(text, i);
    // Resuming inside a run (after a word of it) means the run was found to be prose already.
    bool chunkStart = i == 0 || (i < n && text[i - 1].isSpace());
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
            chunkStart = true;
            if (c == QLatin1Char('\n'))
                i = PassLines(text, i);
            continue;
        }
        if (chunkStart) {
            chunkStart = false;
            const qsizetype end = ChunkEnd(text, i);
            if (IsSkippedChunk(QStringView(text).mid(i, end - i))) {
                i = end;
                continue;
            }
        }
        int units = 0;
        bool digit = false;
        if (!IsWordCharAt(text, i, units, digit)) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        bool letters = false;
        bool digits = false;
        while (i < n) {
            if (IsWordCharAt(text, i, units, digit)) {
                (digit ? digits : letters) = true;
                i += units;
            } else if (IsApostrophe(text[i]) && IsWordCharAt(text, i + 1)) {
                ++i;
            } else {
                break;
            }
        }
        if (!letters)
            continue;
        word.offset = start;
        word.length = i - start;
        word.hasDigits = digits;
        return true;
    }
    return false;
}

QString Preceding(const QString& text, qsizetype offset)
{
    if (offset <= 0 || offset > text.size() || !text[offset - 1].isSpace())
        return {};
    qsizetype end = offset;
    int breaks = 0;
    while (end > 0 && text[end - 1].isSpace()) {
        if (text[end - 1] == QLatin1Char('\n') && ++breaks > 1)
            return {};
        --end;
    }
    qsizetype start = end;
    while (start > 0 && !text[start - 1].isSpace())
        --start;
    if (start == end)
        return {};
    TWord w;
    if (!Next(text, start, w) || w.offset != start || w.length != end - start)
        return {};
    return text.mid(start, end - start);
}

} // namespace SpellWords
