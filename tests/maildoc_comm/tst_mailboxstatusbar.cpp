// The mailbox status bar: pane layout, the buttons over pane 2 at every size, the count cache, and
// the communication line with its buttons by state.

#include "CommUiTestKit.h"
#include "TestHost.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/mailbox/CMailboxStatusBar.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageMgr.h"
#include "suite/CBaseDocument.h"
#include "suite/CBaseMDIChildWnd.h"
#include "suite/CCustomStatusBar.h"
#include "suite/CVButton.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

// Drives a CMailboxStatusBar inside a real child frame and compares pane texts, rectangles, button
// positions and returned timer actions with what they should be. The host and the started
// component serve the whole run, while init() builds a new frame, and with it a new status bar,
// for each test. Only the folder tree and message store carry state from one test to the next: the
// twelve messages countsRedrawOnlyOnChange adds to the inbox are not removed again. Declaring
// EProgressTimer as a metatype lets it be a column of the communication line's data table.
Q_DECLARE_METATYPE(EProgressTimer)

namespace {
// Stands in for the mailbox window: it owns the panes' surroundings and is where the bar's buttons
// send their commands. The central widget gives the layout something to fill above the bar.
class TestFrame : public CBaseMDIChildWnd
{
public:
    TestFrame() : CBaseMDIChildWnd(nullptr)
    {
        setCentralWidget(new QLabel(QStringLiteral("panes"), this));
        bar = new CMailboxStatusBar(this);
    }
    // Keeps ids in order of arrival. The button test compares the complete list, so a command sent
    // twice or by the wrong button fails it.
    bool OnCommand(std::uint32_t id) override
    {
        commands << id;
        return true;
    }
    CMailboxStatusBar* bar;
    QList<std::uint32_t> commands;
};

QByteArray Message(int i)
{
    return QStringLiteral("From: a%1@example.org\r\nTo: me@example.org\r\nSubject: m%1\r\n\r\nbody\r\n")
        .arg(i)
        .toUtf8();
}
} // namespace

class TestMailboxStatusBar : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    // Reset by cleanup() after each test, so no frame is left when the component and then the host
    // go down.
    std::unique_ptr<TestFrame> m_frame;

    CCustomStatusBar* Bar() const { return m_frame->bar->GetStatusBar(); }
    // Asked for anew at each use, because a resize moves the pane. The buttons are children of the
    // bar, so their geometry() can be compared with this rectangle without mapping coordinates.
    QRect Pane2() const { return Bar()->GetItemRect(CMailboxStatusBar::kButtonPane); }

