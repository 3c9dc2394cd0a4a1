// The list's order and its cell texts: the comparison rules of each sort key, the stored sort
// field's mapping, the "..." fitting, and dates.

#include "maildoc/messagelist/MessageListFormat.h"
#include "maildoc/messagelist/MessageListRows.h"
#include "maildoc/messagelist/MessageSort.h"
#include "maileng/CMessageInfo.h"
#include "suite/CStringTable.h"

#include <QtTest>
#include <algorithm>
#include <numeric>
#include <random>

using namespace MessageSort;
// Tests how the message list is ordered and what its cells show, in data-driven Qt Test style.
// Short texts are parsed into CMessageInfo records, and Compare is checked on pairs of them in
// both directions. Seeded random records then use that same Compare as the yardstick for
// CMessageListRows, whose Order has to give the permutation a stable sort of the records gives.
// The remaining tests follow rows by id through merging, reversing and erasing, map the stored
// sort field to a key and back, and check fitted texts, dates and cell texts.
Q_DECLARE_METATYPE(MessageSort::EKey)

namespace {
// Any text other than the two words goes through toLongLong, which yields 0 when it is not a
// number, so a misspelt word does not fail here but becomes date 0.
MailDate parseDate(const QString& v)
{
    if (v == QLatin1String("inv"))
        return INVALID_MAIL_DATE;
    if (v == QLatin1String("null"))
        return NULL_MAIL_DATE;
    return v.toLongLong();
}

// "from=Bob <b@x>;to=Ann,Cid;subj=Hi;recv=100;hdr=50;sent=inv" (absent fields: no sender, no To,
// empty subject, null dates). A sender or recipient is "name" or "name <address>" or "<address>".
CMessageInfo record(const QString& recordText)
{
    CMessageInfo info;
    auto address = [](const QString& s) {
        const qsizetype lt = s.indexOf(QLatin1Char('<'));
        // Without a '<' the whole text is the display name and the address stays empty.
        if (lt < 0)
            return TAddress{s.toStdString(), {}};
        // "Yan <a@x>" has '<' at 4: the left part trims to "Yan", and the rest "a@x>" loses its
        // last character to give "a@x". "<zed@x>" gives an empty name. The closing '>' has to be
        // the last character, since one character is cut without looking at it.
        return TAddress{s.left(lt).trimmed().toStdString(), s.mid(lt + 1).chopped(1).toStdString()};
    };
    // Empty parts are skipped, so an empty text gives a record on which no setter was called. The
    // tests use that for "no sender" and "no To".
    for (const QString& part : recordText.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // The value is everything after the first '=', so it may contain further '=' signs. A key
        // the chain below does not know is ignored silently.
        const QString key = part.section(QLatin1Char('='), 0, 0), value = part.section(QLatin1Char('='), 1);
        if (key == QLatin1String("from"))
            info.SetSender(address(value));
        else if (key == QLatin1String("to")) {
            std::vector<TAddress> to;
            // Empty pieces are kept here, so "to=" would give one recipient with an empty name,
            // not an empty list. To get an empty list, leave the key out.
            for (const QString& a : value.split(QLatin1Char(',')))
                to.push_back(address(a));
            info.SetTo(to);
        } else if (key == QLatin1String("subj"))
            info.SetSubject(value.toStdString());
        else if (key == QLatin1String("recv"))
            info.SetReceivedDate(parseDate(value));
        else if (key == QLatin1String("hdr"))
            info.SetHeaderDate(parseDate(value));
        else if (key == QLatin1String("sent"))
            info.SetSentDate(parseDate(value));
    }
    return info;
}

// Reduces a comparison result to -1, 0 or 1, so the tests depend on its direction and not on its
// size.
int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Records built to collide: shared heads longer than the eight bytes compared first, equal texts,
// a text ending where another goes on with NUL bytes, case and non-ASCII variants, no sender, no
// To list, null and invalid dates, and few distinct dates.
std::vector<CMessageInfo> collidingRecords(std::size_t n, unsigned seed)
{
    // The word before the last entry is written as two literals because a \x escape takes every
    // hex digit that follows: the "e" would otherwise be read as part of \x9f.
    static const std::string texts[] = {"",
                                        "a",
                                        "A",
                                        "report 10",
                                        "report 100",
                                        "Report 1000000",
                                        "the quarterly budget review, part A",
                                        "the quarterly budget review, part B",
                                        "the quarterly budget review",
                                        std::string("ab\0", 3),
                                        std::string("ab\0\0\0\0\0\0\0\0x", 13),
                                        "ab",
                                        "\xc3\x84rger",
                                        "\xc3\xa4rger",
                                        "Stra\xc3\x9f"
                                        "e",
                                        "zz top"};
    // The generator's sequence is fixed by the standard, so a given seed yields the same draws on
    // each run and a failing row can be reproduced. Adding or moving a draw changes all the
    // records after it.
    std::mt19937 rng(seed);
    auto pick = [&]() -> const std::string& { return texts[rng() % std::size(texts)]; };
    auto date = [&]() -> MailDate {
        switch (rng() % 6) {
        case 0:
            return NULL_MAIL_DATE;
        case 1:
            return INVALID_MAIL_DATE;
        default:
            // Four draws in six land here and give one of five values, 1700000000 to 1700000004.
            // With hundreds of rows many dates are therefore equal, which puts the stability of
            // the sort to the test.
            return 1700000000 + static_cast<MailDate>(rng() % 5);
        }
    };
    std::vector<CMessageInfo> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        CMessageInfo& r = out[i];
        // Ids run from 1 to n without repeats, so records[i] has id i + 1. The row tests need this
        // because a container refuses an id it already holds.
        r.SetMessageID(static_cast<MessageID>(i + 1));
        r.SetSubject(pick());
        // About one record in five gets no sender at all, which is a different case from a sender
        // whose name and address are both empty.
        if (rng() % 5)
            r.SetSender({pick(), rng() % 2 ? "x@example.org" : ""});
        std::vector<TAddress> to;
        // Gives zero, one or two recipients, so lists of unequal length and empty lists meet in
        // the sort.
        for (unsigned k = rng() % 3; k > 0; --k)
            to.push_back({pick(), "t@example.org"});
        r.SetTo(to);
        r.SetReceivedDate(date());
        r.SetHeaderDate(date());
        r.SetSentDate(date());
    }
    return out;
}

