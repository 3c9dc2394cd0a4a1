// Files made from messages: safe names, attachments that never land outside their folder,
// body files with their inline pictures.

#include "MimeTestUtil.h"
#include "engine/mime/MimeMessage.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace mime;

namespace {

// The first line is the delimiter of the boundary "b" that WithAttachments declares, so the two
// must change together. The name goes into the quoted string unescaped: a backslash meant for the
// file name has to be doubled by the caller. The last CRLF belongs to the next delimiter, so
// content "one" is a three-byte attachment.
std::string AttachmentPart(const std::string& name, const std::string& content)
{
    return "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"" +
           name + "\"\r\n\r\n" + content + "\r\n";
}

// Puts a plain text part first so the message has a body, which leaves the parts given here as
// attachments numbered from 0 in the order of the list. The tests rely on that order when they
// pass an index.
std::string WithAttachments(const std::vector<std::pair<std::string, std::string>>& parts)
{
    std::string body = "--b\r\nContent-Type: text/plain\r\n\r\nbody\r\n";
    for (const auto& [name, content] : parts)
        body += AttachmentPart(name, content);
    return Msg("From: a@example.org\nContent-Type: multipart/mixed; boundary=b\n", body + "--b--\r\n");
}

// Hidden and system entries are asked for as well, so that a temporary file left behind shows up
// in a comparison. Sorting by name gives the lists a fixed order to compare with.
QStringList Entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                               QDir::Name);
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot with the same name plus "_data"
// first to fill its table of rows. Each test that writes files makes its own temporary folder, so
// none depends on what another left behind.
class TestMimeFiles : public QObject
{
    Q_OBJECT

private slots:
    void safeFileName_data();
    void safeFileName();
    void savedAttachmentsStayInFolder();
    void uniqueNamesNeverReplace();
    void linksInFolderAreNotFollowed();
    void saveFailuresLeaveNothing();
    void htmlBodyWithInlinePictures();
    void plainBodyFile();
};

// Each row pairs the raw bytes of a name with what may be used on disk. The rows cover cutting at
// the last separator, dropping characters, trimming the ends, repairing UTF-8, limiting the length
// and falling back to "attachment" when nothing is left.
void TestMimeFiles::safeFileName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unix traversal") << QByteArray("../../etc/passwd") << QString("passwd");
    QTest::newRow("absolute") << QByteArray("/etc/shadow") << QString("shadow");
    QTest::newRow("windows path") << QByteArray("C:\\x\\y.txt") << QString("y.txt");
    // There is no separator to cut at here, so only the colon goes and the drive letter stays as
    // part of the name. The row above has backslashes and keeps just what follows the last one.
    QTest::newRow("drive only") << QByteArray("C:evil.txt") << QString("Cevil.txt");
    QTest::newRow("leading dots") << QByteArray("...hidden") << QString("hidden");
    QTest::newRow("dot file") << QByteArray(".bashrc") << QString("bashrc");
    // Dots and spaces alternate at the end, so trimming has to go on until neither is left; one
    // pass for spaces and one for dots would stop too early.
    QTest::newRow("trailing dots and spaces") << QByteArray("name.txt. . ") << QString("name.txt");
    // Only the control bytes themselves go. The escape byte is dropped, but the printable "[31m"
    // after it stays in the name.
    QTest::newRow("control characters") << QByteArray("a\x01\x1b[31mb\x7f\t.txt") << QString("a[31mb.txt");
    QTest::newRow("refused punctuation") << QByteArray("a<b>c:d\"e|f?g*.txt") << QString("abcdefg.txt");
    // The three bytes are U+202E, which makes the text after it display right to left: the name
    // would look like "invoiceexe.jpg" while really ending in ".exe".
    QTest::newRow("direction override")
        << QByteArray("invoice\xe2\x80\xaegpj.exe") << QString("invoicegpj.exe");
    // A lone E9 is not valid UTF-8. It becomes the replacement character instead of vanishing or
    // being read as Latin-1.
    QTest::newRow("invalid utf-8") << QByteArray("caf\xe9.txt") << QString::fromUtf8("caf\uFFFD.txt");
    QTest::newRow("unicode kept") << QByteArray("r\xc3\xa9sum\xc3\xa9 \xe6\x97\xa5.pdf")
                                  << QString::fromUtf8("résumé 日.pdf");
    QTest::newRow("empty") << QByteArray("") << QString("attachment");
    QTest::newRow("dots only") << QByteArray("..") << QString("attachment");
    QTest::newRow("separator only") << QByteArray("dir/") << QString("attachment");
    // The 304 bytes are cut in the stem, not at the end: 200 less the 4 of ".pdf" leaves 196
    // letters.
    QTest::newRow("too long keeps extension")
        << QByteArray(QByteArray(300, 'x') + ".pdf") << QString(QString(196, 'x') + ".pdf");
    // The input is 99 + 60 * 2 = 219 bytes. After the 99 letters 101 bytes remain, room for 50
    // two-byte characters and one odd byte, so the result is 199 bytes and not 200 with half a
    // character.
    QTest::newRow("too long never splits a character")
        << QByteArray(QByteArray(99, 'x') + QByteArray(60, '\0').replace('\0', "\xc3\xa9"))
        << QString(QString(99, 'x') + QString(50, QChar(0xE9)));
}

