// Every message of the mail corpus (broken and well-formed) goes through every reading and building path: no
// crash, nothing of the message lost from view, valid UTF-8 out, no file outside its folder.
// Run it under the ASan preset as well: most faults this finds are memory faults.

#include "MimeTestUtil.h"
#include "engine/mime/MimeMessage.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace mime;

namespace {

bool IsUtf8(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size())).toUtf8() ==
           QByteArray(s.data(), qsizetype(s.size()));
}

// What a reader would call the message's content: the bytes after the header block, or all of
// them when the message does not start with a header.
bool HasVisibleContent(const std::string& raw)
{
    std::size_t start = 0;
    const std::size_t colon = raw.find(':');
    const std::size_t firstEnd = raw.find('\n');
    if (colon != std::string::npos && colon < firstEnd && raw.find(' ') > colon) {
        const std::size_t crlf = raw.find("\r\n\r\n");
        const std::size_t lf = raw.find("\n\n");
        const std::size_t sep = std::min(crlf == std::string::npos ? raw.size() : crlf + 4,
                                         lf == std::string::npos ? raw.size() : lf + 2);
        start = sep;
    }
    return raw.find_first_not_of(" \t\r\n-", std::min(start, raw.size())) != std::string::npos;
}

QStringList FilesUnder(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace

class TestMimeBroken : public QObject
{
    Q_OBJECT

private slots:
    void noCrashNoLoss_data();
    void noCrashNoLoss();
};

void TestMimeBroken::noCrashNoLoss_data()
{
    QTest::addColumn<QString>("path");
    // The well-formed messages go the same way: the checks hold for every message.
    for (const char* sub : {"broken", "good"}) {
        const QDir dir(QStringLiteral(MB_TESTDATA_DIR "/mail/") + sub);
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        QVERIFY(!files.isEmpty());
        for (const QString& f : files)
            QTest::newRow(qPrintable(QString(sub) + "/" + f)) << dir.filePath(f);
    }
}

void TestMimeBroken::noCrashNoLoss()
{
    QFETCH(QString, path);
    const std::string raw = ReadAll(path);
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the bytes before parsing, compared after
    // it
    const std::string copy = raw;

    const TParsedHeaders h = ParseHeaders(raw);
    QVERIFY(IsUtf8(h.subject));
    for (const auto* list : {&h.to, &h.cc, &h.bcc, &h.replyTo})
        for (const TAddress& a : *list)
            QVERIFY(IsUtf8(a.name) && IsUtf8(a.address));
    QVERIFY(IsUtf8(h.from.name) && IsUtf8(h.from.address));
    QVERIFY(IsUtf8(HeaderBlock(raw)));

    std::string text, html;
    QVERIFY(GetBody(raw, BF_TEXT, text));
    QVERIFY(GetBody(raw, BF_HTML, html));
    QVERIFY(IsUtf8(text));
    QVERIFY(IsUtf8(html));
    QVERIFY(IsUtf8(MessageAsText(raw)));
    QVERIFY(IsUtf8(TextForSearch(raw)));

    const std::vector<TAttachmentPart> atts = ListAttachments(raw);
    QCOMPARE(h.hasAttachments, !atts.empty());
    if (HasVisibleContent(raw))
        QVERIFY2(!text.empty() || !atts.empty(), "the message's content vanished from view");

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString bodyDir = root.filePath("body");
    const QString attDir = root.filePath("att");
    QVERIFY(QDir().mkpath(bodyDir) && QDir().mkpath(attDir));
    std::vector<std::string> extra;
    QVERIFY(WriteBodyFiles(raw, Bytes((bodyDir + "/body.html").toUtf8()), extra));
    for (const std::string& e : extra)
        QCOMPARE(QFileInfo(Q(e)).absolutePath(), bodyDir);
    QCOMPARE(int(FilesUnder(bodyDir).size()), int(extra.size()) + 1);
    int saved = 0;
    for (const TAttachmentPart& a : atts) {
        QVERIFY(IsUtf8(a.fileName));
        std::string out;
        if (SaveAttachment(raw, a.index, Bytes(attDir.toUtf8()), out, true)) {
            QCOMPARE(QFileInfo(Q(out)).absolutePath(), attDir);
            ++saved;
        }
    }
    QCOMPARE(saved, int(atts.size()));
    QCOMPARE(FilesUnder(attDir).size(), qsizetype(saved));
    const QStringList top =
        QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QCOMPARE(top, (QStringList{"att", "body"}));

    TDraft reply, forward;
    QVERIFY(BuildReply(raw, true, "me@example.org", reply));
    QVERIFY(BuildForward(raw, forward));
    std::string built;
    QVERIFY(BuildMessage(reply, built));
    QCOMPARE(Q(ParseHeaders(built).subject), Q(reply.subject).trimmed());
    QVERIFY(BuildMessage(forward, built));
    QCOMPARE(ListAttachments(built).size(), atts.size());

    QCOMPARE(raw, copy);
}

QTEST_GUILESS_MAIN(TestMimeBroken)
#include "tst_mimebroken.moc"
