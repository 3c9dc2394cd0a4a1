// Reading messages: decoded headers, body choice and conversion, attachment enumeration.

#include "MimeTestUtil.h"
#include "engine/mime/MimeMessage.h"

#include <QtTest>
#include <atomic>
#include <thread>

using namespace mime;

namespace {

// Flattens the fields into one string so concurrentCallsAgree can compare two results at once. Cc,
// Reply-To and the references are not part of it, so a difference there would go unnoticed by that
// test.
std::string FormatForCompare(const TParsedHeaders& h)
{
    std::string out = h.subject + "|" + h.from.name + "|" + h.from.address + "|" + std::to_string(h.date);
    for (const TAddress& a : h.to)
        out += "|" + a.name + "<" + a.address + ">";
    return out;
}

} // namespace

// Messages are written out as raw bytes and read back through the public calls, mostly table
// driven: a "_data" slot supplies the rows for the slot named without that suffix. Besides
// well-formed mail, the rows cover wrong charset labels, raw 8-bit headers and broken structure,
// where text must be kept rather than lost.
class TestMimeParse : public QObject
{
    Q_OBJECT

private slots:
    void subjectDecoding_data();
    void subjectDecoding();
    void addressLists_data();
    void addressLists();
    void dates_data();
    void dates();
    void idsAndReferences();
    void alternativePrefersHtml();
    void htmlOnlyGivesDerivedText();
    void namedReferencesReadAsTheBrowserShowsThem_data();
    void namedReferencesReadAsTheBrowserShowsThem();
    void plainOnlyGivesEscapedHtml();
    void bodyCharsets_data();
    void bodyCharsets();
    void flowedTextIsJoined();
    void attachmentNamesAndSizes();
    void messageAsTextAndSearchText();
    void summaryAgreesWithSeparateCalls();
    void concurrentCallsAgree();
    void oddMailKeepsItsText_data();
    void oddMailKeepsItsText();
};

// The rows cover encoded words in several charsets, folding, and raw 8-bit bytes for which the
// header names no charset. Raw bytes are read as UTF-8 if they are valid as such, and otherwise as
// windows-1252.
void TestMimeParse::subjectDecoding_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("expected");
    QTest::newRow("q latin-1") << QByteArray("=?iso-8859-1?q?caf=E9?=") << QString::fromUtf8("café");
    QTest::newRow("b utf-8") << QByteArray("=?UTF-8?B?w6lsw6ln?=") << QString::fromUtf8("élég");
    QTest::newRow("koi8-r") << QByteArray("=?koi8-r?b?8NLJ18XU?=") << QString::fromUtf8("Привет");
    QTest::newRow("iso-2022-jp") << QByteArray("=?iso-2022-jp?b?GyRCRnxLXBsoQg==?=")
                                 << QString::fromUtf8("日本");
    QTest::newRow("mixed charsets with text between")
        << QByteArray("=?koi8-r?b?8NLJ18XU?= and =?windows-1252?q?=93q=94?=")
        << QString::fromUtf8("Привет and “q”");
    // White space between two adjacent encoded words is not part of the text, so the fold
    // disappears. The space in the result comes from the underscore, which stands for a space in q
    // encoding.
    QTest::newRow("folded adjacent words join without space")
        << QByteArray("=?utf-8?q?caf=C3=A9?=\r\n =?utf-8?q?_au_lait?=") << QString::fromUtf8("café au lait");
    QTest::newRow("folded plain text keeps one space") << QByteArray("one\r\n\ttwo") << QString("one two");
    QTest::newRow("raw utf-8 kept") << QByteArray("caf\xc3\xa9 \xe2\x82\xac") << QString::fromUtf8("café €");
    // E9 on its own is not valid UTF-8, which is what sends it to the single-byte reading.
    QTest::newRow("raw latin-1 guessed") << QByteArray("caf\xe9") << QString::fromUtf8("café");
    // These bytes tell windows-1252 from Latin-1: there 93, 94 and 80 are quotes and the euro
    // sign, while in Latin-1 they would be invisible control characters.
    QTest::newRow("raw windows-1252 quotes")
        << QByteArray("\x93quoted\x94 \x80") << QString::fromUtf8("“quoted” €");
    // The raw bytes and the encoded word use different charsets within one header, so each stretch
    // has to be decoded by itself.
    QTest::newRow("raw 8-bit next to an encoded word")
        << QByteArray("\xe9t\xe9 =?utf-8?q?=E2=82=AC?=") << QString::fromUtf8("été €");
    // A byte windows-1252 leaves undefined must neither vanish nor break the UTF-8.
    QTest::newRow("undefined windows-1252 byte kept")
        << QByteArray("x\x81y") << (QString("x") + QChar(0x81) + "y");
}

