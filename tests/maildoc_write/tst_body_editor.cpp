// The body editor: plain text in the profile's writing font, whatever is pasted or dropped, plain
// text on the clipboard, its context menu, and Shift+Tab handed to the parent.

#include "WriteTestUtil.h"
#include "config/CMail.h"
#include "maildoc/write/WriteMessages.h"
#include "suite/WindowMessages.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>

using namespace WriteTest;

namespace {
// Stands in for the view: records the messages the editor sends its parent.
class Recorder : public QWidget, public IMessageReceiver
{
public:
    // Notes the message number and lParam in order of arrival and drops wParam. The 0 returned is
    // the message's result.
    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t, std::intptr_t lParam) override
    {
        messages.append({msg, lParam});
        return 0;
    }
    QList<QPair<std::uint32_t, std::intptr_t>> messages;

protected:
    // A window message is offered to the receiver first. Everything that is not one falls through
    // to QWidget, or the widget would stop handling its ordinary events.
    bool event(QEvent* e) override { return DispatchWindowMessage(this, e) || QWidget::event(e); }
};

// The editor's drop as the toolkit calls it.
class DropTarget : public CMailBodyRichEditCtrl
{
public:
    using CMailBodyRichEditCtrl::insertFromMimeData;
};

// Flattens a menu to one string per entry so that a whole menu compares in one line: a separator
// becomes "-", and a disabled Cut becomes "Cut (off)".
QStringList menuTexts(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-")
                                 : QStringLiteral("%1%2").arg(a->text(), a->isEnabled() ? "" : " (off)"));
    return out;
}
} // namespace

class TestBodyEditor : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;

    // The size is in tenths of a point, so 120 means 12.0 points. In the style flags 3 gives bold
    // and italic, 12 gives underline and strike-out. Call it before making an editor, as the tests
    // here do.
    static void setFont(const std::string& face, int size, int style)
    {
        GetMailProfile()->SetWritePlaintextFontName(face);
        GetMailProfile()->SetWritePlaintextFontSize(size);
        GetMailProfile()->SetWritePlaintextFontStyleFlags(style);
    }

