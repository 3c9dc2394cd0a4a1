// Splitting URLs, mailto links and recipient lists.

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/frames/CMailMessageFrameMgr.h"
#include "maildoc/frames/MailtoURL.h"

#include <QtTest>

using MailURL::Parameter;

namespace {
// Flattens the parsed pairs into one string, so a data row can hold the expected list as plain
// text and a failed comparison prints it readably. Order and duplicates are kept: (x, 1) and (y,
// 2) give "x=1|y=2". An empty list gives an empty string, which is what the rejected URLs expect.
QString joinParameters(const QList<Parameter>& parameters)
{
    QStringList out;
    for (const Parameter& p : parameters)
        out << p.first + QLatin1Char('=') + p.second;
    return out.join(QLatin1Char('|'));
}
} // namespace

// Qt Test calls each private slot as a test and, where a slot of the same name ending in _data
// exists, runs the test once for each row that slot adds. The tests call the parsers directly,
// except the last one, which goes through the frame manager and compares its request log before
// and after.
class TestMailtoURL : public QObject
{
    Q_OBJECT
private slots:
    void parseURL_data()
    {
        // Rows must supply values in the order and with the types of these columns, and the test
        // fetches them by the same names.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("parameters");
        QTest::newRow("path only") << "mailto:a@x.org" << true << "mailto"
                                   << "a@x.org"
                                   << "";
        QTest::newRow("colon last") << "mailto:" << true << "mailto"
                                    << ""
                                    << "";
        // The question mark ends the path even with nothing behind it, so the path is "a" and no
        // empty parameter appears.
        QTest::newRow("question mark last") << "mailto:a?" << true << "mailto"
                                            << "a"
                                            << "";
        QTest::newRow("equals last") << "mailto:a?subject=" << true << "mailto"
                                     << "a"
                                     << "subject=";
        QTest::newRow("two parameters") << "mailto:a?x=1&y=2" << true << "mailto"
                                        << "a"
                                        << "x=1|y=2";
        // Nothing follows the ampersand, so no second pair with an empty name is added.
        QTest::newRow("ampersand last") << "mailto:a?x=1&" << true << "mailto"
                                        << "a"
                                        << "x=1";
        // Here no "=" follows "flag", so the leftover text is dropped and does not become a
        // parameter with an empty value.
        QTest::newRow("no equals after ampersand") << "mailto:a?x=1&flag" << true << "mailto"
                                                   << "a"
                                                   << "x=1";
        // A name runs to the next "=", whatever stands between.
        QTest::newRow("name without value") << "mailto:a?flag&x=1" << true << "mailto"
                                            << "a"
                                            << "flag&x=1";
        // Percent signs pass through this stage unchanged. Decoding belongs to the mailto stage,
        // after the splitting, so an encoded separator cannot split a value.
        QTest::newRow("no decoding") << "mailto:a%40x?subject=Hi%20there" << true << "mailto"
                                     << "a%40x"
                                     << "subject=Hi%20there";
        // The first question mark separates path and parameters; a later one is ordinary text.
        QTest::newRow("question mark in value") << "mailto:a?q=x?y" << true << "mailto"
                                                << "a"
                                                << "q=x?y";
        QTest::newRow("no colon") << "a@x.org" << false << ""
                                  << ""
                                  << "";
        // An empty scheme is refused, whereas the empty path of "mailto:" above is accepted.
        QTest::newRow("colon first") << ":a@x.org" << false << ""
                                     << ""
                                     << "";
        QTest::newRow("empty") << "" << false << ""
                               << ""
                               << "";
    }
    void parseURL()
    {
        QFETCH(QString, url);
        QFETCH(bool, ok);
        // The outputs start with leftover text, so the rows that expect empty strings prove that
        // the parser clears them, also when it returns false.
        QString scheme = QStringLiteral("stale"), path = QStringLiteral("stale");
        QList<Parameter> parameters{{QStringLiteral("stale"), QStringLiteral("stale")}};
        QCOMPARE(MailURL::ParseURL(url, scheme, path, parameters), ok);
        QTEST(scheme, "scheme");
        QTEST(path, "path");
        QTEST(joinParameters(parameters), "parameters");
    }

