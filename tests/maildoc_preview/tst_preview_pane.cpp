// The preview pane: its layout, switching between the two displays (a switch shows the new one
// empty, staying does not), forwarding to the current display and its commands, and pictures of an
// HTML and a plain message previewed as the mailbox frame does it.

#include "PreviewTestUtil.h"
#include "Screenshots.h"
#include "TestHost.h"
#include "maildoc/display/CHTMLBodyDisplay.h"
#include "maildoc/display/CPreviewPane.h"
#include "maildoc/display/CPreviewPaneHeaderBar.h"
#include "maildoc/display/CRichEditBodyDisplay.h"
#include "suite/WindowMessages.h"

#include <QClipboard>
#include <QPushButton>
#include <QTemporaryDir>

namespace {
// Exercises the preview pane on a test host, with files from a temporary directory or messages put
// into the inbox. The pane owns two displays: the one in use lies under the header bar and the
// other is parked at (-10000, -10000), so the tests read positions to tell which is active. Web
// pages load asynchronously and are waited for, up to ten seconds, while plain text can be read
// back at once. Host and component are built anew for each test function, the host created before
// the component starts and released before it shuts down.
bool loaded(CHTMLBodyDisplay* d)
{
    return QTest::qWaitFor([d] { return !d->IsNavigationPending(); }, 10000);
}
} // namespace

class TestPreviewPane : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    QTemporaryDir m_dir;

    // Writing to a name already in use replaces the old contents, which the Refresh check depends
    // on.
    QString file(const QString& name, const QByteArray& bytes)
    {
        QString path = m_dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    }

