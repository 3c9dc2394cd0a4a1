/*
 * Turns a message record into labelled header lines, and those lines into an HTML table that can
 * be placed inside the message's own page. PrintHeaderLines() decides which lines exist and in
 * what order, and MakeHeaderTable() only formats them, so a change to the lines reaches both.
 * Values stay plain text until the table is filled, where they are escaped; InsertHeaderIntoPage()
 * expects finished HTML.
 */
#include "maildoc/display/PrintHeader.h"

#include "maileng/CMessageInfo.h"
#include "suite/CStringTable.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

namespace {
QString FromUtf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString JoinedNames(const CMessageInfo& info, ERecipientList list)
{
    QStringList names;
    const std::size_t n = info.GetRecipientCount(list);
    for (std::size_t i = 0; i < n; ++i)
        names << FromUtf8(info.GetRecipient(list, i).Display());
    return names.join(QStringLiteral("; "));
}

// Just past the ">" that closes the first "<" + name; -1 when either is missing.
qsizetype TagEnd(const QString& body, const QString& name)
{
    // The search for ">" starts behind the name, so attributes are passed over: for "<BODY
    // bgcolor=x>Hi" the ">" is at 15 and the result is 16, the index of "H".
    const qsizetype open = body.indexOf(QLatin1Char('<') + name, 0, Qt::CaseSensitive);
    if (open < 0)
        return -1;
    const qsizetype close = body.indexOf(QLatin1Char('>'), open + 1 + name.size());
    return close < 0 ? -1 : close + 1;
}
} // namespace

std::vector<TPrintHeaderLine> PrintHeaderLines(const CMessageInfo& info)
{
    std::vector<TPrintHeaderLine> lines;
    if (info.HasSender())
        lines.push_back({7508, FromUtf8(info.GetSenderView().Display())});
    // The order of this table is the order of the printed lines.
    const struct
    {
        ERecipientList list;
        std::uint32_t label;
    } lists[] = {{RL_TO, 7510}, {RL_CC, 7512}, {RL_BCC, 7514}};
    for (const auto& l : lists) {
        QString names = JoinedNames(info, l.list);
        if (!names.isEmpty())
            lines.push_back({l.label, std::move(names)});
    }
    lines.push_back({7516, FormatMailDateTime(PrintDate(info))});
    lines.push_back({7518, FromUtf8(info.GetSubject())});
    return lines;
}

MailDate PrintDate(const CMessageInfo& info)
{
    if (info.GetState() != MS_ORDINARY)
        return info.GetSentDate();
    if (IsRealMailDate(info.GetReceivedDate()))
        return info.GetReceivedDate();
    if (IsRealMailDate(info.GetHeaderDate()))
        return info.GetHeaderDate();
    return info.GetSentDate();
}

QString FormatMailDateTime(MailDate date)
{
    if (date == NULL_MAIL_DATE)
        return {};
    // Both special values have to be caught before the conversion, which would format them as if
    // they were real times.
    if (date == INVALID_MAIL_DATE)
        return CStringTable::Load(7643);
    // The stored value counts seconds since the epoch in UTC; only the display is local.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(date, Qt::UTC).toLocalTime();
    return QLocale::system().toString(local, QLocale::ShortFormat);
}

QString EscapeHtml(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // One pass over the source characters, so the "&" of a reference just written is not escaped
    // again: "a<b" gives "a&lt;b".
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString MakeHeaderTable(const CMessageInfo* info)
{
    if (!info)
        return {};
    QString table = CStringTable::Load(7692);
    const QString row = CStringTable::Load(7693);
    for (const TPrintHeaderLine& line : PrintHeaderLines(*info)) {
        // Filled by hand: a "%" in a value must stay a "%", and the label must not be read again.
        QString r = row;
        const qsizetype first = r.indexOf(QLatin1String("%s"));
        // A row text without a placeholder is used unchanged.
        if (first < 0) {
            table += r;
            continue;
        }
        const QString label = CStringTable::Load(line.labelId);
        r.replace(first, 2, label);
        // The search resumes behind the inserted label. With "<td>%s</td><td>%s</td>" and "To:",
        // first is 4 and the search starts at 7, so a "%s" inside the label is not taken for the
        // value's place.
        const qsizetype second = r.indexOf(QLatin1String("%s"), first + label.size());
        if (second >= 0)
            r.replace(second, 2, EscapeHtml(line.value));
        table += r;
    }
    table += CStringTable::Load(7694);
    return table;
}

QString InsertHeaderIntoPage(const QString& body, const QString& header)
{
    // The first tag found in this order wins, wherever the others stand. "/HEAD" is looked up as
    // "</HEAD", so the header lands behind the closed head.
    for (const char* tag : {"BODY", "/HEAD", "HTML"}) {
        const qsizetype at = TagEnd(body, QLatin1String(tag));
        if (at >= 0) {
            QString page = body;
            page.insert(at, header);
            return page;
        }
    }
    return header + body;
}