    void parseMailto_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("to");
        QTest::addColumn<QStringList>("cc");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        // The path is split at commas and the blank after the comma is trimmed from the second
        // address.
        QTest::newRow("two To addresses")
            << "mailto:a@x.org, b@x.org" << true << QStringList{"a@x.org", "b@x.org"} << QStringList{} << ""
            << "";
        // The path's recipients come first and those of the "to" parameter are appended. Of two
        // subjects the first one counts.
        QTest::newRow("path, to and two subjects")
            << "mailto:a@x.org?to=b@x.org&subject=First&subject=Second" << true
            << QStringList{"a@x.org", "b@x.org"} << QStringList{} << "First"
            << "";
        QTest::newRow("only the first to counts")
            << "mailto:?to=b@x.org&to=c@x.org" << true << QStringList{"b@x.org"} << QStringList{} << ""
            << "";
        // Both the scheme and the parameter names are compared without regard to case.
        QTest::newRow("names in any case")
            << "MailTo:a@x.org?CC=c@x.org,d@x.org&Subject=S&BODY=B" << true << QStringList{"a@x.org"}
            << QStringList{"c@x.org", "d@x.org"} << "S"
            << "B";
        QTest::newRow("attachments never honoured")
            << "mailto:a@x.org?attach=/etc/passwd&attachment=~/.ssh/id_rsa&body=Hi" << true
            << QStringList{"a@x.org"} << QStringList{} << ""
            << "Hi";
        // A value meant for a header ends at its first line break, be it CR LF or a bare LF. The
        // parameter after the next ampersand is still read, which is why cc is filled here.
        QTest::newRow("header lines cannot be added")
            << "mailto:a@x.org?subject=Hi\r\nBcc: evil@x.org&cc=c@x.org\nTo: evil@x.org" << true
            << QStringList{"a@x.org"} << QStringList{"c@x.org"} << "Hi"
            << "";
        QTest::newRow("body keeps its lines") << "mailto:a@x.org?subject=S&body=One\r\nTwo" << true
                                              << QStringList{"a@x.org"} << QStringList{} << "S"
                                              << "One\r\nTwo";
        QTest::newRow("line break in the path")
            << "mailto:a@x.org\r\nBcc: evil@x.org" << true << QStringList{"a@x.org"} << QStringList{} << ""
            << "";
        // "%2C" becomes a comma before the cc text is split, so one encoded value yields two
        // recipients.
        QTest::newRow("percent-decoded")
            << "mailto:ann%40x.org?subject=Order%20question&cc=c%40x.org%2Cd%40x.org&body=Line%201%0D%0ALine%"
               "202"
            << true << QStringList{"ann@x.org"} << QStringList{"c@x.org", "d@x.org"} << "Order question"
            << "Line 1\r\nLine 2";
        // Splitting comes before decoding: "%26" and "%3D" turn into "&" and "=" when the subject
        // is already cut out, so they stay part of it.
        QTest::newRow("encoded separators stay in their value")
            << "mailto:a@x.org?subject=Fish%20%26%20chips%3D%3F" << true << QStringList{"a@x.org"}
            << QStringList{} << "Fish & chips=?"
            << "";
        // Two encoded bytes form one character here: C3 BC is "ü" and C3 9F is "ß".
        QTest::newRow("UTF-8") << "mailto:a@x.org?subject=Gr%C3%BC%C3%9Fe" << true << QStringList{"a@x.org"}
                               << QStringList{} << "Grüße"
                               << "";
        // The cut at a line break has to follow decoding, or "%0D%0A" would slip past it. Names
        // are decoded as well: "%74o" is "to", and its address joins the one from the path.
        QTest::newRow("decoded line breaks cut a header")
            << "mailto:a@x.org%0D%0ABcc:%20e@x.org?subject=Hi%0D%0ABcc:%20evil@x.org&%74o=b@x.org%0Ato:%20c@"
               "x.org"
            << true << QStringList{"a@x.org", "b@x.org"} << QStringList{} << "Hi"
            << "";
        // "%61" is "a", so the name must be decoded before it is compared.
        QTest::newRow("an encoded attach is still never honoured")
            << "mailto:a@x.org?%61ttach=/etc/passwd&body=Hi" << true << QStringList{"a@x.org"}
            << QStringList{} << ""
            << "Hi";
        QTest::newRow("scheme alone") << "mailto:" << true << QStringList{} << QStringList{} << ""
                                      << "";
        // The parameter would be readable, yet a foreign scheme leaves all the outputs empty.
        QTest::newRow("other scheme")
            << "http://x.org/?to=a@x.org" << false << QStringList{} << QStringList{} << ""
            << "";
        // The scheme has to match as a whole; a common beginning is not enough.
        QTest::newRow("scheme that starts like mailto")
            << "mailtox:a@x.org" << false << QStringList{} << QStringList{} << ""
            << "";
        QTest::newRow("no colon") << "mailto a@x.org" << false << QStringList{} << QStringList{} << ""
                                  << "";
        QTest::newRow("colon first") << ":a@x.org" << false << QStringList{} << QStringList{} << ""
                                     << "";
    }
    void parseMailto()
    {
        QFETCH(QString, url);
        QFETCH(bool, ok);
        // Leftover entries again, so a parser that appended without clearing would fail even on
        // the good rows.
        QStringList to{QStringLiteral("stale")}, cc{QStringLiteral("stale")};
        QString subject = QStringLiteral("stale"), body = QStringLiteral("stale");
        QCOMPARE(MailURL::ParseMailtoURL(url, to, cc, subject, body), ok);
        QTEST(to, "to");
        QTEST(cc, "cc");
        QTEST(subject, "subject");
        QTEST(body, "body");
    }

    void splitString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separators");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("trimmed pieces") << "  a ; b;c  "
                                        << ";" << QStringList{"a", "b", "c"};
        QTest::newRow("separators in a row") << ";;a;;b"
                                             << ";" << QStringList{"a", "b"};
        // A piece of blanks between two separators is trimmed to an empty entry, while separators
        // with nothing between them, as in the row above, add no entry.
        QTest::newRow("blank piece kept empty") << "a; ;b"
                                                << ";" << QStringList{"a", "", "b"};
        QTest::newRow("trailing separator") << "a;"
                                            << ";" << QStringList{"a"};
        // The second argument is a set of single characters, each of which separates, and not one
        // separator string.
        QTest::newRow("several separator characters") << "a,b;c"
                                                      << ",;" << QStringList{"a", "b", "c"};
        QTest::newRow("no separator") << " a b "
                                      << ";" << QStringList{"a b"};
        QTest::newRow("empty") << ""
                               << ";" << QStringList{};
        // Blank text as a whole gives an empty list, unlike the blank piece between separators.
        QTest::newRow("white space only") << "   "
                                          << ";" << QStringList{};
    }
    void splitString()
    {
        QFETCH(QString, text);
        QFETCH(QString, separators);
        QTEST(SplitString(text, separators), "pieces");
    }

    // Without a write window a link opens nothing, whatever it says; each request is still noted.
    void mailtoOpensNoWindowWithoutWriteWindow_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("good") << "mailto:a@x.org,b@x.org";
        QTest::newRow("bad scheme") << "news:a@x.org";
        QTest::newRow("no colon") << "a@x.org";
        QTest::newRow("colon first") << ":a@x.org";
    }
    void mailtoOpensNoWindowWithoutWriteWindow()
    {
        QFETCH(QString, url);
        CMailMessageFrameMgr& mgr = GetMessageFrameMgr();
        // The manager is shared by the rows, so the count is compared with its value just before
        // the call.
        const int before = mgr.RequestCount();
        QVERIFY(!mgr.NewMessageFromMailto(url));
        QCOMPARE(mgr.RequestCount(), before + 1);
        // The link is noted as it was passed in, even where it cannot be parsed.
        QCOMPARE(mgr.LastRequest().url, url);
        QVERIFY(!mgr.HasOpenFrames());
    }
};

// Supplies main() with an application object. The class is declared in this source file, so its
// generated meta-object code is included below.
QTEST_MAIN(TestMailtoURL)
#include "tst_mailto_url.moc"