void TestMimeFiles::safeFileName()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, expected);
    const std::string safe = SafeFileName(Bytes(name));
    QCOMPARE(Q(safe), expected);
    // This size is in bytes of UTF-8, not in characters.
    QVERIFY(safe.size() <= 200);
}

// Checks the containment of saved files from two sides: the path each save reports, and what is
// really found in the target and its parent afterwards.
void TestMimeFiles::savedAttachmentsStayInFolder()
{
    // The doubled backslashes are read back as single ones by the quoted-string rules. The last
    // name hides "../" in an encoded word, so reducing it to a file name must come after decoding;
    // done before, it would find no separator.
    const std::string raw = WithAttachments({{"../../etc/passwd", "one"},
                                             {"/tmp/abs.txt", "two"},
                                             {"..\\\\..\\\\win.txt", "three"},
                                             {"=?utf-8?q?=2E=2E=2Fencoded=2Etxt?=", "four"}});
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString target = root.filePath("target");
    QVERIFY(QDir().mkpath(target));
    const std::vector<TAttachmentPart> list = ListAttachments(raw);
    QCOMPARE(list.size(), std::size_t(4));
    const QStringList expectedNames{"passwd", "abs.txt", "win.txt", "encoded.txt"};
    const QStringList contents{"one", "two", "three", "four"};
    for (std::uint32_t i = 0; i < list.size(); ++i) {
        std::string path;
        // The position in the list doubles as the index SaveAttachment takes. The last argument
        // asks for an unused name; the other tests show what false does.
        QVERIFY(SaveAttachment(raw, i, Bytes(target.toUtf8()), path, true));
        const QFileInfo fi(Q(path));
        QCOMPARE(fi.absolutePath(), QFileInfo(target).absoluteFilePath());
        QCOMPARE(fi.fileName(), expectedNames[int(i)]);
        QCOMPARE(Q(ReadAll(Q(path))), contents[int(i)]);
    }
    // A file that climbed one level would appear here beside "target".
    QCOMPARE(Entries(root.path()), QStringList{"target"});
    QCOMPARE(Entries(target).size(), 4);
}

// With the last argument true an existing file is kept and the new one gets a number; with false
// the existing file is overwritten. Both are tried in one folder, so the order of the saves
// matters to the names.
void TestMimeFiles::uniqueNamesNeverReplace()
{
    const std::string raw = WithAttachments({{"same.txt", "1"}, {"same.txt", "2"}, {"archive.tar.gz", "3"}});
    QTemporaryDir dir;
    const std::string folder = Bytes(dir.path().toUtf8());
    std::string p0, p1, p2, p3;
    QVERIFY(SaveAttachment(raw, 0, folder, p0, true));
    QVERIFY(SaveAttachment(raw, 1, folder, p1, true));
    QVERIFY(SaveAttachment(raw, 2, folder, p2, true));
    // The same attachment is saved twice on purpose. The second copy gets its number before
    // ".tar.gz", so the double extension stays whole, and numbering starts at 2.
    QVERIFY(SaveAttachment(raw, 2, folder, p3, true));
    QCOMPARE(QFileInfo(Q(p1)).fileName(), QString("same (2).txt"));
    QCOMPARE(QFileInfo(Q(p3)).fileName(), QString("archive (2).tar.gz"));
    QCOMPARE(ReadAll(Q(p0)), std::string("1"));
    QCOMPARE(ReadAll(Q(p1)), std::string("2"));

    // Replacing is what a Save As after the overwrite prompt asks for.
    std::string replaced;
    QVERIFY(SaveAttachment(raw, 1, folder, replaced, false));
    QCOMPARE(replaced, p0);
    QCOMPARE(ReadAll(Q(p0)), std::string("2"));
    std::string chosen;
    // A name chosen by the user goes through the same reduction: the "../" is dropped, while the
    // inner space and the capitals stay.
    QVERIFY(SaveAttachmentAs(raw, 0, folder, "../My Copy.txt", chosen, false));
    QCOMPARE(QFileInfo(Q(chosen)).fileName(), QString("My Copy.txt"));
    // Capitals sort before small letters, and a space sorts before a dot, which puts "same
    // (2).txt" ahead of "same.txt".
    QCOMPARE(Entries(dir.path()), (QStringList{"My Copy.txt", "archive (2).tar.gz", "archive.tar.gz",
                                               "same (2).txt", "same.txt"}));
}

