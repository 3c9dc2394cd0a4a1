/*
 * Expands the conversions in one left-to-right pass and copies all other text through; an
 * argument's text goes straight to the output and is not scanned again.
 */
#include "maildoc/comm/TextFormat.h"

#include "suite/CStringTable.h"

#include <vector>

QString FormatText(const QString& format, std::initializer_list<TTextArg> args)
{
    const std::vector<TTextArg> list(args);
    std::size_t next = 0;
    QString out;
    out.reserve(format.size() + 16);
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != u'%') {
            out += c;
            continue;
        }
        if (i + 1 < n && format.at(i + 1) == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && QStringView(u"-+ #0123456789.").contains(format.at(j)))
            ++j;
        while (j < n && (format.at(j) == u'l' || format.at(j) == u'h'))
            ++j;
        if (j < n && QStringView(u"dius").contains(format.at(j))) {
            if (next < list.size())
                out += list[next].AsText();
            // Counts on past the end of the list: with the single argument 7, "%lu of %d" gives "7
            // of ".
            ++next;
            i = j;
        } else {
            // i stays on the '%', so whatever j skipped is copied as plain text.
            out += c;
        }
    }
    return out;
}

QString FormatString(std::uint32_t id, std::initializer_list<TTextArg> args)
{
    return FormatText(CStringTable::Load(id), args);
}
