// Building messages: drafts that read back as written, replies and forwards.

#include "MimeTestUtil.h"
#include "engine/mime/MimeMessage.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace mime;

namespace {

// The header block of a built message (everything before the first blank line).
std::string HeaderPart(const std::string& raw)
{
    // The CRLF of the last header line is cut off with the blank line. If there is no blank line,
    // find returns npos and the whole text comes back.
    return raw.substr(0, raw.find("\r\n\r\n"));
}

// A draft made of awkward values: a comma inside a display name, which needs quoting, non-ASCII
// names and subject, a subject long enough to fold, and a 1200-character body line, beyond the 998
// characters a mail line may have.
TDraft SampleDraft()
{
    TDraft d;
    d.from = {"Jörg Müller", "joerg@example.org"};
    d.to = {{"Doe, Jane", "jane@example.org"}, {"", "bob@example.org"}};
    d.cc = {{"Ципа", "cc@example.org"}};
    d.bcc = {{"", "hidden@example.org"}};
    d.subject = "Grüße, 日本 and a long subject that must be folded because it goes on and on and on";
    d.textBody = "Hello é\nsecond line\n" + std::string(1200, 'a') + "\n";
    d.inReplyTo = "parent@example.org";
    d.references = {"root@example.org", "parent@example.org"};
    d.date = 1057049557;
    return d;
}

} // namespace

// The tests build a raw message from a TDraft and read it back with the parsing functions, so most
// expectations concern what a reader sees and not the exact bytes written.
class TestMimeBuild : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void headerInjectionIsNeutralised();
    void htmlAndAttachments();
    void missingAttachmentFails();
    // Qt Test runs a slot once for each row of the slot with the same name and the suffix _data.
    void reply_data();
    void reply();
    void replyBodyAndThreading();
    void forward_data();
    void forward();
    void forwardKeepsAttachments();
};

void TestMimeBuild::roundTrip()
{
    const TDraft d = SampleDraft();
    std::string raw;
    QVERIFY(BuildMessage(d, raw));
    const std::string headers = HeaderPart(raw);
    // Names and subject contain non-ASCII text, so this holds only if they were written as encoded
    // words. The header block is printed on failure.
    QVERIFY2(std::all_of(headers.begin(), headers.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x80; }),
             headers.c_str());
    QVERIFY(Q(headers).contains("MIME-Version: 1.0"));
    // The sample body has no empty line, so two adjacent line feeds could come only from bare LF
    // line ends.
    QVERIFY(raw.find("\n\n") == std::string::npos); // wire line ends throughout

    const TParsedHeaders h = ParseHeaders(raw);
    QCOMPARE(Q(h.subject), Q(d.subject));
    QCOMPARE(Addresses({h.from}), Addresses({d.from}));
    QCOMPARE(Addresses(h.to), Addresses(d.to));
    QCOMPARE(Addresses(h.cc), Addresses(d.cc));
    QCOMPARE(Addresses(h.bcc), Addresses(d.bcc)); // the stored draft keeps Bcc
    QCOMPARE(h.date, d.date);
    // The draft has no Message-ID. The builder makes one and takes its domain from the sender's
    // address.
    QVERIFY(Q(h.messageId).endsWith("@example.org"));
    QCOMPARE(Q(h.inReplyTo), QString("parent@example.org"));
    QCOMPARE(h.references, d.references);
    QCOMPARE(h.bodyType, std::uint32_t(BT_PLAIN));
    QVERIFY(!h.hasAttachments);
    std::string text;
    QVERIFY(GetBody(raw, BF_TEXT, text));
    // The body was sent with CRLF and must be read back with plain LF, the long line in one piece.
    QCOMPARE(Q(text), Q(d.textBody));

    std::string again;
    // Building the same draft twice must give two different Message-IDs, so the value cannot be
    // derived from the content alone.
    QVERIFY(BuildMessage(d, again));
    QVERIFY(ParseHeaders(again).messageId != h.messageId);
}

