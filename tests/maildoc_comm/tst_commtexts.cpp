// The communication texts: the progress line for every state, the summary line for every kind of
// report, and the Results dialog's lines in order.

#include "CommUiTestKit.h"
#include "maildoc/comm/CommunicationTexts.h"
#include "maildoc/comm/TextFormat.h"

#include <QDateTime>
#include <QLocale>
#include <QtTest>
#include <ctime>

// Lets the enum be a column type for addColumn and QFETCH. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(EProgressTimer)

namespace {
// The line between two blocks of results. Detail lines inside a block start with the same three
// spaces but have text after them.
const QString kSep = QStringLiteral("   ");
// The first line of the expected lists below, whose reports carry no start time;
// startTimeInLocalTime covers a real one.
const QString kNotYet = QStringLiteral("Last communication started at None.");

QStringList Skipped()
{
    return {
        QStringLiteral("At least one message was skipped because it was large, and you configured Vantoric"),
        QStringLiteral("MailBox to skip large messages.  If you would like to receive these messages now,"),
        QStringLiteral("click the \"Receive Large Messages Now\" button.")};
}
// Advice for messages found but not fetched. When both pieces of advice apply, this one comes
// before Skipped(), with a separator between them.
QStringList LeftOnServer()
{
    return {QStringLiteral("New messages were found but have not yet been downloaded.  If you would"),
            QStringLiteral("like to download these messages now, simply click the \"Check\" button on the"),
            QStringLiteral("MailBox toolbar or select \"Check Mail\" from the MailBox menu.")};
}
// Advice for a failed connection or login at the own service's server. Other hosts and other kinds
// of error do not bring it up.
QStringList ServerTrouble()
{
    return {
        QStringLiteral("An error occurred while communicating with an Vantoric server.  To find out"),
        QStringLiteral("more about the status of Vantoric's servers, click the \"Go to Vantoric Support\""),
        QStringLiteral("button below.")};
}
} // namespace

