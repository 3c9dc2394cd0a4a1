// The Open Attachment dialog's choices as a user makes them, and the Message Source dialog:
// the file's text, read-only, margins kept on resizing, Copy and Select All from its menu.

#include "PreviewTestUtil.h"
#include "maildoc/display/CBodyDisplay.h"
#include "maildoc/display/COpenAttachmentDlg.h"
#include "maildoc/display/CRichEditBodyDisplay.h"
#include "maildoc/display/CViewMessageSourceDlg.h"
#include "suite/DialogScript.h"
#include "suite/WindowMessages.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

// Drives two dialogs through the routes a user has: clicks and key strokes on shown windows,
// WM_COMMAND messages for the menu commands, and scripted answers that take the place of a shown
// dialog. The message source tests write a file into the temporary directory the class shares,
// open the dialog on its path and read the text back from its display. Component strings are
// loaded once before the first test, and the script of answers is global, so it is emptied after
// each test function or data row.
class TestPreviewDialogs : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // The cast gives null for a control that is not a QPushButton, so the ids passed in, 1 and 2,
    // must belong to push buttons.
    static QPushButton* button(COpenAttachmentDlg& dlg, std::uint32_t id)
    {
        return qobject_cast<QPushButton*>(dlg.GetDlgItem(id));
    }