void TestMimeBuild::headerInjectionIsNeutralised()
{
    TDraft d;
    // Line breaks in a name, an address, a subject and an extra header value would each start a
    // new header line if they were written as they stand.
    d.from = {"Evil\r\nBcc: victim@example.org", "me@example.org"};
    d.to = {{"", "to@example.org\r\nX-Injected: 1"}};
    d.subject = "Hi\r\nBcc: victim@example.org";
    // Four kinds of extra header: a value with a line break, a name with a space, which is not a
    // valid header name, a field the builder writes itself, and an ordinary one that must pass
    // through.
    d.extraHeaders = {{"X-Ok", "fine\nX-Injected: 2"},
                      {"Bad Name", "x"},
                      {"Content-Type", "text/html"},
                      {"X-Priority", "3"}};
    d.textBody = "body";
    std::string raw;
    QVERIFY(BuildMessage(d, raw));
    const TParsedHeaders h = ParseHeaders(raw);
    // The draft has no Bcc, so any entry here would have come from the text after a line break.
    // The text may survive inside its own field, but not as a header.
    QVERIFY(h.bcc.empty());
    QVERIFY(GetHeader(raw, "X-Injected").empty());
    QCOMPARE(h.to.size(), std::size_t(1));
    QCOMPARE(Q(GetHeader(raw, "X-Priority")), QString("3"));
    QVERIFY(GetHeader(raw, "Bad Name").empty());
    // The builder's own type wins over the extra header's text/html, as the draft has a plain body
    // only.
    QCOMPARE(Q(GetHeader(raw, "Content-Type")).left(10), QString("text/plain"));
}

void TestMimeBuild::htmlAndAttachments()
{
    QTemporaryDir dir;
    const QString png = dir.filePath("photo.PNG");
    const QString odd = dir.filePath("data.unknownext");
    // The length is given because the data contains NUL bytes. Without it the string would end
    // after 8 of the 11 bytes.
    const std::string binary("\x89PNG\r\n\x1a\n\0\0\xff", 11);
    for (const QString& p : {png, odd}) {
        // The file object goes out of scope at the end of each pass, which flushes and closes the
        // file before BuildMessage reads it.
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(binary.data(), qint64(binary.size()));
    }
    TDraft d = SampleDraft();
    d.htmlBody = "<p>Hello <b>é</b></p>";
    // Three sources: a file under its own name, a file under a different display name, and data
    // held in memory with no path. The type is left empty each time, so the builder has to find
    // it.
    d.attachments = {{Bytes(png.toUtf8()), "", "", ""},
                     {Bytes(odd.toUtf8()), "Résumé final.bin", "", ""},
                     {"", "notes.txt", "", "plain notes ü\n"}};
    std::string raw;
    QVERIFY(BuildMessage(d, raw));
    const TParsedHeaders h = ParseHeaders(raw);
    QCOMPARE(h.bodyType, std::uint32_t(BT_HTML));
    QVERIFY(h.hasAttachments);
    std::string html, text;
    QVERIFY(GetBody(raw, BF_HTML, html));
    QVERIFY(GetBody(raw, BF_TEXT, text));
    QVERIFY(Q(html).contains(QString::fromUtf8("<b>é</b>")));
    // The plain text must stay readable beside the HTML body, unchanged by it.
    QCOMPARE(Q(text), Q(d.textBody));

    const std::vector<TAttachmentPart> list = ListAttachments(raw);
    QCOMPARE(list.size(), std::size_t(3));
    QCOMPARE(Q(list[0].fileName), QString("photo.PNG"));
    // The extension is matched without regard to case, as the file is named photo.PNG. A type that
    // cannot be told becomes application/octet-stream, as in the second entry.
    QCOMPARE(Q(list[0].mimeType), QString("image/png"));
    QCOMPARE(Q(list[1].fileName), QString::fromUtf8("Résumé final.bin"));
    QCOMPARE(Q(list[1].mimeType), QString("application/octet-stream"));
    QCOMPARE(Q(list[2].mimeType), QString("text/plain"));
    std::string bytes;
    // The index is the position in the list from ListAttachments. Comparing all 11 bytes shows
    // that line ends and NULs inside binary data are not altered.
    QVERIFY(GetAttachmentData(raw, 0, bytes));
    QCOMPARE(bytes, binary);
    QVERIFY(GetAttachmentData(raw, 2, bytes));
    QCOMPARE(Q(bytes), QString::fromUtf8("plain notes ü\n"));
}