// Reads the subject in two ways, through the parsed headers and by name, and both must decode
// alike. The name is given in small letters to show that header lookup ignores case.
void TestMimeParse::subjectDecoding()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, expected);
    const std::string raw = Msg("From: a@example.org\nSubject: " + Bytes(header) + "\n", "body\r\n");
    const TParsedHeaders h = ParseHeaders(raw);
    QCOMPARE(Q(h.subject), expected);
    QCOMPARE(Q(GetHeader(raw, "subject")), expected);
}

// Expected entries are written as name, space and address in angle brackets, so a mailbox without
// a name starts with a space.
void TestMimeParse::addressLists_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("plain") << QByteArray("a@example.org") << QStringList{" <a@example.org>"};
    // The comma inside the quotes belongs to the name; splitting the list on commas first would
    // give three entries.
    QTest::newRow("quoted comma name and second mailbox")
        << QByteArray("\"Doe, Jane\" <jane@example.org>, bob@example.org")
        << QStringList{"Doe, Jane <jane@example.org>", " <bob@example.org>"};
    QTest::newRow("encoded name") << QByteArray("=?iso-8859-1?q?J=F6rg?= <j@example.org>")
                                  << QStringList{QString::fromUtf8("Jörg <j@example.org>")};
    QTest::newRow("raw latin-1 name") << QByteArray("J\xf6rg M\xfcller <j@example.org>")
                                      << QStringList{QString::fromUtf8("Jörg Müller <j@example.org>")};
    // Members of a group are listed like any other mailbox and the group's own name is dropped. An
    // empty group, as in the next row, therefore gives an empty list.
    QTest::newRow("group flattened") << QByteArray("Team: a@example.org, b@example.org;")
                                     << QStringList{" <a@example.org>", " <b@example.org>"};
    QTest::newRow("empty group") << QByteArray("undisclosed-recipients:;") << QStringList{};
    // Text without an address is kept as a name with an empty address, so the reader still sees
    // who wrote.
    QTest::newRow("unreadable kept as name") << QByteArray("Just A Name") << QStringList{"Just A Name <>"};
}

// Puts one value into From, To, Cc and Reply-To, so that all four are held to the same rules. From
// keeps a single mailbox, the first of the list, and hasFrom is false when the list comes out
// empty.
void TestMimeParse::addressLists()
{
    QFETCH(QByteArray, value);
    QFETCH(QStringList, expected);
    const std::string v = Bytes(value);
    const TParsedHeaders h =
        ParseHeaders(Msg("From: " + v + "\nTo: " + v + "\nCc: " + v + "\nReply-To: " + v + "\n", ""));
    QCOMPARE(Addresses(h.to), expected);
    QCOMPARE(Addresses(h.cc), expected);
    QCOMPARE(Addresses(h.replyTo), expected);
    QCOMPARE(h.hasFrom, !expected.isEmpty());
    if (h.hasFrom)
        QCOMPARE(Addresses({h.from}).first(), expected.first());
}

// Two marker values must stay apart: a message with no Date header gives the null date, while a
// header that is there but can't be read, or is empty, gives the invalid one.
void TestMimeParse::dates_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("absent is null") << QByteArray() << qint64(NULL_MAIL_DATE);
    // 10:52:37 at +0200 is 08:52:37 GMT, so this row and the next describe the same second and
    // expect the same number.
    QTest::newRow("rfc 5322 with zone")
        << QByteArray("Date: Tue, 1 Jul 2003 10:52:37 +0200\n") << qint64(1057049557);
    QTest::newRow("no weekday, folded")
        << QByteArray("Date: 1 Jul 2003\n 08:52:37 GMT\n") << qint64(1057049557);
    QTest::newRow("garbage is invalid")
        << QByteArray("Date: not a date at all\n") << qint64(INVALID_MAIL_DATE);
    QTest::newRow("empty is invalid") << QByteArray("Date: \n") << qint64(INVALID_MAIL_DATE);
}