// Copies a record field by field into the other form that Append accepts, so that both ways of
// filling the rows can be held against the same records. Dates are passed on raw, with invalid
// ones left as they are: the header date travels along because the Received order falls back on
// it.
TListRow listRow(const CMessageInfo& r)
{
    TListRow row;
    row.id = r.GetMessageID();
    row.state = r.GetState();
    row.unread = r.GetUnread();
    row.received = r.GetReceivedDate();
    row.headerDate = r.GetHeaderDate();
    row.sent = r.GetSentDate();
    row.hasSender = r.HasSender();
    row.sender = r.GetSenderView();
    row.subject = r.GetSubject();
    // Keeps the recipients in their order, because the To key compares the lists element by
    // element.
    for (std::size_t i = 0; i < r.GetRecipientCount(RL_TO); ++i)
        row.to.push_back(r.GetRecipient(RL_TO, i));
    return row;
}
} // namespace

class TestMessageSort : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before the first test, and a failure here stops the others from running.
    void initTestCase()
    {
        QVERIFY(CStringTable::AddTable(QStringLiteral(":/maildoc/strings/a-messagelist.tsv")));
    }

    void compare_data()
    {
        // A column of type EKey needs the type known to Qt's meta-object system, which the
        // declaration at the top of the file provides. Column names and types must match the
        // QFETCH calls in compare().
        QTest::addColumn<EKey>("key");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");

        QTest::addRow("from: names ignore case") << kFrom << false << "from=alice"
                                                 << "from=ALICE" << 0;
        // Case is ignored, so "Bob" comes after "alice". A plain byte comparison would put 'B'
        // (66) before 'a' (97) and give -1.
        QTest::addRow("from: by name") << kFrom << false << "from=Bob"
                                       << "from=alice" << 1;
        QTest::addRow("from: by name, descending") << kFrom << true << "from=Bob"
                                                   << "from=alice" << -1;
        // The address stands in for the missing name: "zed@x" against "Yan" gives 1. Treating the
        // name as empty text would put it first and give -1.
        QTest::addRow("from: address when no name") << kFrom << false << "from=<zed@x>"
                                                    << "from=Yan <a@x>" << 1;
        QTest::addRow("from: no sender first ascending") << kFrom << false << ""
                                                         << "from=A" << -1;
        QTest::addRow("from: no sender last descending") << kFrom << true << ""
                                                         << "from=A" << 1;
        QTest::addRow("from: both without sender") << kFrom << true << ""
                                                   << "" << 0;

        QTest::addRow("to: both empty") << kTo << false << ""
                                        << "" << 0;
        QTest::addRow("to: empty list first") << kTo << false << ""
                                              << "to=A" << -1;
        QTest::addRow("to: empty list last descending") << kTo << true << ""
                                                        << "to=A" << 1;
        QTest::addRow("to: first difference decides") << kTo << false << "to=Ann,Zoe"
                                                      << "to=Ann,Bea" << 1;
        // The first elements are equal apart from case, so the length decides and the shorter list
        // comes first.
        QTest::addRow("to: shorter list with equal head") << kTo << false << "to=Ann"
                                                          << "to=ann,Bea" << -1;
        QTest::addRow("to: shorter list, descending") << kTo << true << "to=Ann"
                                                      << "to=Ann,Bea" << 1;
        // The first elements are compared alone: "Ann" is the start of "Ann B", so it comes first.
        // Joined as "Ann; Bea" the ';' would sort after the space in "Ann B" and turn the answer
        // round.
        QTest::addRow("to: element, not joined text") << kTo << false << "to=Ann,Bea"
                                                      << "to=Ann B" << -1;
        QTest::addRow("to: equal lists") << kTo << true << "to=Ann,Bea"
                                         << "to=ANN,bea" << 0;

        QTest::addRow("subject") << kSubject << false << "subj=apple"
                                 << "subj=Banana" << -1;
        QTest::addRow("subject descending") << kSubject << true << "subj=apple"
                                            << "subj=Banana" << 1;

        QTest::addRow("received: earlier first") << kReceived << false << "recv=100"
                                                 << "recv=200" << -1;
        QTest::addRow("received: descending") << kReceived << true << "recv=100"
                                              << "recv=200" << 1;
        // The invalid received date is replaced by the header date, so 300 is compared with 200.
        QTest::addRow("received: invalid uses header date") << kReceived << false << "recv=inv;hdr=300"
                                                            << "recv=200" << 1;
        // When the header date is invalid too, the record counts as date zero, before 1, and equal
        // to a null date as the next row shows.
        QTest::addRow("received: both invalid is the zero date") << kReceived << false << "recv=inv;hdr=inv"
                                                                 << "recv=1" << -1;
        QTest::addRow("received: zero dates equal") << kReceived << true << "recv=inv;hdr=inv"
                                                    << "recv=null" << 0;

        QTest::addRow("sent: by date") << kSent << false << "sent=100"
                                       << "sent=200" << -1;
        QTest::addRow("sent: by date descending") << kSent << true << "sent=100"
                                                  << "sent=200" << 1;
        QTest::addRow("sent: invalid first ascending") << kSent << false << "sent=inv"
                                                       << "sent=1" << -1;
        // Messages without a valid sent date come first in both directions, so the expected value
        // stays -1 while the dated rows above change sign. Descending is therefore not simply
        // ascending with the sign turned, and reversing an ascending list would put these rows at
        // the wrong end.
        QTest::addRow("sent: invalid first descending") << kSent << true << "sent=inv"
                                                        << "sent=1" << -1;
        QTest::addRow("sent: never sent first descending") << kSent << true << "sent=null"
                                                           << "sent=1" << -1;
        QTest::addRow("sent: two invalid equal") << kSent << true << "sent=inv"
                                                 << "sent=null" << 0;
    }
    void compare()
    {
        QFETCH(EKey, key);
        QFETCH(bool, descending);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        const CMessageInfo ra = record(a), rb = record(b);
        QCOMPARE(sign(Compare(ra, rb, key, descending)), expected);
        // The other way round gives the opposite answer, or the sort would not be an order.
        QCOMPARE(sign(Compare(rb, ra, key, descending)), -expected);
    }

    // The rows kept in memory sort by their keys exactly as the records compare, stably, both
    // when small and when large enough to be sorted in buckets on several threads.
    void rowsOrderAsTheRecordsCompare_data()
    {
        QTest::addColumn<EKey>("key");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<int>("count");
        // Indexed by the key itself, so this relies on the enumerators having the values 0 to 4 in
        // this order.
        static const char* const names[] = {"from", "to", "subject", "received", "sent"};
        for (int count : {300, 40000})
            for (EKey key : {kFrom, kTo, kSubject, kReceived, kSent})
                for (bool descending : {false, true})
                    QTest::addRow("%s %s, %d rows", names[key], descending ? "descending" : "ascending",
                                  count)
                        << key << descending << count;
    }
    void rowsOrderAsTheRecordsCompare()
    {
        QFETCH(EKey, key);
        QFETCH(bool, descending);
        QFETCH(int, count);
        const std::vector<CMessageInfo> records = collidingRecords(static_cast<std::size_t>(count), 7);
        // To and Sent are the keys used for outgoing mail, the others for incoming mail, and the
        // containers are created for the matching kind.
        const bool outgoing = key == kTo || key == kSent;
        CMessageListRows fromRecords(outgoing), fromStore(outgoing);
        for (const CMessageInfo& r : records) {
            QVERIFY(fromRecords.Append(r));
            QVERIFY(fromStore.Append(listRow(r)));
        }
        // Sorts indexes rather than records. Both containers are filled in record order, so index
        // i means the same message in all three results.
        std::vector<std::uint32_t> expected(records.size());
        std::iota(expected.begin(), expected.end(), 0u);
        // A stable sort leaves equal records in the order they were appended, so exactly one
        // permutation is right. If records 3 and 8 compare equal, 3 must come before 8, and Order
        // has to keep to that as well.
        std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
            return Compare(records[a], records[b], key, descending) < 0;
        });
        QCOMPARE(fromRecords.Order(key, descending), expected);
        QCOMPARE(fromStore.Order(key, descending), expected);
        // A new row placed by comparing against kept rows agrees with the records too.
        for (std::size_t i = 1; i < 50; ++i) {
            const CMessageListRows::TRow a = fromRecords.Row(i - 1), b = fromRecords.Row(i);
            QCOMPARE(sign(fromRecords.Compare(a, b, key, descending)),
                     sign(Compare(records[i - 1], records[i], key, descending)));
        }
    }

    // Rows are found by id whatever came and went, the load's parts merge without doubles, and
    // the texts of removed rows are given back.
    void rowsKeepTheirIds()
    {
        const std::vector<CMessageInfo> records = collidingRecords(3000, 11);
        CMessageListRows a, b;
        // Rows 0 to 1999 go to a and 2000 to 2999 to b, as two parts of one load.
        for (std::size_t i = 0; i < records.size(); ++i)
            QVERIFY((i < 2000 ? a : b).Append(listRow(records[i])));
        // This id is already among the rows of a, so Append refuses it and returns false.
        QVERIFY(!a.Append(records[5]));
        CMessageListRows overlap;
        QVERIFY(overlap.Append(records[2500]));
        QVERIFY(overlap.Append(records[10]));
        // Only records[2500] is in both b and overlap; records[10] went to a, so its id has no
        // effect here. That leaves 1000 - 1 = 999 rows.
        b.DropRowsIn(overlap);
        QCOMPARE(b.Size(), std::size_t(999));
        // Moves the rows over: 2000 + 999 = 2999, and b ends up empty.
        a.Splice(std::move(b));
        QCOMPARE(a.Size(), std::size_t(2999));
        QCOMPARE(b.Size(), std::size_t(0));
        a.Reverse();
        // The first row is now the last, at 2998, so ids must still lead to the right place after
        // the order is turned round.
        QCOMPARE(a.Find(records[0].GetMessageID(), 0), a.Size() - 1);
        // An id that is not there is reported as Size(), one past the last row. Callers must check
        // for that before using the result as an index.
        QCOMPARE(a.Find(records[2500].GetMessageID(), 0), a.Size());
        const std::size_t before = a.Bytes();
        // The test compares before it decrements, so the body sees Size() - 1 down to 1 and row 0
        // survives. Going from the back means no remaining row changes its index. After the
        // reversal, the survivor is records[2999].
        for (std::size_t i = a.Size(); i-- > 1;)
            a.Erase(i);
        QCOMPARE(a.Size(), std::size_t(1));
        QVERIFY(a.Contains(a.Id(0)));
        QVERIFY(!a.Contains(records[0].GetMessageID()));
        a.Insert(0, a.Make(records[0]));
        // The row is found at 0 although the second argument is 1, so that argument does not
        // restrict which rows can be found.
        QCOMPARE(a.Find(records[0].GetMessageID(), 1), std::size_t(0));
        QCOMPARE(a.Compare(a.Row(0), a.Row(0), kSubject, false), 0);
        // Two rows are left of 2999, so the memory counted must not exceed what it was before the
        // erasing.
        QVERIFY(a.Bytes() <= before);
    }

    // Fields 0 and 2 each stand for two keys, chosen by the direction of the mail, while writing
    // back needs the key alone. Out-of-range values read as the date column and are written back
    // as 2, so the trip does not preserve them.
    void storedField_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<EKey>("key");
        QTest::addColumn<int>("writtenBack");
        QTest::addRow("0 is From in incoming mail") << 0 << false << kFrom << 0;
        QTest::addRow("0 is To in outgoing mail") << 0 << true << kTo << 0;
        QTest::addRow("1 is Subject") << 1 << true << kSubject << 1;
        QTest::addRow("2 is Received in incoming mail") << 2 << false << kReceived << 2;
        QTest::addRow("2 is Sent in outgoing mail") << 2 << true << kSent << 2;
        QTest::addRow("7 reads as 2") << 7 << false << kReceived << 2;
        QTest::addRow("negative reads as 2") << -1 << true << kSent << 2;
    }
    void storedField()
    {
        QFETCH(int, field);
        QFETCH(bool, outgoing);
        QFETCH(EKey, key);
        QFETCH(int, writtenBack);
        QCOMPARE(KeyFromField(field, outgoing), key);
        QCOMPARE(FieldFromKey(key), writtenBack);
    }

    void fitText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("extra"); // cell width relative to the text's own width
        QTest::addColumn<QString>("expected");
        QTest::addRow("fits") << "Quarterly report" << 1 << "Quarterly report";
        // A text must be narrower than the cell, not just as wide. Where the cut falls depends on
        // the font, so "<fitted>" is a marker that tells fitText() to check the properties of the
        // result instead of a fixed text.
        QTest::addRow("exactly as wide does not fit") << "Quarterly report" << 0 << "<fitted>";
        QTest::addRow("two characters that do not fit") << "Hi" << 0 << "...";
        QTest::addRow("one character that does not fit") << "W" << -1 << "...";
        // The width may even become negative here; the result is still the full "...", not an
        // empty or shortened one.
        QTest::addRow("much too narrow") << "Quarterly report" << -1000 << "...";
    }
    void fitText()
    {
        QFETCH(QString, text);
        QFETCH(int, extra);
        QFETCH(QString, expected);
        // The width is measured with the running application's font, so the rows hold whatever
        // font the platform supplies.
        const QFontMetrics fm(QApplication::font());
        const int width = fm.horizontalAdvance(text) + extra;
        const QString shown = MessageListFormat::FitText(text, fm, width);
        if (expected != QLatin1String("<fitted>")) {
            QCOMPARE(shown, expected);
            return;
        }
        // The longest head that fits with "...": one character more would not.
        QVERIFY(shown.endsWith(QLatin1String("...")));
        const QString head = shown.chopped(3);
        QVERIFY(text.startsWith(head) && !head.isEmpty());
        QVERIFY(fm.horizontalAdvance(shown) < width);
        // Proves the head is the longest possible: if "Quarterly re..." is shown, "Quarterly
        // rep..." must be at least as wide as the cell. The comparison is >= because an equal
        // width already counts as not fitting.
        QVERIFY(fm.horizontalAdvance(text.left(head.size() + 1) + QLatin1String("...")) >= width);
    }

    void dates()
    {
        QCOMPARE(MessageListFormat::FormatDate(NULL_MAIL_DATE), QString());
        QCOMPARE(MessageListFormat::FormatDate(INVALID_MAIL_DATE), QStringLiteral("None"));
        // The instant is fixed in UTC and the expected text is made in local time and the default
        // locale, so the test holds in any time zone and language setting.
        const QDateTime utc(QDate(2024, 1, 15), QTime(12, 30), Qt::UTC);
        QCOMPARE(MessageListFormat::FormatDate(utc.toSecsSinceEpoch()),
                 QLocale().toString(utc.toLocalTime(), QLocale::ShortFormat));
    }

    void cellTexts()
    {
        // One record serves both directions. Its received and sent dates are invalid but its
        // header date is valid, which separates the date column's two behaviours.
        const CMessageInfo both = record("from=Bob;to=Ann <a@x>,<c@x>;subj=Hi;recv=inv;hdr=86400;sent=inv");
        QCOMPARE(MessageListFormat::CellText(both, 0, false), QStringLiteral("Bob"));
        // Recipients are joined with "; ", and the second one, having no name, is shown by its
        // address.
        QCOMPARE(MessageListFormat::CellText(both, 0, true), QStringLiteral("Ann; c@x"));
        // Incoming mail falls back on the header date, 86400, just as the Received sort key does.
        QCOMPARE(MessageListFormat::CellText(both, 2, false), MessageListFormat::FormatDate(86400));
        // Sent has no such fallback: the valid header date is ignored and the cell reads "None".
        QCOMPARE(MessageListFormat::CellText(both, 2, true), QStringLiteral("None"));
        // With no usable date the cell says "None", although the sort treats the same record as
        // date zero.
        QCOMPARE(MessageListFormat::CellText(record("recv=inv;hdr=inv"), 2, false), QStringLiteral("None"));
        QCOMPARE(MessageListFormat::CellText(record("subj=x"), 0, false), QString());
    }
};

// Supplies main() together with the application object, which the font metrics need. The moc
// output is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestMessageSort)
#include "tst_messagesort.moc"