void TestMimeBuild::missingAttachmentFails()
{
    TDraft d = SampleDraft();
    d.attachments = {{"/nonexistent/file.txt", "", "", ""}};
    // A marker value: when an attachment cannot be read, BuildMessage must fail and leave the
    // caller's string as it was, not half written.
    std::string raw = "untouched";
    QVERIFY(!BuildMessage(d, raw));
    QCOMPARE(raw, std::string("untouched"));
}

// Expected entries are in the form Addresses() prints, so an address without a name begins with a
// space. The base headers hold the user's address twice in different case, and reply-all must drop
// both.
void TestMimeBuild::reply_data()
{
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QStringList>("to");
    QTest::addColumn<QStringList>("cc");
    QTest::addColumn<QString>("subject");
    const QByteArray base = "From: Ann <ann@example.org>\nTo: Me <ME@example.org>, bob@example.org\n"
                            "Cc: carol@example.org, me@EXAMPLE.org\n";
    QTest::newRow("reply goes to the sender")
        << base + "Subject: Hello\n"
        << false << QStringList{"Ann <ann@example.org>"} << QStringList{} << QString("Re: Hello");
    QTest::newRow("reply-all less own address")
        << base + "Subject: Hello\n"
        << true << QStringList{"Ann <ann@example.org>", " <bob@example.org>"}
        << QStringList{" <carol@example.org>"} << QString("Re: Hello");
    QTest::newRow("reply-to honoured")
        << base + "Reply-To: List <list@example.org>\nSubject: x\n"
        << false << QStringList{"List <list@example.org>"} << QStringList{} << QString("Re: x");
    // Reply-To takes the sender's place, so Ann gets no copy even when replying to all.
    QTest::newRow("reply-all with reply-to")
        << base + "Reply-To: list@example.org\nSubject: x\n"
        << true << QStringList{" <list@example.org>", " <bob@example.org>"}
        << QStringList{" <carol@example.org>"} << QString("Re: x");
    // Ann is both sender and recipient but appears once. Bob's second address differs in case
    // alone, so Cc ends up empty.
    QTest::newRow("no duplicates")
        << QByteArray("From: ann@example.org\nTo: ann@example.org, Bob <bob@example.org>\n"
                      "Cc: BOB@example.org\nSubject: x\n")
        << true << QStringList{" <ann@example.org>", "Bob <bob@example.org>"} << QStringList{}
        << QString("Re: x");
    QTest::newRow("prefix not doubled")
        << base + "Subject: RE: Hello\n"
        << false << QStringList{"Ann <ann@example.org>"} << QStringList{} << QString("RE: Hello");
    QTest::newRow("prefix without space")
        << base + "Subject: re:Hello\n"
        << false << QStringList{"Ann <ann@example.org>"} << QStringList{} << QString("re:Hello");
    // The encoded text hides the colon as =3A. The prefix can be recognised only after decoding.
    QTest::newRow("encoded subject with prefix")
        << base + "Subject: =?utf-8?q?Re=3A_caf=C3=A9?=\n"
        << false << QStringList{"Ann <ann@example.org>"} << QStringList{} << QString::fromUtf8("Re: café");
    QTest::newRow("no subject") << base << false << QStringList{"Ann <ann@example.org>"} << QStringList{}
                                << QString("Re: ");
    // "Are:" contains "re:" from its second letter on. A prefix counts only at the start of the
    // subject.
    QTest::newRow("prefix inside is not a prefix")
        << base + "Subject: Are: you there\n"
        << false << QStringList{"Ann <ann@example.org>"} << QStringList{} << QString("Re: Are: you there");
}

void TestMimeBuild::reply()
{
    QFETCH(QByteArray, headers);
    QFETCH(bool, all);
    QFETCH(QStringList, to);
    QFETCH(QStringList, cc);
    QFETCH(QString, subject);
    TDraft d;
    // The address passed in serves twice: it is left out of the recipients and becomes the sender
    // of the reply.
    QVERIFY(BuildReply(Msg(Bytes(headers), "text\r\n"), all, "me@example.org", d));
    QCOMPARE(Addresses(d.to), to);
    QCOMPARE(Addresses(d.cc), cc);
    QVERIFY(d.bcc.empty());
    QCOMPARE(Q(d.subject), subject);
    QCOMPARE(Q(d.from.address), QString("me@example.org"));
}

