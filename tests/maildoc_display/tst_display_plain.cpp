// The plain-text body display: files, fixed texts, Refresh, the reading font, focus, copying and
// the context menu.

#include "DisplayTestUtil.h"
#include "config/CMail.h"
#include "maildoc/display/CRichEditBodyDisplay.h"
#include "maildoc/display/ReadFont.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

// Drives a CRichEditBodyDisplay with real files and a recording command window, and checks what it
// then reports: text, current file, lock state, font, focus and menu states. Displays built by
// makeDisplay look up their mail settings through a callback into this object, so a test can
// change the profile while a display is alive. The reading font is also checked on its own,
// through MakeReadPlaintextFont and a table of settings. The settings, the pointer to them and the
// recorded commands are shared by the tests and reset by init.
class TestDisplayPlain : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    CMail m_mail;
    // Null stands for having no profile open. The display asks for this value through its
    // callback, so assigning it after makeDisplay still takes effect.
    const CMail* m_settings = nullptr;
    RecordingCommandWnd m_commands;

    // The callback captures this and the display is given the address of m_commands, so a display
    // must not outlive the test object. Each test holds its own in a local unique_ptr.
    std::unique_ptr<CRichEditBodyDisplay> makeDisplay()
    {
        auto d = std::make_unique<CRichEditBodyDisplay>(&m_commands);
        d->SetMailSettings([this] { return m_settings; });
        return d;
    }
    // An installed fixed-pitch family by its real name (not an alias such as "monospace").
    static QString monoFamily()
    {
        const QStringList families = QFontDatabase::families();
        if (families.contains(QStringLiteral("DejaVu Sans Mono")))
            return QStringLiteral("DejaVu Sans Mono");
        // Without DejaVu Sans Mono, the first family that reports a fixed pitch is taken. Both the
        // setting and the expected value come from here, so the tests do not depend on which one
        // it is.
        for (const QString& f : families)
            if (QFontDatabase::isFixedPitch(f))
                return f;
        // With no fixed-pitch family this gives the first family of all, or an empty string when
        // the list is empty, since value() does not fail on a bad index.
        return families.value(0);
    }