private slots:
    void initTestCase()
    {
        // The host has to exist before the component starts, and cleanupTestCase() goes the other
        // way round: component first, host last.
        m_host = std::make_unique<TestHost>();
        QVERIFY(StartComponent("statusbar"));
    }
    void cleanupTestCase()
    {
        MailDocComponent::ShutdownDocComponent();
        m_host.reset();
    }
    void init()
    {
        m_frame = std::make_unique<TestFrame>();
        m_frame->resize(640, 200);
        m_frame->show();
        // The geometry checks need a bar that has been laid out, so the test does not begin until
        // the window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    }
    void cleanup() { m_frame.reset(); }

    void panesAndHiddenButtons()
    {
        CCustomStatusBar* bar = Bar();
        QCOMPARE(m_frame->statusBar(), bar);
        QCOMPARE(bar->GetCount(), 3);
        QCOMPARE(bar->GetItemID(0), 7701u);
        QCOMPARE(bar->GetPaneText(0), "0 message(s), 0 unread");
        QCOMPARE(bar->GetPaneWidth(0), 250);
        QVERIFY(!(bar->GetPaneStyle(0) & CCustomStatusBar::SBPS_NOBORDERS));
        QVERIFY(bar->GetPaneStyle(1) & CCustomStatusBar::SBPS_STRETCH);
        // The stretching pane has a nominal width of 0; its real width comes from GetItemRect(),
        // checked at the end.
        QCOMPARE(bar->GetPaneWidth(1), 0);
        CVButton* cancel = m_frame->bar->GetCancelButton();
        const QString cancelText = "  Cancel  ";
        QCOMPARE(cancel->text(), cancelText);
        // Pane 2 is as wide as the Cancel caption in the button's own font. The two spaces on
        // either side count, and are what gives the caption its margin.
        QCOMPARE(bar->GetPaneWidth(2),
                 QFontMetrics(cancel->font()).boundingRect(QRect(), Qt::TextSingleLine, cancelText).width());
        QCOMPARE(m_frame->bar->GetResultsButton()->text(), "Results");
        for (int i = 0; i < 3; ++i)
            QVERIFY(bar->GetPaneStyle(i) & CCustomStatusBar::SBPS_OWNERDRAW);
        // Hidden means parked off-screen, both as children of the bar.
        for (CVButton* b : {cancel, m_frame->bar->GetResultsButton()}) {
            QCOMPARE(b->parentWidget(), bar);
            QCOMPARE(b->geometry(), CMailboxStatusBar::kOffScreen);
        }
        // Pane 1 takes what panes 0 and 2 leave.
        QVERIFY(bar->GetItemRect(1).width() > 640 - 250 - bar->GetPaneWidth(2) - 40);
    }

    void shownButtonFollowsPane2OnResize()
    {
        CMailboxStatusBar* sb = m_frame->bar;
        sb->ShowCancelButton(true);
        QCOMPARE(sb->GetCancelButton()->geometry(), Pane2());
        QCOMPARE(sb->GetResultsButton()->geometry(), CMailboxStatusBar::kOffScreen);
        for (int width : {900, 420, 1200}) {
            // Taken before the resize so the loop can first wait for the pane to move. Without
            // that, the next comparison could pass on the old layout, where button and pane still
            // agree.
            const int oldX = Pane2().x();
            m_frame->resize(width, 200);
            QTRY_VERIFY(Pane2().x() != oldX);
            QTRY_COMPARE(sb->GetCancelButton()->geometry(), Pane2());
            // The pane stays at the right edge: at width 900 its right side must lie between 861
            // and 899.
            QVERIFY(Pane2().right() < width && Pane2().right() > width - 40);
        }
        // Both buttons use the same pane, so one is put away before the other is shown.
        sb->ShowCancelButton(false);
        sb->ShowResultsButton(true);
        QCOMPARE(sb->GetCancelButton()->geometry(), CMailboxStatusBar::kOffScreen);
        QCOMPARE(sb->GetResultsButton()->geometry(), Pane2());
        QVERIFY(sb->IsResultsShown() && !sb->IsCancelShown());
        // A prompt covering the panes does not have a button sitting on it.
        m_frame->SetMessageText(QStringLiteral("Opens the Results dialog"));
        QCOMPARE(sb->GetResultsButton()->geometry(), CMailboxStatusBar::kOffScreen);
        // Clearing the prompt may need a turn of the event loop before the button is back, hence
        // the retrying comparison; parking it above is expected at once.
        m_frame->SetMessageText(QString());
        QTRY_COMPARE(sb->GetResultsButton()->geometry(), Pane2());
    }

    void buttonsSendTheirCommands()
    {
        CMailboxStatusBar* sb = m_frame->bar;
        sb->ShowCancelButton(true);
        QTest::mouseClick(sb->GetCancelButton(), Qt::LeftButton);
        sb->ShowCancelButton(false);
        sb->ShowResultsButton(true);
        QTest::mouseClick(sb->GetResultsButton(), Qt::LeftButton);
        // Cancel was clicked first and sends 1060, Results second and sends 1061.
        QCOMPARE(m_frame->commands, QList<std::uint32_t>({1060, 1061}));
    }

    void countsRedrawOnlyOnChange()
    {
        const FolderID inbox = GetMailFolderTree()->GetInboxFolderID();
        std::vector<MessageID> ids;
        for (int i = 0; i < 12; ++i) {
            MessageID id = INVALID_MESSAGE_ID;
            // The last argument marks the first three messages unread, which gives the "12
            // message(s) (3 unread)" expected below.
            QVERIFY(GetMessageMgr()->AddRawMessageToFolder(Message(i).toStdString(), inbox, id,
                                                           NULL_MAIL_DATE, i < 3));
            ids.push_back(id);
        }
        CMailboxStatusBar* sb = m_frame->bar;
        // Counts redraws of the whole bar from here on; the expected numbers below are running
        // totals, not per call.
        QSignalSpy redrawn(Bar(), &CCustomStatusBar::redrawn);
        sb->RefreshCounts(inbox, 2);
        QCOMPARE(Bar()->GetPaneText(0), "12 message(s) (3 unread), 2 selected");
        QCOMPARE(Bar()->GetPaneWidget(0)->text(), "12 message(s) (3 unread), 2 selected");
        QCOMPARE(redrawn.count(), 1);
        // Same folder, counts and selection as before: the cache must stop this call before it
        // draws, so the total stays at 1.
        sb->RefreshCounts(inbox, 2);
        QCOMPARE(redrawn.count(), 1);
        sb->RefreshCounts(inbox, 3);
        QCOMPARE(Bar()->GetPaneText(0), "12 message(s) (3 unread), 3 selected");
        QCOMPARE(redrawn.count(), 2);
        // Marks one of the three unread messages read. Folder, total and selection stay the same,
        // so only a cache that also holds the unread count notices the change to 2.
        QVERIFY(GetMessageMgr()->MarkMessage(inbox, ids[0], false));
        sb->RefreshCounts(inbox, 3);
        QCOMPARE(Bar()->GetPaneText(0), "12 message(s) (2 unread), 3 selected");
        QCOMPARE(redrawn.count(), 3);

        // With no folder the pane is blanked, which is one redraw; the repeat below finds it blank
        // already and draws nothing.
        sb->RefreshCounts(INVALID_FOLDER_ID, 0);
        QCOMPARE(Bar()->GetPaneText(0), QString());
        QCOMPARE(redrawn.count(), 4);
        sb->RefreshCounts(INVALID_FOLDER_ID, 0);
        QCOMPARE(redrawn.count(), 4);
        // Back to the same folder after none: written again, the cache was cleared.
        sb->RefreshCounts(inbox, 3);
        QCOMPARE(Bar()->GetPaneText(0), "12 message(s) (2 unread), 3 selected");
        QCOMPARE(redrawn.count(), 5);
        // The text would come out the same, yet it is drawn again: resetting the cache forces the
        // next refresh through.
        sb->ResetCountCache();
        sb->RefreshCounts(inbox, 3);
        QCOMPARE(redrawn.count(), 6);
    }

    void communicationLineByState_data()
    {
        QTest::addColumn<uint>("state");
        QTest::addColumn<TLastCommunicationStatus>("last");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("results");
        QTest::addColumn<EProgressTimer>("timer");
        // A finished receive with 4 messages from one server. The rows with a state other than 0
        // carry it only to fill the column, since the test passes the report on for state 0 alone.
        TLastCommunicationStatus received = Report(CK_RECEIVE, {ServerRecord("pop.example.org", "a", 4)});
        // Uses every number the test puts in: message 2 of 5, and 512 of 1024 bytes, shown as 50%
        // of 1K.
        QTest::newRow("receiving a message") << 9u << received << "Receiving message 2 of 5 (50% of 1K)..."
                                             << true << false << EProgressTimer::Start;
        // Only the server name is used here, and the timer is left as it is.
        QTest::newRow("connecting") << 2u << received << "Connecting to pop.example.org..." << true << false
                                    << EProgressTimer::Keep;
        // This row and the next share state 0 and differ only in the report: one with something to
        // tell brings up Results, an empty one leaves both buttons hidden. The trailing space
        // belongs to the text.
        QTest::newRow("done with a summary")
            << 0u << received << "4 message(s) received " << false << true << EProgressTimer::Stop;
        QTest::newRow("done, nothing to report")
            << 0u << Report(CK_SEND) << "" << false << false << EProgressTimer::Stop;
    }
    void communicationLineByState()
    {
        QFETCH(uint, state);
        QFETCH(TLastCommunicationStatus, last);
        QFETCH(QString, text);
        QFETCH(bool, cancel);
        QFETCH(bool, results);
        QFETCH(EProgressTimer, timer);
        CMailboxStatusBar* sb = m_frame->bar;
        // Start from the opposite buttons, so each one is seen to change.
        sb->ShowCancelButton(!cancel);
        sb->ShowResultsButton(!results);
        // The same progress goes in for every row, so the differences in text come from the state
        // and the report alone.
        TCommProgress p;
        p.state = state;
        p.messageNumber = 2;
        p.messageCount = 5;
        p.server = "pop.example.org";
        p.bytesDone = 512;
        p.messageSize = 1024;
        QCOMPARE(sb->ShowCommunicationLine(p, state == 0 ? &last : nullptr), timer);
        QCOMPARE(Bar()->GetPaneText(1), text);
        QCOMPARE(sb->IsCancelShown(), cancel);
        QCOMPARE(sb->IsResultsShown(), results);
        // The flags alone would not show a button left in the wrong place, so the positions are
        // compared too.
        QCOMPARE(sb->GetCancelButton()->geometry(), cancel ? Pane2() : CMailboxStatusBar::kOffScreen);
        QCOMPARE(sb->GetResultsButton()->geometry(), results ? Pane2() : CMailboxStatusBar::kOffScreen);
    }

    void idleCommunicatorBeforeAnyRun()
    {
        CMailboxStatusBar* sb = m_frame->bar;
        // Shown first so that hiding it can be seen. RefreshCommunicationLine() takes no progress
        // from the caller, unlike ShowCommunicationLine().
        sb->ShowResultsButton(true);
        QCOMPARE(sb->RefreshCommunicationLine(), EProgressTimer::Stop);
        QCOMPARE(Bar()->GetPaneText(1), QString());
        QVERIFY(!sb->IsCancelShown() && !sb->IsResultsShown());
    }
};

QTEST_MAIN(TestMailboxStatusBar)
#include "tst_mailboxstatusbar.moc"
