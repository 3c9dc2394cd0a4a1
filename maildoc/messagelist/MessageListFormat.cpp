#include "maildoc/messagelist/MessageListFormat.h"

#include "maildoc/messagelist/MessageSort.h"
#include "maileng/CMessageInfo.h"
#include "suite/CStringTable.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>

namespace MessageListFormat {

namespace {
constexpr std::uint32_t kNoneText = 7643;

QString fromUtf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
} // namespace

QString FormatDate(MailDate date)
{
    if (date == NULL_MAIL_DATE)
        return QString();
    if (date == INVALID_MAIL_DATE)
        return CStringTable::Load(kNoneText);
    // The date's own offset from UTC, so a winter date read in summer is not an hour off.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(date, Qt::UTC).toLocalTime();
    return QLocale().toString(local, QLocale::ShortFormat);
}

QString CellText(const CMessageInfo& info, int column, bool outgoing)
{
    switch (column) {
    case 0:
        if (outgoing)
            return QString::fromStdString(info.JoinedDisplayNames(RL_TO));
        return info.HasSender() ? fromUtf8(info.GetSenderView().Display()) : QString();
    case 1:
        return fromUtf8(info.GetSubject());
    case 2:
        return FormatDate(outgoing ? info.GetSentDate() : MessageSort::ReceivedColumnDate(info));
    default:
        return QString();
    }
}

QString FitText(const QString& text, const QFontMetrics& fm, int cellWidth)
{
    if (fm.horizontalAdvance(text) < cellWidth)
        return text;
    static const QString dots = QStringLiteral("...");
    if (text.size() < 3)
        return dots;
    // The rule drops one character at a time from the head until head + "..." fits; the width
    // grows with the head's length, so a binary search finds the same head without measuring a
    // long subject hundreds of times for every row drawn.
    qsizetype lo = 1, hi = text.size() - 1, best = 0;
    while (lo <= hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (fm.horizontalAdvance(text.left(mid) + dots) < cellWidth) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    if (best > 1 && text.at(best - 1).isHighSurrogate())
        --best; // never half a character
    return best ? text.left(best) + dots : dots;
}

} // namespace MessageListFormat