// The header column is a whole line or nothing, which lets the first row leave Date out altogether
// rather than give it an empty value.
void TestMimeParse::dates()
{
    QFETCH(QByteArray, header);
    QFETCH(qint64, expected);
    const TParsedHeaders h = ParseHeaders(Msg("From: a@example.org\n" + Bytes(header), "x"));
    QCOMPARE(qint64(h.date), expected);
}

// Ids are stored without their angle brackets, and the comment after In-Reply-To is dropped.
// References keep their order, oldest first here, across the folded line. A message without these
// headers gives empty values.
void TestMimeParse::idsAndReferences()
{
    const TParsedHeaders h = ParseHeaders(Msg("Message-ID: <abc.123@example.org>\n"
                                              "In-Reply-To: <parent@example.org> (comment)\n"
                                              "References: <root@example.org>\n <parent@example.org>\n",
                                              "x"));
    QCOMPARE(Q(h.messageId), QString("abc.123@example.org"));
    QCOMPARE(Q(h.inReplyTo), QString("parent@example.org"));
    QCOMPARE(h.references, (std::vector<std::string>{"root@example.org", "parent@example.org"}));
    const TParsedHeaders none = ParseHeaders(Msg("Subject: x\n", "x"));
    QVERIFY(none.messageId.empty());
    QVERIFY(none.references.empty());
}

// Shared by several tests below. The two parts differ in wording, so a result shows which part it
// came from.
static const std::string kAlternative =
    Msg("From: a@example.org\nMIME-Version: 1.0\nContent-Type: multipart/alternative; boundary=\"alt\"\n",
        "--alt\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nThe plain part.\r\n"
        "--alt\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>The <b>HTML</b> part.</p>\r\n"
        "--alt--\r\n");

// HTML decides the body type, but the text format still comes from the sender's own plain part:
// text derived from the HTML would read "The HTML part." Neither alternative counts as an
// attachment.
void TestMimeParse::alternativePrefersHtml()
{
    const TParsedHeaders h = ParseHeaders(kAlternative);
    QCOMPARE(h.bodyType, std::uint32_t(BT_HTML));
    QVERIFY(!h.hasAttachments);
    std::string text, html;
    QVERIFY(GetBody(kAlternative, BF_TEXT, text));
    QVERIFY(GetBody(kAlternative, BF_HTML, html));
    QCOMPARE(Q(text).trimmed(), QString("The plain part."));
    QVERIFY(Q(html).contains("<b>HTML</b>"));
    // A format value the call doesn't take makes it return false.
    QVERIFY(!GetBody(kAlternative, 3, text));
    QVERIFY(ListAttachments(kAlternative).empty());
}

// With no plain part the text has to be made from the HTML. Title, style, script and comment
// contents are left out, and the "<p>" inside the script's string must not be taken for a
// paragraph.
void TestMimeParse::htmlOnlyGivesDerivedText()
{
    const std::string raw = Msg("Content-Type: text/html; charset=utf-8\n",
                                "<html><head><title>T</title><style>p{color:red}</style>"
                                "<script>var x = '<p>no</p>';</script></head><body>"
                                "<p>First&nbsp;para &amp; more,\r\n  wrapped   source.</p>"
                                "<p>Second<br>line two<br/>line&#x20;three &eacute;&#233;</p>"
                                "<ul><li>one</li><li>two</li></ul><!-- hidden --><div>after</div>"
                                "</body></html>");
    QCOMPARE(ParseHeaders(raw).bodyType, std::uint32_t(BT_HTML));
    std::string text;
    QVERIFY(GetBody(raw, BF_TEXT, text));
    // Line breaks and runs of spaces in the source shrink to one space. Paragraphs are set apart
    // by an empty line, a br gives a single line end, and list items get a dash. The named and the
    // numeric reference both give é.
    QCOMPARE(Q(text), QString::fromUtf8("First para & more, wrapped source.\n\n"
                                        "Second\nline two\nline three éé\n\n"
                                        "- one\n- two\n\nafter"));
}

