// The preview pane's header bar: which labels and values it paints where, the Attachments button's
// place, clearing, and engine notifications that arrive with no menu waiting.

#include "PreviewTestUtil.h"
#include "maildoc/display/CPreviewPaneHeaderBar.h"
#include "maileng/CAttachmentInfo.h"
#include "maileng/Notifications.h"

#include <QPushButton>

// Checks the header bar through its computed layout and not its pixels: a record is built, handed
// to SetMessage, and the pieces from LayoutTexts are compared by text, boldness and rectangle. The
// Attachments button is judged by its visibility and geometry on a shown bar, and engine
// notifications are passed straight to OnEngineMessage. Each test makes its own bar, so no state
// carries over between them. The declaration below lets a list of addresses travel through a test
// data column, which stores its values as QVariant.
Q_DECLARE_METATYPE(std::vector<TAddress>)

namespace {
// Cc is set on every record so that the label checks can show it is not painted. The folder and
// message ids are fixed at 4 and 17, which the tests read back from the bar.
CMessageInfo record(bool sender, const std::vector<TAddress>& to, const char* subject,
                    bool attachments = false)
{
    CMessageInfo info;
    if (sender)
        info.SetSender({"Ann Sender", "ann@example.org"});
    info.SetTo(to);
    info.SetCc({{"Carol", "carol@example.org"}});
    info.SetSubject(subject);
    info.SetHasAttachments(attachments);
    info.SetFolderID(4);
    info.SetMessageID(17);
    return info;
}

// Turns the pieces into one string, bold ones between asterisks, so a single comparison covers
// text, order and emphasis: a bold From: and a normal Ann Sender become *From:*|Ann Sender.
QString pieceTexts(const std::vector<CPreviewPaneHeaderBar::TTextPiece>& pieces)
{
    QStringList out;
    for (const auto& p : pieces)
        out << (p.bold ? QStringLiteral("*%1*").arg(p.text) : p.text);
    return out.join(QLatin1Char('|'));
}
} // namespace

class TestPreviewHeaderBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(loadComponentStrings()); }

    void labels_data()
    {
        QTest::addColumn<bool>("sender");
        QTest::addColumn<std::vector<TAddress>>("to");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("expected");
        // The second address has no name, so its mail address has to stand in for it after the
        // separator.
        const std::vector<TAddress> two{{"Bob", "bob@example.org"}, {"", "cy@example.org"}};
        QTest::newRow("all three; Cc not shown; an empty name shows the address")
            << true << two << "Lunch"
            << "*From:*|Ann Sender|*To:*|Bob; cy@example.org|*Subject:*|Lunch";
        // A missing value takes its label along, and the next label moves to the start of the
        // line.
        QTest::newRow("no sender: no From label") << false << two << "Lunch"
                                                  << "*To:*|Bob; cy@example.org|*Subject:*|Lunch";
        QTest::newRow("no To and no subject: the From line only") << true << std::vector<TAddress>{} << ""
                                                                  << "*From:*|Ann Sender";
        QTest::newRow("nothing at all") << false << std::vector<TAddress>{} << ""
                                        << "";
    }
    void labels()
    {
        QFETCH(bool, sender);
        QFETCH(std::vector<TAddress>, to);
        QFETCH(QString, subject);
        QFETCH(QString, expected);
        CPreviewPaneHeaderBar bar;
        // Wide enough for the whole values of these rows; cutting has a test of its own.
        bar.resize(900, 40);
        const CMessageInfo info = record(sender, to, subject.toUtf8().constData());
        bar.SetMessage(&info);
        const auto pieces = bar.LayoutTexts();
        QCOMPARE(pieceTexts(pieces), expected);

        const QRect area = bar.TextArea();
        // The second line starts one bold line height plus 2 below the first: with a height of 15
        // and an area top of 0 that is 17.
        const int secondLineTop = area.top() + 2 + QFontMetrics(bar.GetBoldFont()).height();
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const auto& p = pieces[i];
            // The subject value is recognised by its text alone, so a new row must not use a
            // subject that equals the text of a name piece, or that piece would be expected on the
            // second line.
            const bool subjectLine = p.text == QLatin1String("Subject:") || p.text == subject;
            QCOMPARE(p.rect.top(), subjectLine ? secondLineTop : area.top());
            // A line starts at the area's left; a value follows its label by 3, To follows From by 20.
            const bool startsLine = i == 0 || (p.text == QLatin1String("Subject:"));
            // QRect::right() is the last pixel inside the rectangle, so 1 is added to get the
            // edge. For a piece at 10 that is 30 wide, right() is 39, a value after it starts at
            // 43 and a To: label at 60.
            if (startsLine)
                QCOMPARE(p.rect.left(), area.left());
            else if (p.text == QLatin1String("To:"))
                QCOMPARE(p.rect.left(), pieces[i - 1].rect.right() + 1 + 20);
            else
                QCOMPARE(p.rect.left(), pieces[i - 1].rect.right() + 1 + 3);
        }
        // The bar remembers which message it shows, not just the texts.
        QCOMPARE(bar.GetFolderID(), FolderID(4));
        QCOMPARE(bar.GetMessageID(), MessageID(17));
    }

    void longValuesAreCutAtTheAreaAndElidedAtAWord()
    {
        CPreviewPaneHeaderBar bar;
        // Narrow enough that the subject cannot fit.
        bar.resize(300, 40);
        const CMessageInfo info = record(true, {{"Bob", "b@example.org"}},
                                         "a rather long subject line that cannot possibly fit into the bar");
        bar.SetMessage(&info);
        const auto pieces = bar.LayoutTexts();
        QCOMPARE_GT(pieces.size(), std::size_t(0));
        // One past the last pixel, to match the right edges computed for the pieces below.
        const int areaRight = bar.TextArea().right() + 1;
        for (const auto& p : pieces)
            QVERIFY(p.rect.right() + 1 <= areaRight);
        // The piece keeps its full text and only its rectangle is cut, so the shortening is worked
        // out here from the width of that rectangle.
        const QString shown = CPreviewPaneHeaderBar::ElideAtWord(
            QFontMetrics(bar.GetNormalFont()), pieces.back().text, pieces.back().rect.width());
        // U+2026 is the ellipsis. The next check drops it and adds a space: "a rather…" gives "a
        // rather ", which the full subject starts with, while a cut inside a word would give "a
        // rath " and fail.
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        // Cut after a whole word.
        QVERIFY2(pieces.back().text.startsWith(shown.chopped(1) + QLatin1Char(' ')), qPrintable(shown));
    }

    void attachmentsButtonFollowsTheRecord()
    {
        CPreviewPaneHeaderBar bar;
        bar.resize(600, 40);
        // A child of a hidden window counts as not visible, so without this the button checks
        // would say nothing about the record.
        bar.show();
        const CMessageInfo with = record(true, {}, "x", true);
        bar.SetMessage(&with);
        QVERIFY(bar.GetAttachmentsButton()->isVisible());
        const CMessageInfo without = record(true, {}, "x", false);
        bar.SetMessage(&without);
        QVERIFY(!bar.GetAttachmentsButton()->isVisible());
        // Puts the attachments back, so that Clear has a visible button to hide.
        bar.SetMessage(&with);
        bar.Clear();
        QVERIFY(!bar.GetAttachmentsButton()->isVisible());
        QVERIFY(bar.GetFromText().isEmpty() && bar.GetToText().isEmpty() && bar.GetSubjectText().isEmpty());
        // After Clear the bar must not go on naming the old message, or a later action could be
        // taken on it.
        QCOMPARE(bar.GetMessageID(), INVALID_MESSAGE_ID);
        QVERIFY(bar.LayoutTexts().empty());
    }

    void buttonPlace_data()
    {
        QTest::addColumn<int>("height");
        QTest::newRow("roomy bar: centred") << 60;
        // The natural height is the font height plus 10, so at 12 any font of 2 pixels or more
        // makes the button too high for the bar.
        QTest::newRow("bar lower than the button: shrunk to fit") << 12;
    }
    void buttonPlace()
    {
        QFETCH(int, height);
        CPreviewPaneHeaderBar bar;
        bar.resize(500, height);
        bar.show();
        // No message has been set: the button gets its place from the size of the bar, not from a
        // record.
        const QRect b = bar.GetAttachmentsButton()->geometry();
        const QFontMetrics fm(bar.GetNormalFont());
        const int natural = fm.height() + 10;
        QCOMPARE(b.width(), fm.horizontalAdvance(bar.GetAttachmentsButton()->text()) + 6);
        // The right edge keeps 10 pixels from that of the bar, whatever width the text gives the
        // button.
        QCOMPARE(b.right() + 1, 500 - 10);
        // With a font height of 15 the natural height is 25. A bar of 60 leaves it at 25 with its
        // top at (60 - 25) / 2 = 17; a bar of 12 cuts it to 10 with its top at 1, one pixel free
        // on each side.
        if (natural >= height) {
            QCOMPARE(b.height(), height - 2);
            QCOMPARE(b.top(), 1);
        } else {
            QCOMPARE(b.height(), natural);
            QCOMPARE(b.top(), (height - natural) / 2);
        }
    }

    // The attachment menu belongs to a click on the button. Notifications that come without one
    // must leave neither a menu nor a stored attachment behind.
    void enumerationWithoutAClickIsIgnored()
    {
        CPreviewPaneHeaderBar bar;
        // The bar owns what it is handed even when it ignores it (the sanitizer run sees a leak).
        bar.OnEngineMessage(
            WM_ME_ATTACHMENT_ENUMERATED, 0,
            reinterpret_cast<std::intptr_t>(new CAttachmentInfo(1, 2, 0, "a.txt", "text/plain", 10)));
        // The end of the enumeration is the point where a waiting menu could open, so it is sent
        // as well.
        bar.OnEngineMessage(WM_ME_ATTACHMENT_ENUM_DONE, 0, 0);
        QVERIFY(!bar.GetAttachmentMenu());
        QVERIFY(bar.GetAttachments().empty());
        // Runs the event loop for the full 200 ms when all is well, since a popup might be opened
        // from a later event and not at once.
        QVERIFY(!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 200));
    }
};

QTEST_MAIN(TestPreviewHeaderBar)
#include "tst_preview_headerbar.moc"