private slots:
    // A failure here makes Qt Test skip the test functions, which compare texts from the string
    // table.
    void initTestCase() { QVERIFY(loadComponentStrings()); }
    // Runs after a failed test too, so an answer that was pushed but not used cannot reach the
    // next test.
    void cleanup() { DialogScript::Clear(); }

    void openAttachmentChoices_data()
    {
        QTest::addColumn<bool>("pickSave");
        // The id of the button to click, 1 for OK and 2 for Cancel; 0 means closing the window
        // instead.
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("choice");
        QTest::newRow("OK untouched opens") << false << 1 << int(QDialog::Accepted) << 1;
        QTest::newRow("OK with the second option saves") << true << 1 << int(QDialog::Accepted) << 2;
        // Both rejecting rows pick the save option first, so a choice of 0 shows that the
        // selection is dropped and not just left at its default.
        QTest::newRow("Cancel chooses nothing") << true << 2 << int(QDialog::Rejected) << 0;
        QTest::newRow("closing chooses nothing") << true << 0 << int(QDialog::Rejected) << 0;
    }
    void openAttachmentChoices()
    {
        QFETCH(bool, pickSave);
        QFETCH(int, button);
        QFETCH(int, result);
        QFETCH(int, choice);
        COpenAttachmentDlg dlg;
        // open() returns at once, whereas exec() would block here and leave no chance to click.
        dlg.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto* save = qobject_cast<QRadioButton*>(dlg.GetDlgItem(7041));
        QVERIFY(save);
        // The option checked at the start is what the untouched OK row relies on to get choice 1.
        QVERIFY(qobject_cast<QRadioButton*>(dlg.GetDlgItem(7040))->isChecked());
        QCOMPARE(save->toolTip(), CStringTable::Load(7041));
        // The click lands 5 pixels from the left edge at mid-height, on the indicator; the centre
        // of a radio button wider than its label may not react to the mouse.
        if (pickSave)
            QTest::mouseClick(save, Qt::LeftButton, {}, QPoint(5, save->height() / 2));
        // The fetched local named button hides the static helper, hence the class name in front of
        // the call.
        if (button)
            TestPreviewDialogs::button(dlg, static_cast<std::uint32_t>(button))->click();
        else
            dlg.close();
        QTRY_VERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), result);
        QCOMPARE(dlg.GetChoice(), choice);
    }

    void messageSourceShowsTheFileReadOnly()
    {
        const QString path = m_dir.filePath(QStringLiteral("source.eml"));
        const QByteArray raw = "From: a@example.org\r\nSubject: S\r\n\r\nLine one\r\nLine two\r\n";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(raw);
        f.close();
        CViewMessageSourceDlg dlg(path);
        CRichEditBodyDisplay* text = dlg.GetDisplay();
        // The display keeps a numeric control id, by which dialog code can look it up.
        QCOMPARE(CVDialog::GetControlId(text), std::uint32_t(7052));
        QVERIFY(text->toPlainText().contains(QLatin1String("Line two")));
        QVERIFY(text->isReadOnly());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        text->setFocus();
        // The keys are sent to the text widget itself, so their absence afterwards shows that it
        // refuses input and does not merely report the read-only flag.
        QTest::keyClicks(text, QStringLiteral("typed"));
        QVERIFY(!text->toPlainText().contains(QLatin1String("typed")));

        // The context menu's commands reach the dialog.
        SendWindowMessage(&dlg, WM_COMMAND, ID_BODY_SELECT_ALL, 0);
        // Lengths are compared and not the strings: selectedText() separates paragraphs with
        // U+2029 where toPlainText() has a newline, one character each.
        QCOMPARE(text->textCursor().selectedText().size(), text->toPlainText().size());
        // Emptied first, so that text left by an earlier copy cannot pass the check below.
        QApplication::clipboard()->clear();
        // Copies the selection made by the Select All command above, so the two commands must stay
        // in this order.
        SendWindowMessage(&dlg, WM_COMMAND, ID_BODY_COPY, 0);
        QVERIFY(QApplication::clipboard()->text().contains(QLatin1String("Line one")));
    }

    // 8-bit bytes show as characters, never as U+FFFD.
    void messageSourceShowsEightBitBytes_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("shown");
        const QByteArray head = "From: a@example.org\r\nSubject: S\r\nContent-Type: text/plain";
        // The body is valid UTF-8 (C3 BC is ü, C3 9F is ß), which wins over the declared Latin-1.
        // The literal is split before the e because a hex escape takes in every hex digit that
        // follows, and \x9fe would be one escape.
        QTest::newRow("valid UTF-8 as UTF-8") << head + "; charset=iso-8859-1\r\n\r\nGr\xc3\xbc\xc3\x9f"
                                                        "e\r\n"
                                              << QStringLiteral(u"Gr\u00fc\u00dfe");
        // B3 is ł in ISO-8859-2 but ³ in Latin-1, so this row passes only if the declared name is
        // used, and its quotes must not get in the way.
        QTest::newRow("the declared charset") << head + "; charset=\"iso-8859-2\"\r\n\r\n\xb3\xf3"
                                                        "d\xbc\r\n"
                                              << QStringLiteral(u"\u0142\u00f3d\u017a");
        // E9 followed by a space and a lone FF are both invalid in UTF-8; Latin-1 maps each byte
        // to the code point of the same value.
        QTest::newRow("no charset: Latin-1") << head + "\r\n\r\nCaf\xe9 \xff\r\n"
                                             << QStringLiteral(u"Caf\u00e9 \u00ff");
        // E9 before a carriage return breaks the UTF-8 that the header promises, so the
        // declaration is dropped instead of giving U+FFFD.
        QTest::newRow("UTF-8 said of 8-bit text: Latin-1") << head + "; charset=utf-8\r\n\r\nCaf\xe9\r\n"
                                                           << QStringLiteral(u"Caf\u00e9");
    }
    void messageSourceShowsEightBitBytes()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, shown);
        const QString path = m_dir.filePath(QStringLiteral("eight.eml"));
        QFile f(path);
        // The rows share one file name, so each write has to replace the bytes of the row before.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(raw);
        f.close();
        CViewMessageSourceDlg dlg(path);
        const QString text = dlg.GetDisplay()->toPlainText();
        QVERIFY2(text.contains(shown), qPrintable(text));
        QVERIFY(!text.contains(QChar::ReplacementCharacter));
        QVERIFY(text.startsWith(QLatin1String("From: a@example.org")));
    }

    void messageSourceKeepsItsMarginsWhenResized()
    {
        // The file is not created: a path that cannot be read gives an empty display, and the
        // layout can still be checked.
        CViewMessageSourceDlg dlg(m_dir.filePath(QStringLiteral("missing.eml")));
        QVERIFY(dlg.GetDisplay()->toPlainText().isEmpty());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QRect before = dlg.GetDisplay()->geometry();
        const QMargins m = dlg.GetMargins();
        QCOMPARE(before, dlg.rect().marginsRemoved(m));
        dlg.resize(dlg.width() + 120, dlg.height() + 80);
        // The display takes up the whole growth, 120 across and 80 down, while its top left corner
        // stays put; the check polls because the resize may be handled later.
        QTRY_COMPARE(dlg.GetDisplay()->geometry().size(), before.size() + QSize(120, 80));
        QCOMPARE(dlg.GetDisplay()->geometry().topLeft(), before.topLeft());
    }

    void scriptedDialogsDoNotShow()
    {
        // The scripted value "save" stands for picking the second option, so GetChoice gives 2
        // just as after a real click.
        DialogScript::Push(QLatin1String(COpenAttachmentDlg::kScriptName), QDialog::Accepted,
                           {{QStringLiteral("save"), true}});
        COpenAttachmentDlg dlg;
        QCOMPARE(dlg.Run(), int(QDialog::Accepted));
        QCOMPARE(dlg.GetChoice(), 2);
        DialogScript::Push(QLatin1String(CViewMessageSourceDlg::kScriptName), QDialog::Rejected);
        CViewMessageSourceDlg source(QString{});
        QCOMPARE(source.Run(), int(QDialog::Rejected));
        // Questions are counted under each dialog's script name, so the attachment dialog run
        // above does not add to this count.
        QCOMPARE(DialogScript::TimesAsked(QLatin1String(CViewMessageSourceDlg::kScriptName)), 1);
    }
};

QTEST_MAIN(TestPreviewDialogs)
#include "tst_preview_dialogs.moc"