// The rows follow the HTML rules for named references. Old names such as copy also work without a
// semicolon, newer ones need it, and a name that isn't known stays in the text as written.
void TestMimeParse::namedReferencesReadAsTheBrowserShowsThem_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("text");
    QTest::newRow("ligature") << QByteArray("c&oelig;ur") << QString::fromUtf8("cœur");
    QTest::newRow("caron, diaeresis") << QByteArray("&Scaron;koda &Euml;") << QString::fromUtf8("Škoda Ë");
    QTest::newRow("symbols") << QByteArray("&hearts; &rsaquo; &alpha;&beta;") << QString::fromUtf8("♥ › αβ");
    QTest::newRow("no semicolon, as browsers take it")
        << QByteArray("&copy 2026") << QString::fromUtf8("© 2026");
    // Names differ by case alone, so a lookup that ignored case would give the same letter twice.
    QTest::newRow("case matters") << QByteArray("&Alpha;&alpha;") << QString::fromUtf8("Αα");
    QTest::newRow("unknown name stays")
        << QByteArray("&nosuchname; &") << QString::fromUtf8("&nosuchname; &");
    QTest::newRow("soft hyphen vanishes") << QByteArray("hy&shy;phen") << QString::fromUtf8("hyphen");
    // The second character lies outside the 16-bit range. It takes four bytes in UTF-8 and two
    // units in a QString, so code that handles one unit at a time would break it.
    QTest::newRow("HTML5 names") << QByteArray("&bigstar; &Afr;&NonBreakingSpace;x")
                                 << QString::fromUtf8("★ 𝔄 x");
    // One name can stand for two code points, here a sign and the combining stroke laid over it,
    // so a table with a single code point per name would lose the second.
    QTest::newRow("two code points") << QByteArray("a&NotEqualTilde;b")
                                     << QString::fromUtf8("a\u2242\u0338b");
    // No HTML name is longer, so any limit on how far the lookup reads must still let this one
    // through.
    QTest::newRow("longest name") << QByteArray("&CounterClockwiseContourIntegral;")
                                  << QString::fromUtf8("∳");
    // "notit" is no name, but it begins with the old name "not", so that prefix is replaced and
    // "it;" stays as text. In the same way "&ampx" gives "&x".
    QTest::newRow("legacy prefix of a longer word")
        << QByteArray("&notit; &ampx&nbspy") << QString::fromUtf8("¬it; &x y");
    // This name isn't among those allowed without a semicolon, so the text stays untouched,
    // ampersand included.
    QTest::newRow("HTML5 name needs its semicolon")
        << QByteArray("&bigstar x") << QString::fromUtf8("&bigstar x");
}

// The fragment is wrapped in a paragraph and read through the text format, the route that has to
// resolve references. Trimming removes the white space around the paragraph, which isn't being
// tested.
void TestMimeParse::namedReferencesReadAsTheBrowserShowsThem()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, text);
    const std::string raw = Msg("Content-Type: text/html; charset=utf-8\n", "<p>" + Bytes(html) + "</p>");
    std::string out;
    QVERIFY(GetBody(raw, BF_TEXT, out));
    QCOMPARE(Q(out).trimmed(), text);
}

// Without a Content-Type the body counts as plain text. Its markup characters must be escaped in
// the HTML form, or the sender's "<b>" would take effect. The ampersand has to be handled first or
// in the same pass: escaped last, it would turn "&lt;" into "&amp;lt;".
void TestMimeParse::plainOnlyGivesEscapedHtml()
{
    const std::string raw = Msg("Subject: p\n", "a <b>not bold</b> & more\r\nline 2\r\n");
    QCOMPARE(ParseHeaders(raw).bodyType, std::uint32_t(BT_PLAIN));
    std::string html;
    QVERIFY(GetBody(raw, BF_HTML, html));
    QVERIFY(Q(html).contains("a &lt;b&gt;not bold&lt;/b&gt; &amp; more\nline 2"));
    QVERIFY(!Q(html).contains("<b>"));
}