void TestMimeBuild::replyBodyAndThreading()
{
    const std::string original =
        Msg("From: Ann <ann@example.org>\nDate: Tue, 1 Jul 2003 10:52:37 +0200\n"
            "Message-ID: <m2@example.org>\nReferences: <m0@example.org> <m1@example.org>\n"
            "Subject: Plan\n",
            "First line\r\n\r\n> earlier quote\r\nlast\r\n\r\n");
    TDraft d;
    // The date as the reader's clock shows it (three hours east of UTC), not as the sender wrote it.
    const QByteArray tz = qgetenv("TZ");
    // POSIX TZ strings count west of UTC as positive, so -3 is three hours east. The tzset call
    // makes the C library take up the change.
    qputenv("TZ", "XYZ-3");
    tzset();
    QVERIFY(BuildReply(original, false, "me@example.org", d));
    // A null QByteArray means TZ was not set at all, which differs from set but empty, so the
    // variable is removed again and not set to "".
    tz.isNull() ? qunsetenv("TZ") : qputenv("TZ", tz);
    tzset();
    // 10:52:37 +0200 is 08:52:37 UTC and so 11:52:37 on the reader's clock. An empty line is
    // quoted as a bare ">", an already quoted line gets another ">" with no space between, and the
    // trailing empty line is dropped.
    QCOMPARE(Q(d.textBody), QString("\n\nOn Tue Jul  1 11:52:37 2003, Ann wrote:\n"
                                    "> First line\n>\n>> earlier quote\n> last\n"));
    QCOMPARE(Q(d.inReplyTo), QString("m2@example.org"));
    // The references are those of the original followed by its own Message-ID, which keeps the
    // thread in order. Ids are held without angle brackets.
    QCOMPARE(d.references, (std::vector<std::string>{"m0@example.org", "m1@example.org", "m2@example.org"}));

    // What the reply becomes once stored: its threading headers survive the round trip.
    d.from.name = "Me";
    std::string raw;
    QVERIFY(BuildMessage(d, raw));
    const TParsedHeaders h = ParseHeaders(raw);
    QCOMPARE(Q(h.inReplyTo), QString("m2@example.org"));
    QCOMPARE(h.references, d.references);
    QCOMPARE(Q(h.subject), QString("Re: Plan"));

    // Stored again from a record that knows only the edited fields, it keeps what the record does
    // not hold; the fields the record does hold are the record's.
    TDraft edited;
    edited.from = d.from;
    edited.to = {TAddress{"", "new@example.org"}};
    edited.subject = "Re: Plan, changed";
    edited.textBody = "Fine.";
    // Splices two headers in ahead of the blank line. The first part ends without a line break, so
    // the insert starts with one and supplies a new blank line, and the +4 skips the old one.
    const std::string stored = raw.substr(0, raw.find("\r\n\r\n")) +
                               "\r\nReply-To: Team <team@example.org>\r\nX-Priority: 1\r\n\r\n" +
                               raw.substr(raw.find("\r\n\r\n") + 4);
    // Must run before BuildMessage, since it fills the draft from the stored copy: threading,
    // Message-ID, Reply-To and extra headers. Without it the new build would get a fresh
    // Message-ID, as roundTrip() shows.
    KeepDraftHeaders(stored, edited);
    std::string again;
    QVERIFY(BuildMessage(edited, again));
    const TParsedHeaders k = ParseHeaders(again);
    QCOMPARE(Q(k.inReplyTo), QString("m2@example.org"));
    QCOMPARE(k.references, d.references);
    QCOMPARE(k.messageId, h.messageId);
    QCOMPARE(Addresses(k.to), QStringList{" <new@example.org>"});
    QCOMPARE(Addresses(k.replyTo), QStringList{"Team <team@example.org>"});
    QCOMPARE(Q(GetHeader(again, "X-Priority")), QString("1"));
    QCOMPARE(Q(k.subject), QString("Re: Plan, changed"));
    // The stored copy has a Content-Type too. The rebuilt message must name the type once, from
    // the new body.
    QCOMPARE(Q(GetHeader(again, "Content-Type")).count("text/plain"), 1);
}