private slots:
    void init()
    {
        m_host = std::make_unique<TestHost>();
        // A failed start fails the test here, and Qt Test then does not run its body.
        QVERIFY(startComponent(QStringLiteral("preview")));
    }
    void cleanup()
    {
        m_host.reset();
        MailDocComponent::ShutdownDocComponent();
    }

    void layoutPutsTheBodyUnderTheHeader()
    {
        auto pane = makePreviewPane();
        QVERIFY(pane);
        // The pane starts with neither display chosen; one of the Use calls has to come before a
        // file can be shown.
        QVERIFY(!pane->GetCurrentDisplay());
        // Nothing to forward to yet: nothing happens.
        pane->ShowFile(file(QStringLiteral("early.txt"), "x"));
        QVERIFY(!pane->CanCopy() && !pane->CanSelectAll() && !pane->HasFocus());

        // Two text lines plus 8 pixels: with a font height of 15 the header is 38 high.
        const int h = 2 * QFontMetrics(QApplication::font()).height() + 8;
        QCOMPARE(pane->GetHeaderHeight(), h);
        QCOMPARE(pane->GetHeaderBar()->geometry(), QRect(0, 0, 640, h));
        // Parked far outside the pane instead of hidden, so the position and not isVisible() tells
        // whether a display is in use.
        QCOMPARE(pane->GetHTMLDisplay()->pos(), QPoint(-10000, -10000));
        QCOMPARE(pane->GetPlainDisplay()->pos(), QPoint(-10000, -10000));

        pane->UseHTMLDisplay();
        // The cast to the common base class gives both sides of the comparison the same pointer
        // type.
        QCOMPARE(pane->GetCurrentDisplay(), static_cast<CBodyDisplay*>(pane->GetHTMLDisplay()));
        // The body gets what the header leaves of the 640 by 420 pane: 382 high under a header of
        // 38.
        QCOMPARE(pane->GetHTMLDisplay()->geometry(), QRect(0, h, 640, 420 - h));
        pane->resize(500, 300);
        QTRY_COMPARE(pane->GetHTMLDisplay()->geometry(), QRect(0, h, 500, 300 - h));
        QCOMPARE(pane->GetHeaderBar()->width(), 500);
        // Resizing lays out the current display only; the parked one must not be pulled into view.
        QCOMPARE(pane->GetPlainDisplay()->pos(), QPoint(-10000, -10000));
    }

    void switchingClearsStayingDoesNot()
    {
        auto pane = makePreviewPane();
        QVERIFY(pane);
        CHTMLBodyDisplay* html = pane->GetHTMLDisplay();
        CRichEditBodyDisplay* plain = pane->GetPlainDisplay();
        const QString page1 = file(QStringLiteral("one.html"), "<html><body>one</body></html>");
        const QString page2 = file(QStringLiteral("two.html"), "<html><body>two</body></html>");
        const QString text = file(QStringLiteral("three.txt"), "plain three");

        pane->UseHTMLDisplay();
        pane->ShowFile(page1);
        // The first page has to finish loading, so that its navigation cannot mix with the checks
        // that follow.
        QVERIFY(loaded(html));
        // Two HTML messages in a row: no switch, no clearing in between.
        pane->UseHTMLDisplay();
        // Choosing the display already in use leaves its file alone; clearing here would make an
        // empty page flash between two HTML messages.
        QCOMPARE(html->GetCurrentFile(), page1);
        pane->ShowFile(page2);
        // The new file counts as current as soon as ShowFile returns, before the page has loaded.
        QCOMPARE(html->GetCurrentFile(), page2);
        QVERIFY(loaded(html));

        pane->UsePlainDisplay();
        QCOMPARE(pane->GetCurrentDisplay(), static_cast<CBodyDisplay*>(plain));
        QCOMPARE(html->pos(), QPoint(-10000, -10000));
        QCOMPARE(plain->pos(), QPoint(0, pane->GetHeaderHeight()));
        pane->ShowFile(text);
        QCOMPARE(plain->toPlainText(), QStringLiteral("plain three"));

        // Back to HTML: the last HTML message is gone before the next file comes.
        pane->UseHTMLDisplay();
        // The web display is cleared by loading a page file of its own, so its current file is
        // that page and not an empty name.
        QCOMPARE(html->GetCurrentFile(), html->GetEmptyPageFile());
        QCOMPARE(plain->pos(), QPoint(-10000, -10000));
        pane->UsePlainDisplay();
        // The same rule in the other direction: "plain three" was dropped on the switch and does
        // not come back.
        QVERIFY(plain->toPlainText().isEmpty());
    }

    void commandsGoToTheCurrentDisplay()
    {
        auto pane = makePreviewPane();
        QVERIFY(pane);
        pane->UsePlainDisplay();
        pane->ShowFile(file(QStringLiteral("c.txt"), "copy me please"));
        // Nothing is selected yet, so there is nothing to copy, though the text could be selected.
        QVERIFY(!pane->CanCopy());
        QVERIFY(pane->CanSelectAll() && !pane->CanCut() && !pane->CanPaste());
        // Command 6602 goes to the pane, which hands it to its display; Copy becomes available
        // once the text is selected.
        QCOMPARE(SendWindowMessage(pane.get(), WM_COMMAND, 6602, 0), std::intptr_t(1));
        QVERIFY(pane->CanCopy());
        QApplication::clipboard()->clear();
        // Command 6601 copies the selection made above, so it has to come second.
        SendWindowMessage(pane.get(), WM_COMMAND, 6601, 0);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("copy me please"));
        pane->FocusDisplay();
        // Focus may arrive only after the window has been activated, hence the polling.
        QTRY_VERIFY(pane->HasFocus());
        // Refresh reads the file again.
        file(QStringLiteral("c.txt"), "changed on disk");
        // The path is the same as before, so the new text can come only from reading the disk
        // again.
        pane->Refresh();
        QCOMPARE(pane->GetPlainDisplay()->toPlainText(), QStringLiteral("changed on disk"));
        // Empties the display in use without a switch to the other one.
        pane->ShowEmpty();
        QVERIFY(pane->GetPlainDisplay()->toPlainText().isEmpty());
    }

    void screenshots()
    {
        const MessageID htmlId = addToInbox(htmlMessage(
            "From: Ann Sender <ann@example.org>\r\nTo: Bob Builder <bob@example.org>, Carol "
            "<carol@example.org>\r\n"
            "Subject: Quarterly garden report\r\n",
            "<HTML><BODY style='font-family:sans-serif'><H2 style='color:#2a5d8f'>Garden report</H2>"
            "<P>The <B>tomatoes</B> did well this quarter; the beans less so.</P>"
            "<UL><LI>Tomatoes: 42 kg</LI><LI>Beans: 7 kg</LI><LI>Courgettes: too many</LI></UL>"
            "<P><A href='https://example.org/garden'>Photos on the club site</A></P></BODY></HTML>"));
        // The second message carries two attachments, so the same pane is seen with the
        // Attachments button hidden and then shown.
        const MessageID plainId = addToInbox(messageWithAttachments(
            {{"plan.txt", "beds 1-4\n"}, {"budget.csv", QByteArray(3000, '1')}}, "Plans for next spring"));
        auto pane = makePreviewPane();
        QVERIFY(pane);
        pane->UseHTMLDisplay();

        QVERIFY(previewMessage(*pane, htmlId));
        // A picture taken before the page has loaded could show an empty body.
        QVERIFY(loaded(pane->GetHTMLDisplay()));
        QVERIFY(Screenshots::Keep(*pane, QStringLiteral("preview-html.png")));
        QVERIFY(!pane->GetHeaderBar()->GetAttachmentsButton()->isVisible());

        QVERIFY(previewMessage(*pane, plainId));
        QVERIFY(pane->GetHeaderBar()->GetAttachmentsButton()->isVisible());
        // The body text is checked before the picture is kept, so the picture shows the second
        // message and not a remainder of the first.
        QVERIFY(pane->GetPlainDisplay()->toPlainText().contains(QLatin1String("See the files.")));
        QVERIFY(Screenshots::Keep(*pane, QStringLiteral("preview-plain.png")));
        // Gives back whatever the pane still holds; one of them is closed already.
        (void)GetMessageMgr()->CloseMessage(inbox(), htmlId);
        (void)GetMessageMgr()->CloseMessage(inbox(), plainId);
    }
};

QTEST_MAIN(TestPreviewPane)
#include "tst_preview_pane.moc"
