/*
 * Turns the communicator's state and its last report into display text, with the wording taken
 * from the string table by id. Progress maps one state snapshot to a status line and a timer
 * action. Summary picks a one-line result by the kind of communication and by which halves of it
 * were performed. ResultLines builds the full report from a start time, a send section, a receive
 * section and closing advice, with separators between them. Nothing is kept between calls, so the
 * same input and string table give the same text.
 */
#include "maildoc/comm/CommunicationTexts.h"

#include "maildoc/comm/TextFormat.h"
#include "suite/CStringTable.h"

#include <QDateTime>
#include <QLocale>

namespace {
constexpr std::uint32_t kNone = 7643;
constexpr std::uint32_t kSuffixCanceled = 7751;
constexpr std::uint32_t kSuffixErrors = 7752;
constexpr std::uint32_t kNoNewMessages = 7753;

QString Str(std::uint32_t id)
{
    return CStringTable::Load(id);
}

// Cancellation wins over errors: a canceled run that also had errors gets only the canceled
// suffix. A clean run gets an empty one, which still fills its place in the format.
QString Suffix(bool canceled, bool errors)
{
    if (canceled)
        return Str(kSuffixCanceled);
    if (errors)
        return Str(kSuffixErrors);
    return {};
}

bool AnyReceiveError(const TLastCommunicationStatus& s)
{
    for (const TServerCommunicationStatus& r : s.servers)
        if (r.error != RE_NONE)
            return true;
    return false;
}

// Offers the Results dialog exactly when there is a text to show.
TSummaryText Shown(const QString& text)
{
    return {text, !text.isEmpty()};
}

TSummaryText SendSummary(const TLastCommunicationStatus& s)
{
    // A send with nothing to do stays silent, but a cancellation or an error is reported even with
    // 0 messages sent.
    if (s.sent == 0 && !s.canceled && s.sendError == SE_NONE)
        return {};
    return Shown(FormatString(7754, {s.sent, Suffix(s.canceled, s.sendError != SE_NONE)}));
}

// The received/skipped line shared by the receive and the combined summaries.
QString ReceivedLine(const TLastCommunicationStatus& s, const QString& suffix)
{
    if (s.skippedTotal)
        return FormatString(7756, {s.receivedTotal, s.skippedTotal, suffix});
    return FormatString(7755, {s.receivedTotal, suffix});
}

TSummaryText ReceiveSummary(const TLastCommunicationStatus& s)
{
    const bool errors = AnyReceiveError(s);
    if (!s.availableTotal && !s.receivedTotal && !s.skippedTotal && !s.canceled && !errors)
        return Shown(Str(kNoNewMessages));
    const QString suffix = Suffix(s.canceled, errors);
    // Messages reported as available take the whole line; the received and skipped counts are then
    // left out.
    if (s.availableTotal)
        return Shown(FormatString(7809, {s.availableTotal, suffix}));
    return Shown(ReceivedLine(s, suffix));
}

TSummaryText CombinedSummary(const TLastCommunicationStatus& s)
{
    const bool errors = s.sendError != SE_NONE || AnyReceiveError(s);
    if (!s.sent && !s.receivedTotal && !s.skippedTotal && !s.canceled && !errors)
        return Shown(Str(kNoNewMessages));
    const QString suffix = Suffix(s.canceled, errors);
    // With nothing sent the line reads like a receive summary, though its suffix still covers a
    // send error. With 2 sent, 5 received and 1 skipped, the code goes on to string 7758 with 2, 5
    // and 1.
    if (!s.sent)
        return Shown(ReceivedLine(s, suffix));
    if (s.skippedTotal)
        return Shown(FormatString(7758, {s.sent, s.receivedTotal, s.skippedTotal, suffix}));
    return Shown(FormatString(7757, {s.sent, s.receivedTotal, suffix}));
}

// Outside words (a server's error text, names from the configuration) become one list line.
QString OneLine(const std::string& text)
{
    // Each control character, such as a tab or line feed, becomes one space, so the text cannot
    // break out of its list line.
    QString s = QString::fromStdString(text);
    for (QChar& c : s)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return s;
}

QString Indented(const QString& text)
{
    return QLatin1String(CommunicationTexts::kIndent) + text;
}

// Writes one block per server: a heading, the counts, then the error text, the server's own words
// and the canceled line where they apply. Totals and general hints follow the last block.
void AddReceiveSection(const TLastCommunicationStatus& s, QStringList& lines)
{
    const QString separator = QLatin1String(CommunicationTexts::kSeparator);
    bool anyAvailable = false;
    for (std::size_t i = 0; i < s.servers.size(); ++i) {
        const TServerCommunicationStatus& r = s.servers[i];
        anyAvailable = anyAvailable || r.available;
        lines << FormatString(7762, {OneLine(r.server), OneLine(r.account)});
        // The "nothing" line needs a clean, uncanceled result. A failed login with no messages
        // goes to the next branch instead and shows a received count of 0, followed by its error
        // line.
        if (!r.available && !r.received && !r.skipped && !r.canceled && r.error == RE_NONE) {
            lines << Indented(Str(7763));
        } else if (!r.available) {
            lines << Indented(FormatString(7764, {r.received}));
            if (r.skipped)
                lines << Indented(FormatString(7765, {r.skipped}));
        } else {
            lines << Indented(FormatString(7804, {r.available}));
        }
        // An id of 0 means that the code has no text, and no line is added.
        if (const std::uint32_t id = CommunicationTexts::ReceiveErrorTextId(r.error))
            lines << Indented(Str(id));
        if (!r.errorText.empty())
            lines << Indented(OneLine(r.errorText));
        if (r.canceled)
            lines << Indented(Str(7761));
        // Separators stand between servers only; what follows the last block brings its own.
        if (i + 1 < s.servers.size())
            lines << separator;
    }
    // With a single server the totals would only repeat its block. From two servers on, each
    // nonzero total gets a line, and the separator is added only if there is one.
    if (s.servers.size() >= 2) {
        QStringList totals;
        if (s.availableTotal)
            totals << FormatString(7808, {s.availableTotal});
        if (s.receivedTotal)
            totals << FormatString(7795, {s.receivedTotal});
        if (s.skippedTotal)
            totals << FormatString(7796, {s.skippedTotal});
        if (!totals.isEmpty())
            lines << separator << totals;
    }
    if (anyAvailable)
        lines << separator << Str(7805) << Str(7806) << Str(7807);
    if (s.skippedTotal)
        lines << separator << Str(7771) << Str(7772) << Str(7773);
}
} // namespace

