// Printing: the HTML page with its header table (where it goes, escaped values, which rows), the
// HTML road to a PDF printer, the plain road laid out in pages of whole inches with half-inch
// margins (checked in the PDF that comes out), the print-to-file road, and the page files' life.

#include "PreviewTestUtil.h"
#include "TestHost.h"
#include "maildoc/display/CHTMLPrintMgr.h"
#include "maildoc/display/CMessagePrinter.h"
#include "maildoc/display/CRichEditPrintMgr.h"
#include "maildoc/display/PrintHeader.h"
#include "suite/DialogScript.h"
#include "suite/VFileDialog.h"
#include "suite/VPrintDialog.h"

#include <QDialog>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
// Checks printing from both ends: the header functions by the strings they return, the print roads
// by the PDF that results, read back with the command-line tools pdftotext, pdfinfo and pdfimages.
// The print dialog is answered from a script that also names the PDF to write. HTML prints finish
// later, so their tests poll for the result, while plain ones can be read as soon as the call
// returns. Host, component and scripts are renewed around each test function. A TWord is one
// printed word with its page, counted from 1, and its box in points from the top left corner.
struct TWord
{
    int page;
    double xMin, yMin, xMax, yMax;
    QString text;
};

// The ampersand comes last: done first, it would turn &amp;lt; into &lt; and the next step into <,
// although the text really was &lt;.
QString unescapeXml(QString s)
{
    return s.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

// The words of a PDF with their boxes in points (pdftotext -bbox).
std::vector<TWord> pdfWords(const QString& pdf)
{
    QProcess p;
    // The dash as output name sends the result to standard output, where it is read below.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    std::vector<TWord> words;
    // Raised by each page tag, so the words of the first page carry 1 and can be compared with a
    // page count.
    int page = 0;
    // The word itself may not contain <, which works because the tool writes that character as an
    // entity; unescapeXml turns it back afterwards.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // Goes line by line because the tool writes each page tag and each word on a line of its own;
    // other lines match neither pattern and are passed over.
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("<page ")))
            ++page;
        const auto m = word.match(line);
        if (m.hasMatch())
            words.push_back({page, m.captured(1).toDouble(), m.captured(2).toDouble(),
                             m.captured(3).toDouble(), m.captured(4).toDouble(), unescapeXml(m.captured(5))});
    }
    return words;
}

// The layout option keeps words that share a printed line on one output line, so callers can
// search for whole phrases.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// If the tool fails or prints no page count, the empty capture converts to 0, which cannot be
// mistaken for the page count of a real print.
int pdfPages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(QString::fromUtf8(p.readAllStandardOutput())).captured(1).toInt();
}

// Holds the angle brackets, the ampersand and the double quote, the characters that need escaping.
// The header table must contain it escaped, and the finished PDF must show it as written here.
const QByteArray kTrickySubject = "Tom <b> & \"Jerry\"";
} // namespace

class TestPreviewPrint : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    // Shared by the whole class, so each test writes its PDF under a name of its own.
    QTemporaryDir m_out;