// A link already sitting under the attachment's name must not lead the write to the file it points
// at. Both save modes are tried against the same link, the one that keeps it first, because the
// second removes it.
void TestMimeFiles::linksInFolderAreNotFollowed()
{
    const std::string raw = WithAttachments({{"../../etc/passwd", "attacker"}});
    QTemporaryDir root;
    const QString target = root.filePath("target");
    QVERIFY(QDir().mkpath(target));
    const QString victim = root.filePath("victim");
    {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    QVERIFY(QFile::link(victim, target + "/passwd"));

    std::string path;
    QVERIFY(SaveAttachment(raw, 0, Bytes(target.toUtf8()), path, true));
    QCOMPARE(QFileInfo(Q(path)).fileName(), QString("passwd (2)"));
    QCOMPARE(ReadAll(victim), std::string("precious"));

    // Replacing swaps the link itself for a regular file. Opening the name for writing instead
    // would go through the link and change the victim.
    QVERIFY(SaveAttachment(raw, 0, Bytes(target.toUtf8()), path, false));
    QCOMPARE(QFileInfo(Q(path)).fileName(), QString("passwd"));
    QVERIFY(!QFileInfo(Q(path)).isSymLink());
    QCOMPARE(ReadAll(Q(path)), std::string("attacker"));
    QCOMPARE(ReadAll(victim), std::string("precious"));
}

// Each failing save must return false, leave the output path as it was and put nothing in the
// folder. The cases are an index past the single attachment, a folder that is missing, a directory
// holding the name, and a regular file given as the folder.
void TestMimeFiles::saveFailuresLeaveNothing()
{
    const std::string raw = WithAttachments({{"a.txt", "x"}});
    QTemporaryDir dir;
    const std::string folder = Bytes(dir.path().toUtf8());
    std::string path = "unchanged";
    QVERIFY(!SaveAttachment(raw, 1, folder, path, true));
    QVERIFY(!SaveAttachment(raw, 0, folder + "/missing", path, true));
    QVERIFY(QDir(dir.path()).mkdir("a.txt"));
    QVERIFY(!SaveAttachment(raw, 0, folder, path, false)); // a folder of that name is never replaced
    {
        QFile f(dir.filePath("plain-file"));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(!SaveAttachment(raw, 0, folder + "/plain-file", path, true));
    // Checked once after all the failures, so a single one that touched the path is enough to fail
    // here.
    QCOMPARE(path, std::string("unchanged"));
    QCOMPARE(Entries(dir.path()), (QStringList{"a.txt", "plain-file"}));
}

// One message for several cases: two pictures share a file name, and the references to them vary
// in quotes, in the case of "cid:" and in place, with one in a style. One reference has no
// matching part, and the last picture is never referred to.
static const std::string kRelated =
    Msg("From: a@example.org\nContent-Type: multipart/related; boundary=r\n",
        "--r\r\nContent-Type: text/html; charset=iso-8859-1\r\n\r\n"
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\"></head>"
        "<body><p>caf\xe9</p><img src=\"cid:one@x\"><img src='CID:two@x'><img src=\"cid:missing@x\">"
        "<div style=\"background:url(cid:one@x)\"></div></body></html>\r\n"
        "--r\r\nContent-Type: image/png\r\nContent-ID: <one@x>\r\nContent-Transfer-Encoding: base64\r\n"
        "Content-Disposition: inline; filename=\"../image.png\"\r\n\r\nb25l\r\n"
        "--r\r\nContent-Type: image/png\r\nContent-ID: <two@x>\r\nContent-Transfer-Encoding: base64\r\n"
        "Content-Disposition: inline; filename=\"../image.png\"\r\n\r\ndHdv\r\n"
        "--r\r\nContent-Type: image/gif\r\nContent-ID: <unused@x>\r\nContent-Disposition: inline; "
        "filename=\"extra.gif\"\r\n\r\n"
        "GIF\r\n"
        "--r--\r\n");

// Follows the message from listing to files: the pictures the HTML refers to are written next to
// the body and the references are changed to their file names. An unreferenced picture stays an
// attachment, although its disposition says inline.
void TestMimeFiles::htmlBodyWithInlinePictures()
{
    QCOMPARE(ParseHeaders(kRelated).bodyType, std::uint32_t(BT_HTML));
    const std::vector<TAttachmentPart> list = ListAttachments(kRelated);
    QCOMPARE(list.size(), std::size_t(1)); // the pictures the body shows are not attachments
    QCOMPARE(Q(list[0].fileName), QString("extra.gif"));

    QTemporaryDir dir;
    const std::string bodyPath = Bytes(dir.filePath("body.html").toUtf8());
    std::vector<std::string> extra;
    QVERIFY(WriteBodyFiles(kRelated, bodyPath, extra));
    QCOMPARE(extra.size(), std::size_t(2));
    QCOMPARE(QFileInfo(Q(extra[0])).fileName(), QString("image.png"));
    // Both parts ask for "../image.png", so the path is dropped and the second takes a number, in
    // the order of the parts.
    QCOMPARE(QFileInfo(Q(extra[1])).fileName(), QString("image (2).png"));
    QCOMPARE(ReadAll(Q(extra[0])), std::string("one"));
    QCOMPARE(ReadAll(Q(extra[1])), std::string("two"));

    const QString html = Q(ReadAll(Q(bodyPath)));
    // The file is written as UTF-8, so the sender's charset declaration has to give way to a new
    // one; left in place, it would make a browser misread "café".
    QVERIFY(html.startsWith("<html><head><meta charset=\"utf-8\">"));
    QVERIFY2(!html.contains("iso-8859-1"), qPrintable(html));
    QVERIFY(html.contains(QString::fromUtf8("café")));
    // The name is percent-encoded as a URL, with %20 for the space and %28 and %29 for the
    // brackets, while the original quote characters are kept.
    QVERIFY(html.contains("<img src=\"image.png\"><img src='image%20%282%29.png'>"));
    QVERIFY(html.contains("url(image.png)"));
    // A reference without a matching part is left as it was.
    QVERIFY(html.contains("cid:missing@x"));
    QCOMPARE(Entries(dir.path()), (QStringList{"body.html", "image (2).png", "image.png"}));

    // A second message opened beside the first gets its own files.
    std::vector<std::string> second;
    // image.png and image (2).png are taken by the first call, so the count goes on at 3 and the
    // first message's picture keeps its content.
    QVERIFY(WriteBodyFiles(kRelated, Bytes(dir.filePath("body2.html").toUtf8()), second));
    QCOMPARE(QFileInfo(Q(second[0])).fileName(), QString("image (3).png"));
    QCOMPARE(ReadAll(Q(extra[0])), std::string("one"));
}

// A plain body is converted to UTF-8, so E9 becomes C3 A9, and its CRLF line ends become LF. There
// are no pictures to report, and a folder that doesn't exist makes the call fail.
void TestMimeFiles::plainBodyFile()
{
    const std::string raw = Msg("Content-Type: text/plain; charset=iso-8859-1\n", "caf\xe9\r\nline\r\n");
    QTemporaryDir dir;
    const QString path = dir.filePath("body.txt");
    std::vector<std::string> extra;
    QVERIFY(WriteBodyFiles(raw, Bytes(path.toUtf8()), extra));
    QVERIFY(extra.empty());
    QCOMPARE(ReadAll(path), std::string("caf\xc3\xa9\nline\n"));
    QVERIFY(!WriteBodyFiles(raw, Bytes(dir.filePath("no/such/folder/body.txt").toUtf8()), extra));
}

// Runs the tests with a core application only, so no display is needed. The moc output has to be
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestMimeFiles)
#include "tst_mimefiles.moc"