// The charset can come from the header, from the HTML itself or from a guess, and the label may be
// wrong. The first three rows are correct labels; most of the others are labels that are missing,
// unknown or not true to the bytes.
void TestMimeParse::bodyCharsets_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("iso-8859-2") << QByteArray("text/plain; charset=iso-8859-2") << QByteArray("\xb1\xe6\xea")
                                << QString::fromUtf8("ąćę");
    QTest::newRow("windows-1251") << QByteArray("text/plain; charset=windows-1251")
                                  << QByteArray("\xcf\xf0\xe8") << QString::fromUtf8("При");
    QTest::newRow("shift_jis") << QByteArray("text/plain; charset=shift_jis")
                               << QByteArray("\x93\xfa\x96\x7b") << QString::fromUtf8("日本");
    // In real Latin-1 the bytes 93 and 94 are control characters, so a body with this label is
    // read as windows-1252, where they are quotes.
    QTest::newRow("latin-1 label, windows-1252 bytes")
        << QByteArray("text/plain; charset=iso-8859-1") << QByteArray("\x93hi\x94")
        << QString::fromUtf8("“hi”");
    // Bytes above 7F can't be US-ASCII, so the label is overruled by what the bytes turn out to
    // be.
    QTest::newRow("us-ascii label, utf-8 bytes") << QByteArray("text/plain; charset=us-ascii")
                                                 << QByteArray("caf\xc3\xa9") << QString::fromUtf8("café");
    QTest::newRow("no charset, latin-1 bytes")
        << QByteArray("text/plain") << QByteArray("caf\xe9") << QString::fromUtf8("café");
    // An unknown name is treated like a missing one, with the same result as the row above.
    QTest::newRow("unknown charset guessed")
        << QByteArray("text/plain; charset=x-nonsense") << QByteArray("caf\xe9") << QString::fromUtf8("café");
    // The header names no charset, so the one in the meta tag is used. It has to be found in the
    // raw bytes before they can be converted.
    QTest::newRow("html declares its own charset")
        << QByteArray("text/html") << QByteArray("<meta charset=\"koi8-r\"><p>\xf0\xd2\xc9</p>")
        << QString::fromUtf8("При");
    // Here the label stands although one byte is wrong: FF becomes the replacement character and
    // the text around it is kept. Switching to a guess would change how the whole body is read.
    QTest::newRow("utf-8 label, broken byte replaced")
        << QByteArray("text/plain; charset=utf-8") << QByteArray("ok\xff!")
        << QString::fromUtf8("ok\xef\xbf\xbd!");
}

// Reads each body in the text format, so the HTML row passes through charset conversion and tag
// removal in one call.
void TestMimeParse::bodyCharsets()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    const std::string raw = Msg("Content-Type: " + Bytes(contentType) + "\n", Bytes(body));
    std::string text;
    QVERIFY(GetBody(raw, BF_TEXT, text));
    QCOMPARE(Q(text).trimmed(), expected);
}

// In format=flowed a space at the end of a line marks a soft break, so the next line is joined and
// the space stays between the words. A quoted continuation loses its second ">" when joined. The
// signature line "-- " also ends in a space but must stay a line of its own.
void TestMimeParse::flowedTextIsJoined()
{
    const std::string raw = Msg("Content-Type: text/plain; charset=utf-8; format=flowed\n",
                                "A paragraph that \r\nwas wrapped \r\nby the sender.\r\n"
                                "> quoted \r\n> continued\r\n"
                                "-- \r\nsig\r\n");
    std::string text;
    QVERIFY(GetBody(raw, BF_TEXT, text));
    QCOMPARE(Q(text), QString("A paragraph that was wrapped by the sender.\n> quoted continued\n-- \nsig\n"));
}