private slots:
    void init()
    {
        m_host = std::make_unique<TestHost>();
        QVERIFY(startComponent(QStringLiteral("printing")));
    }
    void cleanup()
    {
        m_host.reset();
        MailDocComponent::ShutdownDocComponent();
        // Both scripts are static and outlive the printers, so leftover answers and counts would
        // reach the next test.
        DialogScript::Clear();
        FileDialogScript::Clear();
    }

    void headerGoesIntoThePage_data()
    {
        // The header is replaced by the marker [H], so the second column shows exactly where it
        // goes.
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("page");
        // The header goes behind the closing bracket of the tag, so attributes inside it stay
        // untouched.
        QTest::newRow("upper-case body tag: first thing inside the body")
            << "<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY BGCOLOR=#FFFFFF>text</BODY></HTML>"
            << "<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY BGCOLOR=#FFFFFF>[H]text</BODY></HTML>";
        // The tags are matched in upper case only. Without a match the header goes to the very
        // front, where browsers still show it.
        QTest::newRow("lower-case tags only: in front of everything")
            << "<html><head></head><body>text</body></html>"
            << "[H]<html><head></head><body>text</body></html>";
        // Shows the order of fallbacks: the body tag, then the end of the head, then the html tag,
        // then the start of the text.
        QTest::newRow("no body tag: after the head") << "<HTML><HEAD><TITLE>t</TITLE></HEAD>text"
                                                     << "<HTML><HEAD><TITLE>t</TITLE></HEAD>[H]text";
        QTest::newRow("only an html tag with attributes") << "<HTML lang=en>text"
                                                          << "<HTML lang=en>[H]text";
        // Without a closing bracket there is no end of the tag to insert behind, so the search
        // falls back to the html tag.
        QTest::newRow("an unclosed body tag does not count") << "<HTML><BODY text"
                                                             << "<HTML>[H]<BODY text";
        QTest::newRow("no tags at all") << "just text"
                                        << "[H]just text";
    }
    void headerGoesIntoThePage()
    {
        QFETCH(QString, body);
        QFETCH(QString, page);
        QCOMPARE(InsertHeaderIntoPage(body, QStringLiteral("[H]")), page);
    }

    void headerTableRows_data()
    {
        QTest::addColumn<bool>("sender");
        QTest::addColumn<bool>("cc");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("everything") << true << true << "Hi"
                                    << QStringList{"From:", "To:", "Cc:", "Date:", "Subject:"};
        // From and Cc disappear with their values, but Subject keeps its row even when empty,
        // unlike in the preview's header bar.
        QTest::newRow("no sender, no Cc; an empty subject still has its row")
            << false << false << "" << QStringList{"To:", "Date:", "Subject:"};
    }
    void headerTableRows()
    {
        QFETCH(bool, sender);
        QFETCH(bool, cc);
        QFETCH(QString, subject);
        QFETCH(QStringList, labels);
        CMessageInfo info;
        // The sender has no name, so the From row must show the address.
        if (sender)
            info.SetSender({"", "ann@example.org"});
        info.SetTo({{"Bob", "bob@example.org"}, {"", "cy@example.org"}});
        if (cc)
            info.SetCc({{"Carol", "carol@example.org"}});
        info.SetSubject(subject.toStdString());
        // Marked invalid on purpose, so that the Date row has to take the header date set next.
        info.SetReceivedDate(INVALID_MAIL_DATE);
        info.SetHeaderDate(1772445600);
        const QString table = MakeHeaderTable(&info);
        QVERIFY(table.startsWith(QLatin1String("<DIV><TABLE BORDER=0 CELLSPACING=3>")));
        QVERIFY(table.endsWith(QLatin1String("</TABLE><BR><HR><BR></DIV>")));
        // A value may not contain <, so an unescaped tag in one would make its row fail to match
        // and drop out of the list of labels.
        static const QRegularExpression row(
            QStringLiteral("<TR><TD ALIGN=LEFT VALIGN=TOP><B>([^<]*)</B></TD><TD ALIGN=LEFT>([^<]*)</TD>"));
        QStringList seen;
        QStringList values;
        for (auto it = row.globalMatch(table); it.hasNext();) {
            const auto m = it.next();
            seen << m.captured(1);
            values << m.captured(2);
        }
        QCOMPARE(seen, labels);
        // The labels found have just been shown to equal the expected ones, so a label's index is
        // also that of its value: To: is at 1 when there is a sender and at 0 when there is none.
        QCOMPARE(values.value(labels.indexOf(QStringLiteral("To:"))), QStringLiteral("Bob; cy@example.org"));
        // The received date is broken, so the header date shows.
        QCOMPARE(values.value(labels.indexOf(QStringLiteral("Date:"))), FormatMailDateTime(1772445600));
        // From, when present, is the first row.
        if (sender)
            QCOMPARE(values.value(0), QStringLiteral("ann@example.org"));
    }

    void valuesAreEscaped()
    {
        CMessageInfo info;
        info.SetSender({"A <evil> & co", "a@example.org"});
        info.SetSubject(kTrickySubject.toStdString());
        const QString table = MakeHeaderTable(&info);
        // The ampersand of the name is escaped, but not those of the entities: escaping twice
        // would give &amp;lt; here.
        QVERIFY2(table.contains(QLatin1String("A &lt;evil&gt; &amp; co")), qPrintable(table));
        QVERIFY2(table.contains(QLatin1String("Tom &lt;b&gt; &amp; &quot;Jerry&quot;")), qPrintable(table));
        // Without a message there is no table at all, not one with empty rows.
        QVERIFY(MakeHeaderTable(nullptr).isEmpty());
    }

    // Follows an HTML message from the page file with its header to the PDF, then checks how long
    // the page files live.
    void htmlMessagePrintsItsPageWithTheHeader()
    {
        const MessageID id = addToInbox(htmlMessage(
            "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: " + kTrickySubject + "\r\n",
            "<HTML><BODY><P>Body of the printed page</P></BODY></HTML>"));
        // The HTML road gets an owner window through Create before it prints; the plain prints
        // further down do without one.
        QWidget owner;
        // Declared outside the inner block, so the file names can still be checked once the
        // printer is gone.
        QStringList pages;
        const QString pdf = m_out.filePath(QStringLiteral("html.pdf"));
        {
            // Lives in a block of its own, so that its destructor runs before the last check.
            CMessagePrinter printer;
            printer.Create(&owner);
            DialogScript::Push(QLatin1String(VPrintDialog::kScriptName), QDialog::Accepted,
                               {{QStringLiteral("pdfFile"), pdf}});
            // True means that the print was started. The page file exists by now, but the PDF may
            // not.
            QVERIFY(printer.Print(inbox(), id));
            QCOMPARE(printer.GetTempFiles().size(), 1);
            const QString page = printer.GetTempFiles().front();
            const QString pageText = QString::fromUtf8(readFile(page));
            // The header table directly after the body tag shows that the page went through the
            // insertion tested above.
            QVERIFY2(pageText.contains(QLatin1String("<BODY><DIV><TABLE")), qPrintable(pageText));
            // Both conditions are needed: the PDF can have some bytes while it is still being
            // written, and the print manager may be idle before it has begun.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pdf).size() > 0 && !printer.GetHTMLPrintMgr()->IsPrinting(),
                                     30000);
            const QString text = pdfText(pdf);
            // The subject comes out with its brackets and quotes as typed, so it was escaped on
            // the way in and decoded once by the web engine.
            QVERIFY2(text.contains(QString::fromUtf8(kTrickySubject)), qPrintable(text));
            QVERIFY2(text.contains(QLatin1String("Body of the printed page")), qPrintable(text));
            // The page outlives the print: the owner's printer deletes it.
            QVERIFY(QFile::exists(page));

            // A second print of the same message keeps both pages until the owner goes.
            DialogScript::Push(QLatin1String(VPrintDialog::kScriptName), QDialog::Rejected);
            // Print returns true although the dialog will be cancelled: the result says that the
            // message was taken for printing, not that it reached a printer.
            QVERIFY(printer.Print(inbox(), id));
            QCOMPARE(printer.GetTempFiles().size(), 2);
            // The dialog is asked for later, after the call has returned. The count is 2 because
            // it includes the accepted print above.
            QTRY_COMPARE_WITH_TIMEOUT(DialogScript::TimesAsked(QLatin1String(VPrintDialog::kScriptName)), 2,
                                      30000);
            for (const QString& f : printer.GetTempFiles())
                QVERIFY2(QFile::exists(f), qPrintable(f));
            pages = printer.GetTempFiles();
        }
        // The printer has been destroyed, and both of its page files must have gone with it.
        // as_const keeps the loop from detaching the shared list.
        for (const QString& f : std::as_const(pages))
            QVERIFY2(!QFile::exists(f), qPrintable(f));
    }

    void unknownMessageDoesNotPrint()
    {
        CMessagePrinter printer;
        // An id the inbox does not hold ends the print before the dialog comes up.
        QVERIFY(!printer.Print(inbox(), 987654));
        QCOMPARE(DialogScript::TimesAsked(QLatin1String(VPrintDialog::kScriptName)), 0);
    }

    void plainMessageIsLaidOutInWholeInchPages()
    {
        QByteArray body;
        for (int i = 1; i <= 150; ++i)
            body += "Line " + QByteArray::number(i).rightJustified(3, '0') + " of the long message\r\n";
        // 60 times 15 characters make one paragraph of 900, too long for a line, so it has to wrap
        // and fill the text width.
        QByteArray paragraph;
        for (int i = 0; i < 60; ++i)
            paragraph += "wrapping words ";
        body += paragraph + "\r\nThe end\r\n";
        const MessageID id = addToInbox(plainMessage(
            "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: Long plain message\r\n", body));

        // Used directly and without the dialog, so the test can fix the paper and margins itself;
        // Fill has to load the message before it can be printed.
        CRichEditPrintMgr mgr;
        QVERIFY(mgr.Fill(inbox(), id));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = m_out.filePath(QStringLiteral("plain.pdf"));
        printer.setOutputFileName(pdf);
        // A4 without printer margins: 8.27 inches of printable width, 8 whole ones.
        printer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        const int pages = mgr.PrintContents(printer, QStringLiteral("Long plain message"));
        // With a single page the checks on page ends below would prove nothing.
        QCOMPARE_GT(pages, 1);
        // The count the manager returns must be that of the pages really written.
        QCOMPARE(pdfPages(pdf), pages);

        const std::vector<TWord> words = pdfWords(pdf);
        QVERIFY(!words.empty());
        // Half an inch (36 pt) in from the printable area, 7 inches (504 pt) wide, 10 inches high.
        double widest = 0;
        for (const TWord& w : words) {
            // 8 whole inches are 576 points; less 36 on each side leaves 504, so text runs from 36
            // to 540, with half a point allowed for rounding.
            QVERIFY2(w.xMin >= 35.5 && w.xMax <= 540.5,
                     qPrintable(QStringLiteral("%1 at x %2..%3").arg(w.text).arg(w.xMin).arg(w.xMax)));
            // A4 is 11.69 inches high, of which 11 whole ones are used: 792 points less 72 for the
            // margins leave 720, so text ends at 756.
            QVERIFY2(w.yMin >= 35.5 && w.yMax <= 756.5,
                     qPrintable(QStringLiteral("%1 at y %2..%3").arg(w.text).arg(w.yMin).arg(w.yMax)));
            widest = std::max(widest, w.xMax);
        }
        // The limits above would also accept a column that is much too narrow; the wrapped
        // paragraph has to reach close to the right margin.
        QVERIFY2(widest > 500, qPrintable(QString::number(widest)));

        // Every line once, in order, none lost or doubled at a page end.
        QStringList numbers;
        // Takes the word after each "Line" as its number. The bound stops one short of the end
        // because the next word is read as well.
        for (std::size_t i = 0; i + 1 < words.size(); ++i)
            if (words[i].text == QLatin1String("Line"))
                numbers << words[i + 1].text;
        QCOMPARE(numbers.size(), 150);
        for (int i = 0; i < 150; ++i)
            QCOMPARE(numbers[i], QString::number(i + 1).rightJustified(3, QLatin1Char('0')));
        QCOMPARE(words.back().text, QStringLiteral("end"));
        // The last words stand on the last page, so no empty page follows them.
        QCOMPARE(words.back().page, pages);

        // Header: labels at the margin, values at the 1.5-inch tab stop.
        auto find = [&](const QString& t) {
            for (const TWord& w : words)
                if (w.text == t)
                    return w;
            return TWord{0, 0, 0, 0, 0, {}};
        };
        QCOMPARE(qRound(find(QStringLiteral("Subject:")).xMin), 36);
        // 1.5 inches are 108 points, counted from the margin at 36, so the value starts at 144.
        // The body writes "long" in lower case, so this match is the subject.
        QCOMPARE(qRound(find(QStringLiteral("Long")).xMin), 36 + 108);
        QCOMPARE(find(QStringLiteral("Long")).page, 1);
        // The message has no Cc, so not even the label is printed.
        QVERIFY(find(QStringLiteral("Cc:")).text.isEmpty());
    }

    // Print to File writes the PDF at the path chosen in the print dialog, whatever the body type:
    // no second file dialog, no text file.
    void printToFileWritesThePdfWhereChosen()
    {
        const MessageID id = addToInbox(plainMessage(
            "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: To the chosen path\r\n",
            "Body text\r\n"));
        CMessagePrinter printer;
        const QString target = m_out.filePath(QStringLiteral("chosen.pdf"));
        DialogScript::Push(QLatin1String(VPrintDialog::kScriptName), QDialog::Accepted,
                           {{QStringLiteral("pdfFile"), target}});
        // The plain road finishes before Print returns, so the PDF is read below without waiting.
        QVERIFY(printer.Print(inbox(), id));
        QVERIFY(FileDialogScript::AskedQuestions().isEmpty());
        const QString text = pdfText(target);
        QVERIFY2(text.contains(QLatin1String("To the chosen path")) &&
                     text.contains(QLatin1String("Body text")),
                 qPrintable(text));
        // Printing to a file must not leave a second file beside the chosen one.
        QVERIFY(!QFile::exists(target + QStringLiteral(".prn")));
        // Plain messages are laid out directly and need no page file, unlike HTML ones.
        QVERIFY(printer.GetTempFiles().isEmpty());
    }

    // The printed page is the page the preview shows: a body that declares another charset is not
    // read twice, and its inline pictures resolve beside it.
    void latin1HtmlPrintsItsTextAndInlinePicture()
    {
        const MessageID id = addToInbox(latin1HtmlWithPicture());
        QWidget owner;
        CMessagePrinter printer;
        printer.Create(&owner);
        const QString pdf = m_out.filePath(QStringLiteral("latin1.pdf"));
        DialogScript::Push(QLatin1String(VPrintDialog::kScriptName), QDialog::Accepted,
                           {{QStringLiteral("pdfFile"), pdf}});
        QVERIFY(printer.Print(inbox(), id));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pdf).size() > 0 && !printer.GetHTMLPrintMgr()->IsPrinting(),
                                 30000);
        const QString text = pdfText(pdf);
        // Text decoded twice would differ here: é is C3 A9 in UTF-8, and those bytes read as
        // Latin-1 give Ã©.
        QVERIFY2(text.contains(QStringLiteral(u"Caf\u00e9 cr\u00e8me br\u00fbl\u00e9e")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("Latin-1 picture")), qPrintable(text));
        QProcess images;
        images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        QVERIFY(images.waitForFinished(30000));
        // A header line, a rule, then one line per picture.
        const QList<QByteArray> lines = images.readAllStandardOutput().trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        // The picture is 40 by 40 pixels; the spaces in the pattern follow the width and height
        // columns of the tool's listing.
        QVERIFY2(lines.back().contains(" 40    40 "), lines.back().constData());
        // Keeps the PDF for viewing when the variable names a directory. QFile::copy does not
        // overwrite, so a printed.pdf already there stays as it is.
        if (!qEnvironmentVariableIsEmpty("MB_SHOT_DIR"))
            QFile::copy(pdf,
                        QDir(qEnvironmentVariable("MB_SHOT_DIR")).filePath(QStringLiteral("printed.pdf")));
    }

    void cancellingEndsThePrint()
    {
        const MessageID id = addToInbox(plainMessage("From: a@example.org\r\nSubject: S\r\n", "b\r\n"));
        CMessagePrinter printer;
        DialogScript::Push(QLatin1String(VPrintDialog::kScriptName), QDialog::Rejected);
        // As on the HTML road, a cancelled dialog still counts as a print that was started, so the
        // result is true.
        QVERIFY(printer.Print(inbox(), id));
        // After the cancel no other dialog may ask for a file name.
        QVERIFY(FileDialogScript::AskedQuestions().isEmpty());
        QCOMPARE(QDir(m_out.path()).entryList(QDir::Files).filter(QStringLiteral("cancel")).size(), 0);
    }
};

QTEST_MAIN(TestPreviewPrint)
#include "tst_preview_print.moc"