private slots:
    void initTestCase() { QVERIFY(loadComponentStrings()); }
    // Qt Test runs this before each test function and each data row, so settings and commands from
    // an earlier row cannot leak into the next.
    void init()
    {
        m_mail = CMail();
        m_settings = nullptr;
        m_commands.commands.clear();
    }

    void showFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The literal is split after \x9F because the following "e" is a hex digit and would be
        // read as part of the escape. The expected text also shows CR LF turning into a single
        // line break.
        QTest::newRow("utf-8") << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                             "e\r\nzweite Zeile")
                               << QString::fromUtf8("Grüße\nzweite Zeile");
        // The length is given because the constructor would otherwise stop at the zero byte: 3
        // letters, the zero and 4 letters make 8. The zero shows as U+FFFD and the text after it
        // is kept.
        QTest::newRow("zero byte does not end the text")
            << QByteArray("vor\0nach", 8) << QStringLiteral("vor\uFFFDnach");
        QTest::newRow("empty file") << QByteArray() << QString();
    }
    void showFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        auto d = makeDisplay();
        const QString path = m_dir.filePath(QStringLiteral("body.txt"));
        QVERIFY(writeFile(path, bytes));
        d->ShowFile(path);
        QCOMPARE(d->toPlainText(), text);
        QCOMPARE(d->GetCurrentFile(), path);
        // A newly shown body starts at the top with nothing selected.
        QCOMPARE(d->textCursor().position(), 0);
        QVERIFY(!d->textCursor().hasSelection());
        QVERIFY(d->isReadOnly());
    }

    void missingFileShowsEmptyText()
    {
        auto d = makeDisplay();
        const QString path = m_dir.filePath(QStringLiteral("body.txt"));
        QVERIFY(writeFile(path, "old message"));
        // Shows real text first, so that text left over from the earlier message would be noticed
        // after the failed load.
        d->ShowFile(path);
        d->ShowFile(m_dir.filePath(QStringLiteral("no-such-body.txt")));
        QCOMPARE(d->toPlainText(), QString());
        // A failed load also clears the current file name. It neither keeps the old path nor takes
        // the missing one, and it does not count as locked.
        QVERIFY(d->GetCurrentFile().isEmpty());
        QVERIFY(!d->IsLocked());
    }

    // Refresh shows again what was shown last; a file is read again, in the current reading font.
    void refreshAfterEachShow()
    {
        auto d = makeDisplay();
        const QString notice = CStringTable::Load(7690);
        // An empty string here would make the text comparisons below pass for a display that shows
        // nothing.
        QVERIFY(!notice.isEmpty());

        d->ShowLockedNotice();
        QCOMPARE(d->toPlainText(), notice);
        d->Refresh();
        QCOMPARE(d->toPlainText(), notice);
        QVERIFY(d->IsLocked());

        // Leaving the locked state has to reach what Refresh remembers too, or the notice would
        // come back with the next call.
        d->ShowEmpty();
        d->Refresh();
        QCOMPARE(d->toPlainText(), QString());
        QVERIFY(!d->IsLocked());

        const QString path = m_dir.filePath(QStringLiteral("refresh.txt"));
        QVERIFY(writeFile(path, "first"));
        d->ShowFile(path);
        QCOMPARE(d->font().family(), QStringLiteral("Courier New")); // no profile open
        // Same path, new content: Refresh can show "second" only by reading the file again.
        QVERIFY(writeFile(path, "second"));
        m_mail.SetReadPlaintextFontName(monoFamily().toStdString());
        // Sizes are in tenths of a point, so 140 is expected as 14.0 below.
        m_mail.SetReadPlaintextFontSize(140);
        m_settings = &m_mail;
        d->Refresh();
        QCOMPARE(d->toPlainText(), QStringLiteral("second"));
        QCOMPARE(d->font().family(), monoFamily());
        QCOMPARE(d->font().pointSizeF(), 14.0);
    }

    void readFont_data()
    {
        QTest::addColumn<bool>("haveSettings");
        QTest::addColumn<QString>("name"); // "<mono>" for an installed fixed family
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("points");
        QTest::newRow("no profile") << false << QString() << 0 << 0 << "Courier New" << 10.0;
        // The flags are bits: 3 is 1 (bold) plus 2 (italic). In the next row 12 is 4 (underline)
        // plus 8 (strike-out), and size 95 gives 9.5 points.
        QTest::newRow("configured, bold italic") << true << "<mono>" << 120 << 3 << "<mono>" << 12.0;
        QTest::newRow("underline strike-out") << true << "<mono>" << 95 << 12 << "<mono>" << 9.5;
        // An unusable family drops the configured size as well, so 140 gives 10 points and not 14.
        // The style still applies: flag 1 must come out bold on the fallback font.
        QTest::newRow("unknown family") << true << "No Such Family 9z" << 140 << 1 << "Courier New" << 10.0;
        QTest::newRow("no name") << true << QString() << 140 << 0 << "Courier New" << 10.0;
        // A size out of range drops the family too, even though that family is installed.
        QTest::newRow("size zero") << true << "<mono>" << 0 << 0 << "Courier New" << 10.0;
        QTest::newRow("size absurd") << true << "<mono>" << 99999 << 0 << "Courier New" << 10.0;
    }
    void readFont()
    {
        QFETCH(bool, haveSettings);
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(int, flags);
        QFETCH(QString, family);
        QFETCH(double, points);
        if (name == QLatin1String("<mono>"))
            name = monoFamily();
        // The placeholder is resolved to the same family on both sides, so the row holds whatever
        // fonts the machine has.
        if (family == QLatin1String("<mono>"))
            family = monoFamily();
        CMail mail;
        mail.SetReadPlaintextFontName(name.toStdString());
        mail.SetReadPlaintextFontSize(size);
        mail.SetReadPlaintextFontStyleFlags(flags);
        const QFont f = MakeReadPlaintextFont(haveSettings ? &mail : nullptr);
        QCOMPARE(f.family(), family);
        QCOMPARE(f.pointSizeF(), points);
        QCOMPARE(f.bold(), bool(flags & 1));
        QCOMPARE(f.italic(), bool(flags & 2));
        QCOMPARE(f.underline(), bool(flags & 4));
        QCOMPARE(f.strikeOut(), bool(flags & 8));
    }

    void focus()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* other = new QLineEdit(&window);
        // The window is the parent and lives on the stack, so it deletes the display and the line
        // edit at the end of the test.
        auto* d = new CRichEditBodyDisplay(&m_commands, &window);
        layout->addWidget(other);
        layout->addWidget(d);
        window.show();
        window.activateWindow();
        // Keyboard focus is given only inside an active window, so the focus checks have to wait
        // for this.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        QVERIFY(!d->HasFocus());
        d->FocusDisplay();
        QTRY_VERIFY(d->HasFocus());
        QCOMPARE(d->GetDisplayWnd(), static_cast<QWidget*>(d));
    }

    // The menu's states follow the selection, its choice reaches the command window, and the
    // right click that opens it leaves the selection alone.
    void contextMenu()
    {
        auto d = makeDisplay();
        d->resize(400, 200);
        const QString path = m_dir.filePath(QStringLiteral("menu.txt"));
        QVERIFY(writeFile(path, "one two three four five six seven eight nine ten"));
        d->ShowFile(path);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));

        QCOMPARE(describeMenu(*d->CreateContextMenu()), QStringLiteral("6601:off 6602:on"));
        QVERIFY(!d->CanCut() && !d->CanPaste() && d->CanSelectAll());

        QTextCursor c = d->textCursor();
        // Positions 4 to 7 cover "two" in "one two three", which is the text the clipboard is
        // compared with at the end.
        c.setPosition(4);
        c.setPosition(7, QTextCursor::KeepAnchor);
        d->setTextCursor(c);
        QCOMPARE(describeMenu(*d->CreateContextMenu()), QStringLiteral("6601:on 6602:on"));

        QString seen;
        // Set up before the click, because the menu may already open while mouseClick is running.
        answerNextMenu(ID_BODY_COPY, &seen);
        // Past the end of the line, where a click would put the caret.
        const QPoint farAway(350, 8);
        QTest::mouseClick(d->viewport(), Qt::RightButton, {}, farAway);
        // The event is sent by hand only if no command has arrived. A second menu would otherwise
        // be asked for, and the check for exactly one command would fail.
        if (m_commands.commands.empty()) { // the platform opens menus on release, or not at all
            QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, farAway,
                                        d->viewport()->mapToGlobal(farAway));
            QApplication::sendEvent(d->viewport(), &menuEvent);
        }
        QCOMPARE(seen, QStringLiteral("6601:on 6602:on"));
        QCOMPARE(m_commands.commands, std::vector<std::uint32_t>{ID_BODY_COPY});
        QCOMPARE(d->textCursor().selectionStart(), 4);
        QCOMPARE(d->textCursor().selectionEnd(), 7);

        // What the owner does on 6601 and 6602.
        d->Copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("two"));
        d->SelectAll();
        // selectedText() puts U+2029 where toPlainText() has a line break, so this comparison
        // relies on the file having a single line.
        QCOMPARE(d->textCursor().selectedText(), d->toPlainText());
    }
};

QTEST_MAIN(TestDisplayPlain)
#include "tst_display_plain.moc"