// Both short forms, "FW:" and "Fwd:", count as present in any of the cases shown and are kept as
// written. An empty subject gives the bare prefix with its trailing space.
void TestMimeBuild::forward_data()
{
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<QString>("expected");
    QTest::newRow("added") << QByteArray("Plan") << QString("Fw: Plan");
    QTest::newRow("not doubled") << QByteArray("FW: Plan") << QString("FW: Plan");
    QTest::newRow("fwd counts too") << QByteArray("Fwd: Plan") << QString("Fwd: Plan");
    QTest::newRow("empty") << QByteArray("") << QString("Fw: ");
}

void TestMimeBuild::forward()
{
    QFETCH(QByteArray, subject);
    QFETCH(QString, expected);
    const std::string original = Msg("From: Ann <ann@example.org>\nTo: bob@example.org\nCc: c@example.org\n"
                                     "Date: Tue, 1 Jul 2003 10:52:37 +0200\nSubject: " +
                                         Bytes(subject) + "\n",
                                     "The body.\r\n");
    TDraft d;
    QVERIFY(BuildForward(original, d));
    QCOMPARE(Q(d.subject), expected);
    // A forward starts without recipients; the original's appear in the quoted block only.
    QVERIFY(d.to.empty() && d.cc.empty() && d.bcc.empty());
    const QString body = Q(d.textBody);
    // The date is repeated as the sender wrote it, offset included, unlike in a reply, where it is
    // converted to local time. An address with no name is shown without angle brackets.
    QVERIFY2(body.contains("-----Original Message-----\nFrom: Ann <ann@example.org>\nTo: bob@example.org\n"
                           "Cc: c@example.org\nDate: Tue, 1 Jul 2003 10:52:37 +0200\n"),
             qPrintable(body));
    QVERIFY(body.endsWith("\nThe body.\n"));
}

void TestMimeBuild::forwardKeepsAttachments()
{
    // A text body, a PDF whose name is percent-encoded UTF-8 in the filename* form, and a whole
    // message as an attachment. The first part becomes the forward's text, so two attachments are
    // left.
    const std::string original =
        Msg("From: ann@example.org\nSubject: files\nContent-Type: multipart/mixed; boundary=b\n",
            "--b\r\nContent-Type: text/plain\r\n\r\nsee files\r\n"
            "--b\r\nContent-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment; filename*=utf-8''r%C3%A9sum%C3%A9.pdf\r\n\r\nAAECAw==\r\n"
            "--b\r\nContent-Type: message/rfc822\r\nContent-Disposition: attachment; filename=old.eml\r\n\r\n"
            "From: x@example.org\r\nSubject: Old\r\n\r\nold body\r\n"
            "--b--\r\n");
    TDraft d;
    QVERIFY(BuildForward(original, d));
    QCOMPARE(d.attachments.size(), std::size_t(2));
    QCOMPARE(Q(d.attachments[0].name), QString::fromUtf8("résumé.pdf"));
    // The data is held decoded in the draft, not as base64. The explicit length is needed because
    // the first byte is NUL.
    QCOMPARE(d.attachments[0].data, std::string("\0\1\2\3", 4));
    d.from = {"Me", "me@example.org"};
    d.to = {{"", "dest@example.org"}};
    std::string raw;
    QVERIFY(BuildMessage(d, raw));
    // Read back from the built message, so names and types must survive a second encoding.
    const std::vector<TAttachmentPart> list = ListAttachments(raw);
    QCOMPARE(list.size(), std::size_t(2));
    QCOMPARE(Q(list[0].fileName), QString::fromUtf8("résumé.pdf"));
    QCOMPARE(Q(list[0].mimeType), QString("application/pdf"));
    QCOMPARE(Q(list[1].mimeType), QString("message/rfc822"));
    std::string inner;
    // The attached message must come back as a complete message with its own headers, so the same
    // parsing functions can be used on it.
    QVERIFY(GetAttachmentData(raw, 1, inner));
    QCOMPARE(Q(ParseHeaders(inner).subject), QString("Old"));
    std::string text;
    QVERIFY(GetBody(inner, BF_TEXT, text));
    // Trimmed because the line break before a boundary belongs to the boundary, so whether the
    // text ends with one is not part of this check.
    QCOMPARE(Q(text).trimmed(), QString("old body"));
}

QTEST_GUILESS_MAIN(TestMimeBuild)
#include "tst_mimebuild.moc"
