// The mbox reader and writer of the maileng tool, on bytes in memory.

#include "engine/cli/MailSource.h"

#include <QtTest>
#include <string>
#include <vector>

// QTest's data tables store cells by meta type, so the std::string columns and their QFETCH calls
// need this registration.
Q_DECLARE_METATYPE(std::string)

namespace {
// Collects what the splitter hands to its callback, in the order it arrives. The callback returns
// true each time, so the tests see the whole input split rather than a first part.
std::vector<cli::TSourceMessage> Split(const std::string& data)
{
    std::vector<cli::TSourceMessage> out;
    cli::SplitMbox(data, "test", [&](cli::TSourceMessage&& m) {
        out.push_back(std::move(m));
        return true;
    });
    return out;
}

// Keeps only the raw bytes of each message, as a string list, so that a failed QCOMPARE can report
// which entry differs. The received dates are dropped here and checked in the round trip test
// instead.
QStringList Raws(const std::vector<cli::TSourceMessage>& v)
{
    QStringList out;
    for (const auto& m : v)
        out << QString::fromStdString(m.raw);
    return out;
}
} // namespace

class TestMailSource : public QObject
{
    Q_OBJECT
private slots:
    void splitsEntries_data()
    {
        QTest::addColumn<std::string>("mbox");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("two entries, separator blank line dropped")
            << std::string("From a Mon Jan  1 00:00:00 2024\nA: 1\n\nbody\n\nFrom b Mon Jan  1 00:00:00 "
                           "2024\nB: 2\n\nx\n\n")
            << QStringList{"A: 1\n\nbody\n", "B: 2\n\nx\n"};
        // A From line separates entries only after a blank line. Here "line" comes right before
        // it, so one message results, and only the final blank line is dropped.
        QTest::newRow("From line without a blank line before it stays in the body")
            << std::string("From a Mon Jan  1 00:00:00 2024\nA: 1\n\nline\nFrom here on\n\n")
            << QStringList{"A: 1\n\nline\nFrom here on\n"};
        // One > goes when nothing but > stands before "From ": ">>From y" becomes ">From y". ">
        // From z" has a blank after the > and stays as it is.
        QTest::newRow("quoted From lines lose one >")
            << std::string("From a Mon Jan  1 00:00:00 2024\nA: 1\n\n>From x\n>>From y\n> From z\n\n")
            << QStringList{"A: 1\n\nFrom x\n>From y\n> From z\n"};
        // The lone LF before the second From line is the separator and goes, while the CRLF that
        // ends "body" belongs to the message. At the end of the data a CRLF blank line is dropped
        // the same way.
        QTest::newRow("CRLF message with an LF separator stays byte-exact")
            << std::string("From a Mon Jan  1 00:00:00 2024\nA: 1\r\n\r\nbody\r\n\nFrom b Mon Jan  1 "
                           "00:00:00 2024\nB: 2\r\n\r\n")
            << QStringList{"A: 1\r\n\r\nbody\r\n", "B: 2\r\n"};
        QTest::newRow("CRLF separators")
            << std::string("From a Mon Jan  1 00:00:00 2024\r\nA: 1\r\n\r\nbody\r\n\r\nFrom b Mon Jan  1 "
                           "00:00:00 2024\r\nB: 2\r\n")
            << QStringList{"A: 1\r\n\r\nbody\r\n", "B: 2\r\n"};
        QTest::newRow("last entry without a final blank line")
            << std::string("From a Mon Jan  1 00:00:00 2024\nA: 1\n\nbody\n")
            << QStringList{"A: 1\n\nbody\n"};
        // The blank line is taken as the separator, which leaves a message of no bytes. It is
        // still delivered, so the count of messages matches the count of From lines.
        QTest::newRow("empty entry between two From lines")
            << std::string("From a Mon Jan  1 00:00:00 2024\n\nFrom b Mon Jan  1 00:00:00 2024\nB: 2\n")
            << QStringList{"", "B: 2\n"};
        QTest::newRow("truncated after the From line")
            << std::string("From a Mon Jan  1 00:00:00 2024") << QStringList{""};
    }
    void splitsEntries()
    {
        QFETCH(std::string, mbox);
        QFETCH(QStringList, messages);
        QCOMPARE(Raws(Split(mbox)), messages);
    }