TCommProgress TCommProgress::Read(const CMailCommunicator& comm)
{
    TCommProgress p;
    std::string secondText;
    comm.GetCommunicationState(p.state, p.messageNumber, p.messageCount, p.server, secondText, p.bytesDone,
                               p.messageSize);
    return p;
}

namespace CommunicationTexts {

std::uint32_t SizeInK(std::uint32_t bytes)
{
    // Rounds up without adding to bytes first, which could overflow near the 32-bit limit: 1024
    // gives 1 and 1025 gives 2.
    return bytes / 1024 + (bytes % 1024 ? 1 : 0);
}

std::uint32_t Percent(std::uint32_t bytesDone, std::uint32_t size)
{
    if (size == 0)
        return 0;
    // Computed in double because bytesDone * 100 would overflow 32 bits above about 42.9 million
    // bytes. 999 of 1000 gives 99.9, truncated to 99; a count beyond the size is held at 100.
    const double percent = static_cast<double>(bytesDone) * 100.0 / static_cast<double>(size);
    return percent >= 100.0 ? 100u : static_cast<std::uint32_t>(percent);
}

// Only the states that set a timer action change the frame's timer; the others leave it at Keep.
TProgressText Progress(const TCommProgress& p)
{
    TProgressText t;
    t.communicating = p.state != CS_IDLE;
    const QString server = OneLine(p.server);
    // With an unknown size a percentage means nothing: the line without one is shown instead.
    const bool withPercent = p.bytesDone != 0 && p.messageSize != 0;
    switch (p.state) {
    case CS_IDLE:
        t.timer = EProgressTimer::Stop;
        break;
    case CS_STARTING:
        t.text = Str(7704);
        break;
    case CS_CONNECTING:
        t.text = FormatString(7705, {server});
        break;
    case CS_LOGGING_IN:
        t.text = FormatString(7706, {server});
        break;
    case CS_CHECKING:
        t.text = FormatString(7797, {server});
        break;
    case CS_SENDING:
        t.text = FormatString(7707, {server});
        break;
    case CS_SENDING_MESSAGE:
        // For message 3 with 512 of 1536 bytes done, the values are 3, 33 percent and 2 K.
        t.text = withPercent ? FormatString(7715, {p.messageNumber, Percent(p.bytesDone, p.messageSize),
                                                   SizeInK(p.messageSize)})
                             : FormatString(7708, {p.messageNumber});
        t.timer = EProgressTimer::Start;
        break;
    case CS_SENT_MESSAGE:
        t.text = FormatString(7709, {p.messageNumber});
        t.timer = EProgressTimer::Stop;
        break;
    case CS_RECEIVING:
        t.text = FormatString(7710, {server});
        break;
    case CS_RECEIVING_MESSAGE:
        t.text = withPercent
                     ? FormatString(7716, {p.messageNumber, p.messageCount,
                                           Percent(p.bytesDone, p.messageSize), SizeInK(p.messageSize)})
                     : FormatString(7711, {p.messageNumber, p.messageCount});
        t.timer = EProgressTimer::Start;
        break;
    case CS_RECEIVED_MESSAGE:
        t.text = FormatString(7712, {p.messageNumber, p.messageCount});
        t.timer = EProgressTimer::Stop;
        break;
    case CS_DELETING:
        t.text = Str(7714);
        break;
    // A state without a case of its own still gets a text and leaves the timer alone.
    default:
        t.text = Str(7713);
        break;
    }
    return t;
}

TSummaryText Summary(const TLastCommunicationStatus& s)
{
    switch (s.kind) {
    case CK_SEND:
        return s.sendPerformed ? SendSummary(s) : TSummaryText{};
    case CK_RECEIVE:
        return s.receivePerformed ? ReceiveSummary(s) : TSummaryText{};
    case CK_SEND_AND_RECEIVE:
        // Both halves must have run for the combined line; if only one did, its own summary is
        // used, and if neither did, the result is empty.
        if (s.sendPerformed && s.receivePerformed)
            return CombinedSummary(s);
        if (s.sendPerformed)
            return SendSummary(s);
        if (s.receivePerformed)
            return ReceiveSummary(s);
        return {};
    default:
        return {};
    }
}

std::uint32_t SendErrorTextId(std::uint32_t code)
{
    // The text ids run parallel to the codes in two blocks: 2 to 12 give 7776 to 7786, and 15 to
    // 22 give 7787 to 7794.
    if (code >= 2 && code <= 12)
        return 7776 + (code - 2);
    if (code >= 15 && code <= 22)
        return 7787 + (code - 15);
    return 7775; // 1, 13, 14 and every code the table does not know
}

std::uint32_t ReceiveErrorTextId(std::uint32_t code)
{
    switch (code) {
    case RE_SESSION:
        return 7766;
    case RE_CONNECT:
        return 7767;
    case RE_LOGIN:
    // A canceled login shares the text of a refused one.
    case RE_LOGIN_CANCELED:
        return 7768;
    case RE_DOWNLOAD:
        return 7769;
    case RE_CONNECTION_LOST:
        return 7802;
    case RE_ERROR:
        return 7770;
    default:
        return 0;
    }
}

bool HasServerTrouble(const TLastCommunicationStatus& s, const std::string& ownServiceServer)
{
    const QString own = QString::fromStdString(ownServiceServer);
    // Without this check an empty name would match a server record whose name is empty too.
    if (own.isEmpty())
        return false;
    for (const TServerCommunicationStatus& r : s.servers) {
        // Only failures to connect or log in count; a download error or a lost connection does
        // not.
        const bool trouble = r.error == RE_CONNECT || r.error == RE_LOGIN || r.error == RE_LOGIN_CANCELED;
        if (trouble && QString::fromStdString(r.server).compare(own, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString StartTimeText(MailDate start)
{
    const QString when =
        IsRealMailDate(start)
            ? QLocale().toString(QDateTime::fromSecsSinceEpoch(start).toLocalTime(), QLocale::ShortFormat)
            : Str(kNone);
    return FormatString(7798, {when});
}

QStringList ResultLines(const TLastCommunicationStatus& s, const std::string& ownServiceServer)
{
    const QString separator = QLatin1String(kSeparator);
    QStringList lines;
    lines << StartTimeText(s.startTime) << separator;
    bool sendSection = false;
    // The send section is dropped only when nothing was sent, no error occurred and the send was
    // marked as quietly skipped. Without that mark, a send of 0 messages is still listed.
    if (s.sendPerformed && !(s.sent == 0 && s.sendError == SE_NONE && s.sendSkippedQuietly)) {
        sendSection = true;
        lines << FormatString(7759, {s.sent, OneLine(s.sendServer)});
        // Success is told apart here because SendErrorTextId has only failure texts.
        lines << Indented(Str(s.sendError == SE_NONE ? 7760 : SendErrorTextId(s.sendError)));
    }
    if (s.receivePerformed) {
        // The start time already ends with a separator, so another is needed only after a send
        // section.
        if (sendSection)
            lines << separator;
        AddReceiveSection(s, lines);
    }
    if (HasServerTrouble(s, ownServiceServer))
        lines << separator << Str(7812) << Str(7813) << Str(7814);
    return lines;
}

} // namespace CommunicationTexts