// Table-driven checks of plain functions: a slot ending in _data fills the rows, and the slot
// without that ending runs once for each of them. Expected texts are written out in full, so a
// changed space or full stop in a string fails a row.
class TestCommTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The start time is shown in local time, so the zone is pinned before any conversion;
        // tzset() makes the C library read the variable again.
        qputenv("TZ", "UTC");
        tzset();
        // Date order and the AM/PM form come from the default locale. Without this the expected
        // "3/5/24" and "PM." would depend on the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The texts are looked up as component strings, so they must be loaded before the first
        // test asks for one.
        LoadComponentStrings();
    }

    void formatFillsConversionsOnly()
    {
        const QString suffix = "(errors)";
        QCOMPARE(FormatText("%lu message(s) sent %s", {3u, suffix}), "3 message(s) sent (errors)");
        // A doubled percent sign prints one and uses up no argument, so 2 still lands in the last
        // conversion.
        QCOMPARE(FormatText("%lu (%lu%% of %luK)", {3u, 50u, 2u}), "3 (50% of 2K)");
        // An argument is never read as a format.
        QCOMPARE(FormatText("to %s, %d", {"a%s%lu%%", 7}), "to a%s%lu%%, 7");
        // A conversion with no argument left prints nothing, and the text after it is kept.
        QCOMPARE(FormatText("%d %s|", {3u}), "3 |");
        // An unknown conversion and a lone percent sign at the end are copied as they are, and the
        // spare argument is ignored.
        QCOMPARE(FormatText("100%q %", {1u}), "100%q %");
        // An id that has no string gives an empty text rather than a failure.
        QCOMPARE(FormatString(4000000000u, {1u}), QString());
    }

    // Each row name starts with the state number. Rows also fill fields their state does not use,
    // such as the server name in state 0, to show that these do not leak into the text.
    void progressByState_data()
    {
        QTest::addColumn<uint>("state");
        QTest::addColumn<uint>("n");
        QTest::addColumn<uint>("count");
        QTest::addColumn<QString>("server");
        QTest::addColumn<uint>("bytes");
        QTest::addColumn<uint>("size");
        QTest::addColumn<QString>("text");
        QTest::addColumn<EProgressTimer>("timer");
        using T = EProgressTimer;
        const QString pop = "pop.example.org";
        QTest::newRow("0 idle") << 0u << 0u << 0u << pop << 0u << 0u << "" << T::Stop;
        QTest::newRow("1 starting") << 1u << 0u << 0u << pop << 0u << 0u << "Starting communication..."
                                    << T::Keep;
        QTest::newRow("2 connecting")
            << 2u << 0u << 0u << pop << 0u << 0u << "Connecting to pop.example.org..." << T::Keep;
        // The server name comes from the user's settings, so percent signs in it must come out
        // unchanged and must not be taken for conversions.
        QTest::newRow("2 server named with a conversion")
            << 2u << 0u << 0u << "a%s%lu" << 0u << 0u << "Connecting to a%s%lu..." << T::Keep;
        QTest::newRow("3 logging in")
            << 3u << 0u << 0u << pop << 0u << 0u << "Logging into pop.example.org..." << T::Keep;
        QTest::newRow("4 checking") << 4u << 0u << 0u << pop << 0u << 0u
                                    << "Checking for new messages on pop.example.org..." << T::Keep;
        QTest::newRow("5 sending") << 5u << 0u << 0u << "smtp.example.org" << 0u << 0u
                                   << "Sending messages to smtp.example.org..." << T::Keep;
        // With no bytes done the part in brackets is left out, though the size is known. The timer
        // starts all the same.
        QTest::newRow("6 nothing transferred yet")
            << 6u << 2u << 0u << pop << 0u << 2048u << "Sending message 2..." << T::Start;
        // 512 * 100 / 2048 gives 25 percent, and 2048 bytes are 2K.
        QTest::newRow("6 a quarter") << 6u << 2u << 0u << pop << 512u << 2048u
                                     << "Sending message 2 (25% of 2K)..." << T::Start;
        QTest::newRow("7 sent") << 7u << 2u << 0u << pop << 0u << 0u << "Sent message 2." << T::Stop;
        // The count of 7 is set but not shown: the line names the server until a single message is
        // under way.
        QTest::newRow("8 receiving") << 8u << 0u << 7u << pop << 0u << 0u
                                     << "Receiving messages from pop.example.org..." << T::Keep;
        QTest::newRow("9 nothing transferred yet")
            << 9u << 3u << 7u << pop << 0u << 1025u << "Receiving message 3 of 7..." << T::Start;
        // The two figures round in opposite directions: 1000 * 100 / 1025 is 97.56 and is cut to
        // 97, while 1025 bytes are just over 1K and go up to 2K.
        QTest::newRow("9 1025 bytes are 2K, percent truncated")
            << 9u << 3u << 7u << pop << 1000u << 1025u << "Receiving message 3 of 7 (97% of 2K)..."
            << T::Start;
        // Cutting instead of rounding keeps 100% for a finished message: 2047 of 2048 bytes is
        // 99.95 and shows as 99.
        QTest::newRow("9 one byte short is 99%") << 9u << 3u << 7u << pop << 2047u << 2048u
                                                 << "Receiving message 3 of 7 (99% of 2K)..." << T::Start;
        QTest::newRow("9 exact K not rounded up") << 9u << 3u << 7u << pop << 2048u << 2048u
                                                  << "Receiving message 3 of 7 (100% of 2K)..." << T::Start;
        // A size of 0 would be the divisor, so the percentage is dropped even though 10 bytes have
        // arrived.
        QTest::newRow("9 size unknown: no division")
            << 9u << 3u << 7u << pop << 10u << 0u << "Receiving message 3 of 7..." << T::Start;
        // 3000 of 2000 bytes would be 150%, so the value is capped. The size of 2000 bytes rounds
        // up to 2K.
        QTest::newRow("9 more than the size stays at 100%")
            << 9u << 1u << 1u << pop << 3000u << 2000u << "Receiving message 1 of 1 (100% of 2K)..."
            << T::Start;
        // 4000000000 * 100 does not fit in 32 bits, so the product needs a wider type; the result
        // is 93.1, cut to 93. Rounding the size up has the same limit: adding 1023 to 4294967295
        // in 32 bits would wrap and give 0K instead of 4194304K.
        QTest::newRow("9 near 4 GB does not overflow")
            << 9u << 1u << 1u << pop << 4000000000u << 4294967295u
            << "Receiving message 1 of 1 (93% of 4194304K)..." << T::Start;
        QTest::newRow("10 received") << 10u << 3u << 7u << pop << 0u << 0u << "Received message 3 of 7."
                                     << T::Stop;
        QTest::newRow("11 deleting") << 11u << 0u << 0u << pop << 0u << 0u
                                     << "Deleting old messages from server..." << T::Keep;
        // An unknown state gives one space, not an empty text, and leaves the timer alone. It
        // still counts as communicating, unlike state 0.
        QTest::newRow("12 unknown") << 12u << 0u << 0u << pop << 0u << 0u << " " << T::Keep;
        QTest::newRow("99 unknown") << 99u << 0u << 0u << pop << 0u << 0u << " " << T::Keep;
    }
    void progressByState()
    {
        QFETCH(uint, state);
        QFETCH(uint, n);
        QFETCH(uint, count);
        QFETCH(QString, server);
        QFETCH(uint, bytes);
        QFETCH(uint, size);
        QFETCH(QString, text);
        QFETCH(EProgressTimer, timer);
        TCommProgress p;
        p.state = state;
        p.messageNumber = n;
        p.messageCount = count;
        p.server = server.toStdString();
        p.bytesDone = bytes;
        p.messageSize = size;
        const TProgressText t = CommunicationTexts::Progress(p);
        QCOMPARE(t.text, text);
        // State 0 is the one idle state; any other number, known or not, means that communication
        // is running.
        QCOMPARE(t.communicating, state != 0);
        QCOMPARE(t.timer, timer);
    }

    void summary_data()
    {
        QTest::addColumn<TLastCommunicationStatus>("status");
        QTest::addColumn<QString>("text");
        // Builds a report without server records, for the rows about sending. The flag for a
        // canceled run is separate from the send error, so a row can set either or both.
        auto sent = [](std::uint32_t kind, std::uint32_t n, std::uint32_t error = SE_NONE,
                       bool canceled = false) {
            TLastCommunicationStatus s = Report(kind);
            s.sent = n;
            s.sendError = error;
            s.canceled = canceled;
            return s;
        };
        // Builds a report with one server record. Errors, skipped and available counts sit in that
        // record, so the summary has to gather them from the server list.
        auto received = [](std::uint32_t kind, std::uint32_t n, std::uint32_t skipped = 0,
                           std::uint32_t available = 0, std::uint32_t error = RE_NONE) {
            TServerCommunicationStatus r = ServerRecord("pop.example.org", "alice", n, error);
            r.skipped = skipped;
            r.available = available;
            return Report(kind, {r});
        };
        TLastCommunicationStatus s;

        QTest::newRow("nothing has run") << TLastCommunicationStatus{} << "";
        // Kind 4 is not a known kind, so the 2 sent messages are not mentioned.
        QTest::newRow("unknown kind") << sent(4, 2) << "";
        // The space at the end is part of the expected text: the format ends in a slot for
        // "(errors)" or "(canceled)", and an empty suffix leaves the space before it.
        QTest::newRow("send: 2 sent") << sent(CK_SEND, 2) << "2 message(s) sent ";
        QTest::newRow("send: nothing, no error") << sent(CK_SEND, 0) << "";
        // An error makes the line appear even for 0 messages; the row above, with 0 and no error,
        // stays empty.
        QTest::newRow("send: error") << sent(CK_SEND, 0, SE_CONNECT) << "0 message(s) sent (errors)";
        // Both conditions hold here, but one suffix is shown, and the cancel takes it.
        QTest::newRow("send: canceled wins over error")
            << sent(CK_SEND, 1, SE_CANCELED, true) << "1 message(s) sent (canceled)";
        s = sent(CK_SEND, 2);
        // The count is still 2, but a part that did not run is left out whatever its numbers say.
        s.sendPerformed = 0;
        QTest::newRow("send: part did not run") << s << "";

        // Receiving nothing has a text of its own, while sending nothing gives an empty one.
        QTest::newRow("receive: nothing new") << received(CK_RECEIVE, 0) << "No new messages";
        QTest::newRow("receive: 3 left on the server")
            << received(CK_RECEIVE, 0, 0, 3) << "3 new message(s) available ";
        QTest::newRow("receive: with skipped")
            << received(CK_RECEIVE, 4, 1) << "4 message(s) received, 1 skipped ";
        QTest::newRow("receive: plain") << received(CK_RECEIVE, 4) << "4 message(s) received ";
        QTest::newRow("receive: a server error")
            << received(CK_RECEIVE, 2, 0, 0, RE_CONNECTION_LOST) << "2 message(s) received (errors)";
        // A failed check must not read as "No new messages", so the error forces the line with the
        // count of 0.
        QTest::newRow("receive: error alone")
            << received(CK_RECEIVE, 0, 0, 0, RE_CONNECT) << "0 message(s) received (errors)";
        s = received(CK_RECEIVE, 0);
        // Here the cancel is set on the whole report and not on the server record, and that is
        // enough for the suffix.
        s.canceled = 1;
        QTest::newRow("receive: canceled") << s << "0 message(s) received (canceled)";
        s = received(CK_RECEIVE, 4);
        s.receivePerformed = 0;
        QTest::newRow("receive: part did not run") << s << "";

        s = sent(CK_SEND_AND_RECEIVE, 1);
        // When one of the two parts did not run, the text is the same as for a report of the other
        // kind alone.
        s.receivePerformed = 0;
        QTest::newRow("both asked, only send ran") << s << "1 message(s) sent ";
        // The available count shows here because the receive part stands alone. When both parts
        // ran it is not mentioned, as the later row with 3 left on the server shows.
        s = received(CK_SEND_AND_RECEIVE, 0, 0, 2);
        s.sendPerformed = 0;
        QTest::newRow("both asked, only receive ran") << s << "2 new message(s) available ";
        s = received(CK_SEND_AND_RECEIVE, 3);
        s.sendPerformed = s.receivePerformed = 0;
        QTest::newRow("both asked, neither ran") << s << "";
        s = received(CK_SEND_AND_RECEIVE, 0);
        // Sending ran but had nothing to do, so the line is about receiving alone.
        s.sendSkippedQuietly = 1;
        QTest::newRow("both: empty Outbox, nothing new") << s << "No new messages";
        s = received(CK_SEND_AND_RECEIVE, 2);
        // In the joined form "message(s)" is said once, for the sent count, and not repeated for
        // the received one.
        s.sent = 1;
        QTest::newRow("both: sent and received") << s << "1 message(s) sent, 2 received ";
        s = received(CK_SEND_AND_RECEIVE, 2, 1);
        s.sent = 1;
        QTest::newRow("both: with skipped") << s << "1 message(s) sent, 2 received, 1 skipped ";
        // A sent count of 0 is dropped, and the received count then gets the full wording with
        // "message(s)".
        QTest::newRow("both: nothing sent")
            << received(CK_SEND_AND_RECEIVE, 2, 1) << "2 message(s) received, 1 skipped ";
        QTest::newRow("both: left on the server is not mentioned")
            << received(CK_SEND_AND_RECEIVE, 0, 0, 3) << "No new messages";
        s = received(CK_SEND_AND_RECEIVE, 1);
        // The send error has no count of its own in the line, since 0 sent is dropped; the suffix
        // is what tells of it.
        s.sendError = 13;
        QTest::newRow("both: send error") << s << "1 message(s) received (errors)";
        // Once something was sent, a receive error keeps "0 received" in the line, so that the
        // suffix has something to refer to.
        s = received(CK_SEND_AND_RECEIVE, 0, 0, 0, RE_LOGIN);
        s.sent = 2;
        QTest::newRow("both: receive error") << s << "2 message(s) sent, 0 received (errors)";
        s = received(CK_SEND_AND_RECEIVE, 1, 0, 0, RE_LOGIN);
        s.sent = 2;
        s.canceled = 1;
        QTest::newRow("both: canceled wins") << s << "2 message(s) sent, 1 received (canceled)";
    }
    void summary()
    {
        QFETCH(TLastCommunicationStatus, status);
        QFETCH(QString, text);
        const TSummaryText t = CommunicationTexts::Summary(status);
        QCOMPARE(t.text, text);
        // The flag for offering the results follows the text: it is off exactly when there is
        // nothing to say.
        QCOMPARE(t.showResults, !text.isEmpty());
    }

    void resultLines_data()
    {
        QTest::addColumn<TLastCommunicationStatus>("status");
        QTest::addColumn<QStringList>("lines");
        TLastCommunicationStatus s;

        QTest::newRow("nothing has run") << TLastCommunicationStatus{} << QStringList{kNotYet, kSep};

        // With a single server there is no separator after its block and no total, as the block
        // already holds the number.
        QTest::newRow("one server") << Report(CK_RECEIVE, {ServerRecord("pop.example.org", "alice", 2)})
                                    << QStringList{kNotYet, kSep,
                                                   "Checked pop.example.org for new messages for alice:",
                                                   "   Received 2 message(s)."};

        s = Report(CK_SEND_AND_RECEIVE, {ServerRecord("a.example.org", "alice", 2),
                                         ServerRecord("b.example.org", "bob", 3, RE_CONNECTION_LOST)});
        // The carriage return and the line feed each become a space, so the server's reply stays
        // on one line; hence the two spaces in "gone  away".
        s.servers[1].errorText = "-ERR gone\r\naway";
        s.sent = 1;
        // Blocks come in a set order: sending, then the servers in the order of the report, then
        // the total, here 2 + 3 = 5. The server's own words follow the fixed error text.
        QTest::newRow("two servers") << s
                                     << QStringList{kNotYet,
                                                    kSep,
                                                    "Sent 1 message(s) via smtp.example.org:",
                                                    "   No errors.",
                                                    kSep,
                                                    "Checked a.example.org for new messages for alice:",
                                                    "   Received 2 message(s).",
                                                    kSep,
                                                    "Checked b.example.org for new messages for bob:",
                                                    "   Received 3 message(s).",
                                                    "   Error: Connection with server was lost.",
                                                    "   -ERR gone  away",
                                                    kSep,
                                                    "Received 5 message(s) total."};

        TServerCommunicationStatus a = ServerRecord("a.example.org", "alice");
        TServerCommunicationStatus b = ServerRecord("b.example.org", "bob");
        a.available = 2;
        b.available = 1;
        b.skipped = 4;
        // Neither server received anything, so the available count replaces the line with 0
        // received, and no received total is printed. The 4 skipped messages of b show up in the
        // totals alone, where 2 + 1 gives 3 available. The two pieces of advice close the list.
        QTest::newRow("two servers, left on server and skipped")
            << Report(CK_RECEIVE, {a, b})
            << (QStringList{kNotYet, kSep, "Checked a.example.org for new messages for alice:",
                            "   2 new message(s) available on server", kSep,
                            "Checked b.example.org for new messages for bob:",
                            "   1 new message(s) available on server", kSep,
                            "A total of 3 new message(s) available on all servers"}
                << "Skipped 4 large message(s) total." << kSep << LeftOnServer() << kSep << Skipped());

        a = ServerRecord("pop.example.org", "alice", 1);
        a.skipped = 2;
        // When something was received, the skipped count stands inside the server's block. One
        // server needs no totals, so the advice follows directly.
        QTest::newRow("skipped messages")
            << Report(CK_RECEIVE, {a})
            << QStringList{kNotYet,
                           kSep,
                           "Checked pop.example.org for new messages for alice:",
                           "   Received 1 message(s).",
                           "   Skipped 2 large message(s).",
                           kSep} +
                   Skipped();

        a = ServerRecord("pop.example.org", "alice");
        a.available = 3;
        s = Report(CK_RECEIVE, {a});
        // The report is marked as a check without download. The advice does not depend on that
        // mark: the row with two servers gets it without the mark.
        s.checkOnly = 1;
        QTest::newRow("3 left on one server")
            << s
            << QStringList{kNotYet, kSep, "Checked pop.example.org for new messages for alice:",
                           "   3 new message(s) available on server", kSep} +
                   LeftOnServer();

        // The name is matched to the own server without regard to case but printed as it was
        // written. A refused login there adds the advice after the block.
        a = ServerRecord("MAIL.Own.Example", "carol", 0, RE_LOGIN);
        a.errorText = "-ERR [AUTH] bad";
        QTest::newRow("server trouble on the own-service server")
            << Report(CK_RECEIVE, {a})
            << QStringList{kNotYet,
                           kSep,
                           "Checked MAIL.Own.Example for new messages for carol:",
                           "   Received 0 message(s).",
                           "   Error: Could not login to server",
                           "   -ERR [AUTH] bad",
                           kSep} +
                   ServerTrouble();
        // The same kind of failure at another host gives its error line and no advice.
        QTest::newRow("connect failure elsewhere is no server trouble")
            << Report(CK_RECEIVE, {ServerRecord("pop.example.org", "alice", 0, RE_CONNECT)})
            << QStringList{kNotYet, kSep,
                           "Checked pop.example.org for new messages for alice:", "   Received 0 message(s).",
                           "   Error: Could not connect to server."};
        // The host matches here, but a failed download is not a connection or login problem, so
        // the advice stays away.
        QTest::newRow("download error on the own server is no server trouble")
            << Report(CK_RECEIVE, {ServerRecord("mail.own.example", "carol", 0, RE_DOWNLOAD)})
            << QStringList{kNotYet, kSep, "Checked mail.own.example for new messages for carol:",
                           "   Received 0 message(s).", "   Error occurred while downloading message."};

        s = Report(CK_SEND);
        s.sendError = 13;
        QTest::newRow("send error 13")
            << s
            << QStringList{kNotYet, kSep, "Sent 0 message(s) via smtp.example.org:", "   Error occurred."};

        a = ServerRecord("pop.example.org", "alice", 1);
        // A cancel is recorded in three places: in each server record, as the send error, and on
        // the report. The first two give the line inside their own block.
        a.canceled = 1;
        s = Report(CK_SEND_AND_RECEIVE, {a, ServerRecord("b.example.org", "bob")});
        // Nothing was received from this server, yet a canceled check prints the count of 0
        // instead of "No new messages", as it cannot know whether there were any.
        s.servers[1].canceled = 1;
        s.sendError = SE_CANCELED;
        s.canceled = 1;
        QTest::newRow("canceled") << s
                                  << QStringList{kNotYet,
                                                 kSep,
                                                 "Sent 0 message(s) via smtp.example.org:",
                                                 "   The operation was canceled.",
                                                 kSep,
                                                 "Checked pop.example.org for new messages for alice:",
                                                 "   Received 1 message(s).",
                                                 "   The operation was canceled.",
                                                 kSep,
                                                 "Checked b.example.org for new messages for bob:",
                                                 "   Received 0 message(s).",
                                                 "   The operation was canceled.",
                                                 kSep,
                                                 "Received 1 message(s) total."};

        s = Report(CK_SEND_AND_RECEIVE, {ServerRecord("pop.example.org", "alice")});
        // The quiet flag removes the whole send block. The next row clears it on the same report,
        // and the block comes back with 0 sent and "No errors."
        s.sendSkippedQuietly = 1;
        QTest::newRow("empty Outbox, nothing new")
            << s
            << QStringList{kNotYet, kSep,
                           "Checked pop.example.org for new messages for alice:", "   No new messages."};
        s.sendSkippedQuietly = 0;
        QTest::newRow("nothing sent, not quietly")
            << s
            << QStringList{kNotYet,
                           kSep,
                           "Sent 0 message(s) via smtp.example.org:",
                           "   No errors.",
                           kSep,
                           "Checked pop.example.org for new messages for alice:",
                           "   No new messages."};
    }
    void resultLines()
    {
        QFETCH(TLastCommunicationStatus, status);
        QFETCH(QStringList, lines);
        // The second argument is the own server's name, against which the hosts in the records are
        // matched.
        QVERIFY(SameLines(CommunicationTexts::ResultLines(status, "mail.own.example"), lines));
    }

    void sendErrorTable_data()
    {
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("1: generic error") << 1u << "Error occurred.";
        QTest::newRow("2: no message to send") << 2u << "Error: No message was specified to send.";
        QTest::newRow("7: From address refused")
            << 7u << "Error: The server did accept not the From address.";
        QTest::newRow("12: file not written (disk full?)")
            << 12u << "Error: Could not write to a file.  Are you running out of disk space?";
        // Codes 13 and 14 lie inside the table but share the text of code 1, so a specific text
        // for them would fail here.
        QTest::newRow("13: 13 has the generic text") << 13u << "Error occurred.";
        QTest::newRow("14: 14 has the generic text") << 14u << "Error occurred.";
        QTest::newRow("15: no SMTP server") << 15u << "Error: No SMTP server was specified.";
        QTest::newRow("20: cancelled") << 20u << "The operation was canceled.";
        QTest::newRow("22: no connection to the SMTP server")
            << 22u << "Error: Could not connection to the SMTP server.";
        QTest::newRow("23: past the table: generic") << 23u << "Error occurred.";
        // This code would be -1 if read as signed and would slip under a check for the upper end
        // alone.
        QTest::newRow("the largest code: generic") << 0xFFFFFFFFu << "Error occurred.";
    }
    void sendErrorTable()
    {
        QFETCH(uint, code);
        QFETCH(QString, text);
        TLastCommunicationStatus s = Report(CK_SEND);
        s.sent = 1;
        s.sendError = code;
        // Index 3 is the line under the send header, after the start line, the separator and the
        // header. value() gives an empty string if the list is shorter, so a missing line fails
        // the comparison instead of stopping the program. One message counts as sent, which shows
        // that the error is reported all the same.
        QCOMPARE(CommunicationTexts::ResultLines(s, {}).value(3), "   " + text);
    }

    void receiveErrorTable_data()
    {
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("text"); // empty: no line
        QTest::newRow("1: no POP3 session") << 1u << "Error: Could not create POP3 session.";
        QTest::newRow("2: no connection") << 2u << "Error: Could not connect to server.";
        QTest::newRow("3: login refused") << 3u << "Error: Could not login to server";
        // Codes 3 and 4 share one text, which has no full stop at the end, unlike its neighbours.
        QTest::newRow("4: login refused (second code)") << 4u << "Error: Could not login to server";
        QTest::newRow("5: download failed") << 5u << "Error occurred while downloading message.";
        QTest::newRow("6: connection lost") << 6u << "Error: Connection with server was lost.";
        QTest::newRow("7: past the table: generic") << 7u << "Error occurred.";
        // Code 8 adds no line at all, while 7 still gets the generic one.
        QTest::newRow("8: no line") << 8u << "";
    }
    void receiveErrorTable()
    {
        QFETCH(uint, code);
        QFETCH(QString, text);
        const QStringList lines = CommunicationTexts::ResultLines(
            Report(CK_RECEIVE, {ServerRecord("pop.example.org", "a", 0, code)}), {});
        // The whole list is compared, not just the error line, so an extra line after it, such as
        // the support advice, would fail the row too.
        QStringList expected{kNotYet, kSep,
                             "Checked pop.example.org for new messages for a:", "   Received 0 message(s)."};
        if (!text.isEmpty())
            expected << "   " + text;
        QVERIFY(SameLines(lines, expected));
    }

    void startTimeInLocalTime()
    {
        // 5 March 2024 14:07 UTC in seconds; a unit mix-up would land in 1970 or far in the future.
        const QString line = CommunicationTexts::StartTimeText(1709647620);
        // The text is checked in pieces because the character between the time and "PM" differs
        // between Qt versions: a plain space in some, a narrow no-break space in others.
        QVERIFY2(line.startsWith("Last communication started at 3/5/24") && line.contains("2:07") &&
                     line.endsWith("PM."),
                 qPrintable(line));
        // The null date is a marker for "not yet" and must not be formatted as a point in time.
        QCOMPARE(CommunicationTexts::StartTimeText(NULL_MAIL_DATE), kNotYet);
    }
};

QTEST_MAIN(TestCommTexts)
#include "tst_commtexts.moc"