private slots:
    void initTestCase()
    {
        m_host = std::make_unique<TestHost>();
        QVERIFY(startComponent(QStringLiteral("bodywriter")));
    }
    // The profile is shared by all the tests, so a font set by one data row would otherwise leak
    // into the next.
    void cleanup() { setFont("DejaVu Sans Mono", 100, 0); }
    void cleanupTestCase()
    {
        // The test object outlives this function. Without the reset the host would still be alive
        // while the component shuts down.
        m_host.reset();
        MailDocComponent::ShutdownDocComponent();
    }

    void theWritingFontComesFromTheProfile_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("style");
        QTest::addColumn<qreal>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<bool>("strikeOut");
        QTest::newRow("bold italic 12 points")
            << "DejaVu Sans Mono" << 120 << 3 << 12.0 << true << true << false << false;
        QTest::newRow("underline and strike-through")
            << "DejaVu Sans Mono" << 90 << 12 << 9.0 << false << false << true << true;
        // A face that cannot be made: ten points, the configured face still named first.
        QTest::newRow("missing face")
            << "No Such Face Anywhere" << 160 << 0 << 10.0 << false << false << false << false;
        // The face exists here, but a size of 0 is no usable size, so the editor falls back to the
        // same ten points as for a missing face.
        QTest::newRow("no size") << "DejaVu Sans Mono" << 0 << 0 << 10.0 << false << false << false << false;
    }
    void theWritingFontComesFromTheProfile()
    {
        QFETCH(QString, face);
        QFETCH(int, size);
        QFETCH(int, style);
        QFETCH(qreal, points);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, underline);
        QFETCH(bool, strikeOut);
        setFont(face.toStdString(), size, style);
        CMailBodyRichEditCtrl body;
        const QTextCharFormat& f = body.WriteFormat();
        QCOMPARE(f.fontFamilies().toStringList().value(0), face);
        // Courier New stays in the family list behind the configured face, so text still has a
        // fallback when that face cannot be found.
        QVERIFY(f.fontFamilies().toStringList().contains("Courier New"));
        QCOMPARE(f.fontPointSize(), points);
        QCOMPARE(f.fontWeight() >= QFont::Bold, bold);
        QCOMPARE(f.fontItalic(), italic);
        QCOMPARE(f.fontUnderline(), underline);
        QCOMPARE(f.fontStrikeOut(), strikeOut);
        // Typed text takes it.
        body.SetText("typed");
        QTextCursor c(body.document());
        // A cursor reports the format of the character before it, so position 2 reads the "y" that
        // SetText inserted, not the start of the block.
        c.setPosition(2);
        QCOMPARE(c.charFormat().fontPointSize(), points);
        QCOMPARE(c.charFormat().fontItalic(), italic);
    }

    void pastedFormattedTextArrivesPlainInTheWritingFont()
    {
        setFont("DejaVu Sans Mono", 120, 0);
        DropTarget body;
        body.SetText("Dear ,");
        QTextCursor c = body.textCursor();
        // Position 5 lies between the space and the comma. Three pasted characters must therefore
        // leave the caret at 8, still before the comma.
        c.setPosition(5);
        body.setTextCursor(c);
        auto* data = new QMimeData;
        data->setHtml("<b style='font-size:30pt;color:red'>Ann</b>");
        data->setText("Ann");
        // The clipboard takes ownership of the data, so it is not deleted here. The drop further
        // down keeps its own data in a unique_ptr.
        QApplication::clipboard()->setMimeData(data);
        body.Paste();
        QCOMPARE(body.GetText(), QStringLiteral("Dear Ann,"));
        QCOMPARE(body.textCursor().position(), 8);
        QTextCursor probe(body.document());
        // Position 7 follows the first "n" of "Ann", so the probe reads a pasted character and not
        // the text around it.
        probe.setPosition(7);
        QCOMPARE(probe.charFormat().fontPointSize(), 12.0);
        QVERIFY(probe.charFormat().fontWeight() < QFont::Bold);
        QVERIFY(!body.document()->toHtml().contains("color:#ff0000"));
        // A drop of formatted text does the same.
        auto drop = std::make_unique<QMimeData>();
        drop->setHtml("<i>more</i>");
        drop->setText("more");
        // With everything selected the drop replaces the old text, which is why "more" is all that
        // remains.
        body.selectAll();
        body.insertFromMimeData(drop.get());
        QCOMPARE(body.GetText(), QStringLiteral("more"));
    }

    void theClipboardGetsPlainTextOnly()
    {
        CMailBodyRichEditCtrl body;
        body.SetText("first line\nsecond line");
        // A marker: Copy without a selection must leave the clipboard alone instead of emptying
        // it.
        QApplication::clipboard()->setText("untouched");
        body.Copy();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("untouched"));
        QVERIFY(!body.CanCopy() && !body.CanCut() && body.CanPaste() && body.CanSelectAll());
        QTextCursor c = body.textCursor();
        // Positions 6 to 17 run from the "l" of the first "line" to the end of "second", across
        // the line break. Cutting them joins "first " and " line", hence the two spaces and the
        // caret at 6.
        c.setPosition(6);
        c.setPosition(17, QTextCursor::KeepAnchor);
        body.setTextCursor(c);
        body.Copy();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("line\nsecond"));
        QVERIFY(!QApplication::clipboard()->mimeData()->hasHtml());
        body.Cut();
        QCOMPARE(body.GetText(), QStringLiteral("first  line"));
        QCOMPARE(body.textCursor().position(), 6);
        body.SelectAll();
        QCOMPARE(body.textCursor().selectedText(), QStringLiteral("first  line"));
    }

    void theContextMenuFollowsTheSelection()
    {
        CMailBodyRichEditCtrl body;
        body.resize(400, 200);
        body.show();
        QVERIFY(QTest::qWaitForWindowExposed(&body));
        body.SetText("alpha beta gamma");
        std::unique_ptr<QMenu> menu = body.CreateContextMenu(QPoint(2, 5));
        QCOMPARE(menuTexts(menu.get()), (QStringList{"Cut (off)", "Copy (off)", "Paste", "-", "Select All"}));
        QCOMPARE(body.textCursor().position(), 0);
        // A click inside the selection keeps it; Copy from the menu copies it.
        QTextCursor c = body.textCursor();
        c.setPosition(0);
        c.setPosition(5, QTextCursor::KeepAnchor);
        body.setTextCursor(c);
        // Three pixels right of the caret at position 0 is inside the "a" of "alpha", and so
        // inside the selection.
        menu = body.CreateContextMenu(body.cursorRect(QTextCursor(body.document())).center() + QPoint(3, 0));
        QCOMPARE(body.textCursor().selectedText(), QStringLiteral("alpha"));
        QCOMPARE(menuTexts(menu.get()), (QStringList{"Cut", "Copy", "Paste", "-", "Select All"}));
        menu->actions()[1]->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("alpha"));
    }

    void shiftTabGoesToTheParentAndTabIsTyped()
    {
        Recorder view;
        auto* body = new CMailBodyRichEditCtrl(&view);
        QCOMPARE(body->property("controlId").toInt(), 7038);
        QTest::keyClick(body, Qt::Key_Backtab, Qt::ShiftModifier);
        // The wait runs the event loop, so the message may arrive posted as well as sent.
        QTRY_COMPARE(view.messages.size(), 1);
        QCOMPARE(view.messages[0].first, WM_MBX_WRITE_BODY_BACKTAB);
        // lParam carries the editor's own address, which tells the parent which control the key
        // came from.
        QCOMPARE(view.messages[0].second, reinterpret_cast<std::intptr_t>(body));
        QTest::keyClick(body, Qt::Key_Tab);
        QCOMPARE(body->GetText(), QStringLiteral("\t"));
    }

    void theTextLimitHoldsForWhatTheUserAdds()
    {
        // A body the program put there (a long forward) is never cut; typing and pasting stop at
        // the limit.
        CMailBodyRichEditCtrl body;
        // The four characters of "tail" are taken off the filler, so the length is exactly ten
        // over the limit, and a cut at the end would show.
        const qsizetype whole = CMailBodyRichEditCtrl::kTextLimit + 10;
        body.SetText(QString(whole - 4, QLatin1Char('x')) + QStringLiteral("tail"));
        QCOMPARE(body.GetText().size(), whole);
        QVERIFY(body.GetText().endsWith(QLatin1String("tail")));
        QApplication::clipboard()->setText("more");
        // The caret goes to the end with no selection, so neither the paste nor the key frees room
        // by replacing text.
        body.moveCursor(QTextCursor::End);
        body.Paste();
        QTest::keyClick(&body, Qt::Key_Y);
        QCOMPARE(body.GetText().size(), whole);
    }

    void theTextComesBackAsItWasPut()
    {
        CMailBodyRichEditCtrl body;
        // Holds what a round trip easily loses: no-break spaces, which QTextEdit's own plain text
        // turns into ordinary ones, an empty line, a tab and a character outside Latin-1.
        const QString text = QStringLiteral("12\u00A0000 \u20AC\n\nno\u00A0break\tend");
        body.SetText(text);
        QCOMPARE(body.GetText(), text);
    }
};

QTEST_MAIN(TestBodyEditor)
#include "tst_body_editor.moc"