    // Rows must not be empty, because the test looks at the last byte of raw. The From rows cover
    // quoting: the writer has to add a > at each depth for the reader to take one off.
    void writtenEntriesReadBackExactly_data()
    {
        QTest::addColumn<std::string>("raw");
        QTest::newRow("plain") << std::string("Subject: x\n\nhello\n");
        QTest::newRow("From lines at every depth")
            << std::string("S: x\n\nFrom a\n>From b\n>>From c\n>>>From d\nFrom\n");
        QTest::newRow("blank lines then From") << std::string("S: x\n\n\n\nFrom the top\n\n");
        QTest::newRow("CRLF") << std::string("S: x\r\n\r\nFrom x\r\n\r\n");
        QTest::newRow("ends without a line end gets one") << std::string("S: x\n\nno end");
    }
    void writtenEntriesReadBackExactly()
    {
        QFETCH(std::string, raw);
        // Two entries in a row show that the end of the first is not mistaken for part of the
        // second. The differing dates, 0 and one day later, show that each entry keeps its own,
        // with a sender or without one.
        const std::string mbox = cli::MboxEntry(raw, "a@b", 0) + cli::MboxEntry(raw, "", 86400);
        const auto back = Split(mbox);
        // QCOMPARE leaves the function on a mismatch, so back[0] and back[1] below are reached
        // only when both exist.
        QCOMPARE(back.size(), std::size_t(2));
        // An mbox cannot tell a missing last line end from a present one: the writer adds it.
        const std::string expected = raw.back() == '\n' ? raw : raw + "\n";
        QCOMPARE(back[0].raw, expected);
        QCOMPARE(back[1].raw, expected);
        QCOMPARE(back[0].received, MailDate(0));
        QCOMPARE(back[1].received, MailDate(86400));
    }

    void readsFromLineDates_data()
    {
        QTest::addColumn<std::string>("line");
        QTest::addColumn<qint64>("date");
        // The expected number is the date read as UTC: 6171 days after 1 January 1970 give
        // 533174400 seconds, and 18:22:48 adds 66168.
        QTest::newRow("asctime") << std::string("user@example.org Thu Nov 24 18:22:48 1986")
                                 << qint64(533240568);
        QTest::newRow("single-digit day padded")
            << std::string("a@b Mon Jan  1 00:00:00 2024") << qint64(1704067200);
        QTest::newRow("zone before the year")
            << std::string("a@b Mon Jan  1 00:00:00 UTC 2024") << qint64(1704067200);
        QTest::newRow("no seconds") << std::string("a@b Mon Jan  1 00:00 2024") << qint64(1704067200);
        // The sender holds blanks itself, so the date cannot be found by taking what follows the
        // first one.
        QTest::newRow("sender with blanks")
            << std::string("\"Mr X\" <x@y> Mon Jan  1 00:00:00 2024") << qint64(1704067200);
        QTest::newRow("no date") << std::string("MAILER-DAEMON") << qint64(NULL_MAIL_DATE);
        QTest::newRow("impossible time")
            << std::string("a Mon Jan  1 25:00:00 2024") << qint64(NULL_MAIL_DATE);
        QTest::newRow("garbage") << std::string("a Mon Foo 1 x 2024 Tue") << qint64(NULL_MAIL_DATE);
    }
    void readsFromLineDates()
    {
        QFETCH(std::string, line);
        QFETCH(qint64, date);
        QCOMPARE(qint64(cli::ParseFromLineDate(line)), date);
    }

    // An empty sender becomes MAILER-DAEMON, and the date is written in UTC with the day padded to
    // two columns.
    void fromLineNamesAnySender()
    {
        QCOMPARE(cli::MakeFromLine("", 1704067200),
                 std::string("From MAILER-DAEMON Mon Jan  1 00:00:00 2024\n"));
        // A sender with blanks or line breaks would break the line apart.
        QCOMPARE(cli::MakeFromLine("a b\n@c", 0), std::string("From ab@c Thu Jan  1 00:00:00 1970\n"));
    }
};

// The tests work on memory alone and need no application object. The moc include has to follow
// because the Q_OBJECT class is declared in this source file.
QTEST_APPLESS_MAIN(TestMailSource)
#include "tst_mailsource.moc"