// Each of the four parts gets its name in a different way: a filename split into encoded pieces,
// an encoded word in the name parameter, no name at all, and an attached message. The text part
// ahead of them is the body and isn't listed.
void TestMimeParse::attachmentNamesAndSizes()
{
    const std::string raw = Msg(
        "Content-Type: multipart/mixed; boundary=b\n",
        "--b\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
        "--b\r\nContent-Type: APPLICATION/PDF\r\nContent-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment;\r\n filename*0*=utf-8''r%C3%A9sum;\r\n "
        "filename*1*=%C3%A9.pdf\r\n\r\n"
        "AAECAwQFBgcICQ==\r\n"
        "--b\r\nContent-Type: image/png; name=\"=?utf-8?q?=E2=82=AC_photo=2Epng?=\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\niVBORw0K\r\n"
        "--b\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
        "a=3Db=\r\nc\r\n"
        "--b\r\nContent-Type: message/rfc822\r\n\r\nFrom: x@example.org\r\nSubject: Inner one\r\n\r\ninner "
        "body\r\n"
        "--b--\r\n");
    const TParsedHeaders h = ParseHeaders(raw);
    QVERIFY(h.hasAttachments);
    QCOMPARE(h.bodyType, std::uint32_t(BT_PLAIN));
    const std::vector<TAttachmentPart> list = ListAttachments(raw);
    QCOMPARE(list.size(), std::size_t(4));
    // The name arrives in two numbered pieces, and only the first states the charset. They have to
    // be put together in number order and decoded to give one name.
    QCOMPARE(Q(list[0].fileName), QString::fromUtf8("résumé.pdf"));
    // The type is written in capitals in the message and comes back in small letters, so callers
    // can compare it directly.
    QCOMPARE(Q(list[0].mimeType), QString("application/pdf"));
    // Sizes are those of the decoded data: 16 base64 characters stand for 12 bytes, less 2 for the
    // padding, which makes 10.
    QCOMPARE(list[0].size, std::uint64_t(10));
    QCOMPARE(Q(list[1].fileName), QString::fromUtf8("€ photo.png"));
    QCOMPARE(list[1].size, std::uint64_t(6));
    // A part without a name is numbered by its place in the list counted from 1, so index 2
    // becomes "attachment-3".
    QCOMPARE(Q(list[2].fileName), QString("attachment-3"));
    QCOMPARE(list[2].size, std::uint64_t(4)); // "a=b" and "c" joined by a soft break: "a=bc"
    // An attached message takes its name from its own subject, with ".eml" added.
    QCOMPARE(Q(list[3].fileName), QString("Inner one.eml"));
    QCOMPARE(Q(list[3].mimeType), QString("message/rfc822"));
    // The listing and the data call must agree on numbering and size, since a caller picks from
    // the list and then fetches by index.
    for (std::uint32_t i = 0; i < list.size(); ++i) {
        std::string bytes;
        QVERIFY(GetAttachmentData(raw, i, bytes));
        QCOMPARE(bytes.size(), list[i].size);
        QCOMPARE(list[i].index, i);
    }
    std::string bytes;
    QVERIFY(GetAttachmentData(raw, 0, bytes));
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    QCOMPARE(bytes, std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10));
    // With four attachments the valid indexes are 0 to 3, so 4 is the first to be refused.
    QVERIFY(!GetAttachmentData(raw, 4, bytes));
    std::string text;
    QVERIFY(GetBody(raw, BF_TEXT, text));
    QCOMPARE(Q(text).trimmed(), QString("body"));
}

// Compares the three text forms of one message. The full text shows decoded headers, an empty line
// and the body. The search text holds only the subject and body, so the addresses aren't found
// through it. The header block is decoded too, with lines ending in LF.
void TestMimeParse::messageAsTextAndSearchText()
{
    const std::string raw =
        Msg("From: =?utf-8?q?J=C3=B6rg?= <j@example.org>\nTo: a@example.org, B <b@example.org>\n"
            "Date: Tue, 1 Jul 2003 10:52:37 +0200\nSubject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\n",
            "Hello\r\nthere\r\n");
    QCOMPARE(Q(MessageAsText(raw)), QString::fromUtf8("From: Jörg <j@example.org>\n"
                                                      "To: a@example.org, B <b@example.org>\n"
                                                      "Date: Tue, 1 Jul 2003 10:52:37 +0200\n"
                                                      "Subject: Grüße\n\nHello\nthere\n"));
    QCOMPARE(Q(TextForSearch(raw)), QString::fromUtf8("Grüße\nHello\nthere\n"));
    QCOMPARE(Q(HeaderBlock(raw)).split('\n').first(), QString::fromUtf8("From: Jörg <j@example.org>"));
}

// Summarise returns in one call what the separate functions return one by one, and the two must
// not drift apart. One message has no attachment and the other has one, so both values of the flag
// are compared.
void TestMimeParse::summaryAgreesWithSeparateCalls()
{
    const std::string withAttachment = Msg("From: a@example.org\nSubject: =?utf-8?q?s=C3=BC?=\n"
                                           "Content-Type: multipart/mixed; boundary=b\n",
                                           "--b\r\nContent-Type: text/html\r\n\r\n<p>hi</p>\r\n"
                                           "--b\r\nContent-Type: image/png\r\n\r\nPNG\r\n--b--\r\n");
    for (const std::string& raw : {kAlternative, withAttachment}) {
        const TMessageSummary s = Summarise(raw);
        const TParsedHeaders h = ParseHeaders(raw);
        QCOMPARE(Q(s.headers.subject), Q(h.subject));
        QCOMPARE(s.headers.bodyType, h.bodyType);
        QCOMPARE(s.headers.hasAttachments, h.hasAttachments);
        QCOMPARE(Q(s.searchText), Q(TextForSearch(raw)));
        QCOMPARE(Q(s.headerBlock), Q(HeaderBlock(raw)));
        QCOMPARE(std::size_t(s.attachmentCount), ListAttachments(raw).size());
    }
}

// Works out the right answers on one thread first and then repeats the work on eight. The messages
// need different charsets, so conversion state shared between threads would show up as mixed or
// damaged text.
void TestMimeParse::concurrentCallsAgree()
{
    // The engine parses on the UI thread, its workers and the communicator's threads at once.
    const std::vector<std::string> messages = {
        kAlternative,
        Msg("From: =?koi8-r?b?8NLJ18XU?= <p@example.org>\nSubject: =?iso-2022-jp?b?GyRCRnxLXBsoQg==?= "
            "caf\xe9\n"
            "Content-Type: text/plain; charset=shift_jis\n",
            "\x93\xfa\x96\x7b\r\n"),
        Msg("Subject: x\nContent-Type: text/html; charset=windows-1251\n", "<p>\xcf\xf0\xe8 &eacute;</p>")};
    std::vector<std::string> expected;
    for (const std::string& raw : messages) {
        const TMessageSummary s = Summarise(raw);
        expected.push_back(s.searchText + "|" + s.headerBlock + "|" + FormatForCompare(s.headers));
    }
    // The threads only count. QCOMPARE leaves the function it stands in when it fails, which
    // inside the lambda would end just that thread's work, so the check is made once after the
    // joins.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    threads.reserve(8);
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The rest is
        // captured by reference, which holds because the threads are joined before those variables
        // go away.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Adding the thread number makes neighbouring threads work on different messages
                // at the same moment: at i = 0, threads 0, 1 and 2 take messages 0, 1 and 2.
                const std::size_t k = std::size_t(i + t) % messages.size();
                const TMessageSummary s = Summarise(messages[k]);
                if (s.searchText + "|" + s.headerBlock + "|" + FormatForCompare(s.headers) != expected[k])
                    ++mismatches;
                // Replying and building run alongside the parsing as well. Only their success is
                // checked here, not the text they produce.
                TDraft reply;
                std::string built;
                if (!BuildReply(messages[k], true, "me@example.org", reply) || !BuildMessage(reply, built))
                    ++mismatches;
            }
        });
    }
    // Joining comes before the count is read, so that every result is in, and a thread object
    // destroyed while still joinable would end the program.
    for (std::thread& th : threads)
        th.join();
    QCOMPARE(mismatches.load(), 0);
}

// The last test and its data follow below this line. That works because the class already declares
// both slots, and their bodies may come anywhere in the file.
QTEST_GUILESS_MAIN(TestMimeParse)
#include "tst_mimeparse.moc"

// Real-world oddities where an independent parser keeps text: each row once lost text here.
void TestMimeParse::oddMailKeepsItsText_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("attachments");
    // The shared headers end without an empty line, so each row that uses them can add its own
    // header or leave the separator out.
    const QByteArray head = "From: Ann <a@example.org>\r\nTo: b@example.org\r\nSubject: odd\r\n";
    QTest::newRow("Content-Type without subtype reads as text/plain")
        << head + "Content-Type: text; charset=us-ascii\r\n\r\nplain words\r\n"
        << "Ann <a@example.org>"
        << "b@example.org"
        << "plain words" << 0;
    // The first body line has no colon and can't be a header. It ends the header block and must
    // itself be kept as text.
    QTest::newRow("header block without a blank line keeps the line as body")
        << head + "this line starts the body\r\nand this one follows\r\n"
        << "Ann <a@example.org>"
        << "b@example.org"
        << "this line starts the body\nand this one follows" << 0;
    QByteArray deep = head + "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b0\r\n\r\n"
                             "--b0\r\nContent-Type: text/plain\r\n\r\nshallow text\r\n";
    // Each round opens a multipart inside the one before it, so b0 to b60 make 61 levels. Only the
    // innermost is closed; the outer ones simply end with the message.
    for (int i = 1; i <= 60; ++i)
        deep += "--b" + QByteArray::number(i - 1) + "\r\nContent-Type: multipart/mixed; boundary=b" +
                QByteArray::number(i) + "\r\n\r\n";
    deep += "--b60\r\nContent-Type: text/plain\r\n\r\ndeep text\r\n--b60--\r\n";
    // The body is the text found near the top. What lies below the limit is offered as one
    // attachment, so it isn't lost, and its raw boundary lines don't leak into the body.
    QTest::newRow("past the nesting limit: the text found, the rest as an attachment, no markup")
        << deep << "Ann <a@example.org>"
        << "b@example.org"
        << "shallow text" << 1;
    const QByteArray bytes38 = "thirty-eight bytes of text, all of it!";
    QByteArray b64 = bytes38.toBase64();
    // 38 bytes are 12 groups of three and 2 left over, so the last base64 group has three
    // characters and one "=". With the padding removed, a decoder that only writes out full groups
    // of four would lose the final "t!".
    while (b64.endsWith('='))
        b64.chop(1);
    QTest::newRow("final partial base64 group decoded")
        << head + "Content-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\n" + b64 + "\r\n"
        << "Ann <a@example.org>"
        << "b@example.org" << QString(bytes38) << 0;
    // The length 52 is needed to carry the string past the zero byte, and it ends right after
    // "body". Read as a C string, the message would stop within the sender's name.
    QTest::newRow("NUL in a header dropped")
        << QByteArray("From: a\0b <a@example.org>\r\nTo: b@example.org\r\n\r\nbody\r\n", 52)
        << "ab <a@example.org>"
        << "b@example.org"
        << "body" << 0;
    // Only a CR separates From and To. If it didn't end the line, the recipient would become part
    // of the From value and To would be missing.
    QTest::newRow("bare CR in the header block ends a line")
        << QByteArray("From: a@example.org\rTo: b@example.org\r\nSubject: cr\r\n\r\nbody\r\n")
        << "a@example.org"
        << "b@example.org"
        << "body" << 0;
}

// Puts every row through the same checks: sender, recipients, body text and number of attachments.
// Checking them together catches a repair in one place that costs something in another.
void TestMimeParse::oddMailKeepsItsText()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, body);
    QFETCH(int, attachments);
    const std::string bytes = Bytes(raw);
    const TParsedHeaders h = ParseHeaders(bytes);
    QVERIFY(h.hasFrom);
    // A mailbox without a name is shown as the bare address, which is how the rows write it.
    const auto shown = [](const TAddress& a) {
        return a.name.empty() ? Q(a.address) : Q(a.name) + " <" + Q(a.address) + ">";
    };
    QCOMPARE(shown(h.from), from);
    QStringList toList;
    for (const TAddress& a : h.to)
        toList << shown(a);
    QCOMPARE(toList.join(", "), to);
    std::string text;
    QVERIFY(GetBody(bytes, BF_TEXT, text));
    QCOMPARE(Q(text).trimmed(), body);
    QCOMPARE(int(ListAttachments(bytes).size()), attachments);
}
