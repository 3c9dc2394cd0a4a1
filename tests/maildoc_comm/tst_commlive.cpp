// A real send and receive through the component's communicator against Dovecot and an SMTP server:
// the status bar follows the run (progress with Cancel, then the summary with Results), the Results
// dialog reports it, and its "Receive Large Messages Now" fetches what was skipped.

#include "CommFixtures.h"
#include "CommUiTestKit.h"
#include "LiveAccount.h"
#include "MailDocGlobals.h"
#include "SlowRelay.h"
#include "TestHost.h"
#include "comm/CCommunicationStatusDlg.h"
#include "mailbox/CMailboxStatusBar.h"
#include "maileng/CEngineWnd.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "maileng/Notifications.h"
#include "suite/CBaseDocument.h"
#include "suite/CBaseMDIChildWnd.h"
#include "suite/CCustomStatusBar.h"
#include "suite/CVButton.h"
#include "suite/DialogScript.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>

namespace {
const QString kProfile = QStringLiteral("live");

// The part of the mailbox frame that drives the status bar: the communication notification and the
// progress timer the status bar asks for.
class StatusFrame : public CBaseMDIChildWnd, public CEngineWnd
{
public:
    // One distinct state of the communication line, with the buttons shown at the moment it was
    // recorded.
    struct TSeen
    {
        QString text;
        bool cancel;
        bool results;
    };

    // Registers for engine messages before the first Refresh. That Refresh records the idle line
    // as the first entry of seen, which the test later expects to be empty.
    StatusFrame() : CBaseMDIChildWnd(nullptr)
    {
        setCentralWidget(new QLabel(QStringLiteral("MailBox"), this));
        bar = new CMailboxStatusBar(this);
        m_progress.setInterval(250);
        // The line is refreshed before the check for the end of the run, so the last tick still
        // picks up the final text before the timer stops.
        connect(&m_progress, &QTimer::timeout, this, [this] {
            Refresh();
            if (!GetMailCommunicator()->IsCommunicating())
                m_progress.stop();
        });
        if (!GetMailCommunicator()->RegisterNotificationWnd(this))
            qFatal("the status frame was not registered");
        Refresh();
    }
    // Unregisters so that the communicator is not left with a pointer to a destroyed frame.
    ~StatusFrame() override { (void)GetMailCommunicator()->UnregisterNotificationWnd(this); }

    std::intptr_t OnEngineMessage(std::uint32_t msg, std::uintptr_t, std::intptr_t) override
    {
        if (msg == WM_ME_COMMUNICATION_STATE)
            Refresh();
        return 0;
    }
    bool OnCommand(std::uint32_t id) override
    {
        if (id == CMailboxStatusBar::kCancelCommand)
            GetMailCommunicator()->CancelCommunication();
        return true;
    }

    // Reached from the constructor, from engine messages and from the timer. It lets the status
    // bar redraw its line, obeys the timer request that comes back, and then records what is
    // visible.
    void Refresh()
    {
        const EProgressTimer t = bar->RefreshCommunicationLine();
        // A Start request while the timer is running does nothing; restarting it each time would
        // keep putting off the next tick.
        if (t == EProgressTimer::Start && !m_progress.isActive())
            m_progress.start();
        else if (t == EProgressTimer::Stop)
            m_progress.stop();
        const QString text = bar->GetStatusBar()->GetPaneText(CMailboxStatusBar::kCommunicationPane);
        // Adds an entry only when the text or the Cancel state differs from the last one, so
        // repeated ticks on one state leave a single entry. A change of Results alone adds none.
        // The isEmpty test comes first because last() needs an element, also after the test clears
        // the list.
        if (seen.isEmpty() || seen.last().text != text || seen.last().cancel != bar->IsCancelShown())
            seen.push_back({text, bar->IsCancelShown(), bar->IsResultsShown()});
        // Takes one picture during a receive. The prefix matches both "Receiving message 1 of 3"
        // and "Receiving messages from". If saving fails, duringTaken stays false and a later
        // refresh tries again.
        if (bar->IsCancelShown() && !duringTaken && text.startsWith(QLatin1String("Receiving message"))) {
            duringTaken = grab().save(QStringLiteral("/tmp/status-during.png"));
            duringText = text;
        }
    }

    CMailboxStatusBar* bar;
    QList<TSeen> seen;
    bool duringTaken = false;
    QString duringText;

private:
    QTimer m_progress;
};

QByteArray Message(int i, int bodyBytes)
{
    QByteArray m =
        QStringLiteral("From: Sender %1 <s%1@example.org>\r\nTo: me@example.org\r\nSubject: live %1\r\n"
                       "Message-ID: <live%1@example.org>\r\n\r\n")
            .arg(i)
            .toUtf8();
    while (m.size() < bodyBytes)
        m += "line of message " + QByteArray::number(i) + "\r\n";
    return m;
}
} // namespace

// Runs one component against the real servers for the whole class. The single test makes two
// communications in a row, the second depending on the message the first one skipped.
class TestCommLive : public QObject
{
    Q_OBJECT
    QTemporaryDir m_tmp;
    // Declared after m_tmp, as the servers are, so the temporary directory holding the
    // certificates is destroyed after them.
    TTestCerts m_certs;
    CDovecot m_dovecot;
    CSmtpServer m_smtp;
    CSlowRelay m_slowPop3;
    QString m_user;
    std::unique_ptr<TestHost> m_host;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(StartLiveServers(m_certs, m_dovecot, m_smtp, m_tmp.path(), &error), qPrintable(error));
        m_user = m_dovecot.NewUser();
        // Three ordinary messages and one above the account's 4 KB limit.
        m_dovecot.Seed(m_user, {Message(1, 600), Message(2, 900), Message(3, 1200), Message(4, 9000)});

        // Every answer of the POP3 server comes 150 ms late: each receive state lasts that long.
        QVERIFY(m_slowPop3.Start(m_dovecot.PlainPort(), 150));

        m_host = std::make_unique<TestHost>();
        CMail mail;
        mail.Load(kProfile.toStdString());
        mail.SetCheckDefaultMailClient(false);
        mail.SetOfferAccountSetup(false);
        mail.SetName("me@example.org");
        std::string why;
        // The account gets the relay's port, not Dovecot's, so the relay must already be started;
        // SMTP is reached directly and is not delayed. With the limit of 4 KB, message 4 at about
        // 9000 bytes is skipped while messages 1 to 3 are received.
        QVERIFY2(SetLiveAccounts(mail, kProfile.toStdString(), m_slowPop3.Port(), m_user.toStdString(),
                                 m_smtp.Port(), 4, &why),
                 why.c_str());
        // The profile has to be complete, saved and made the default before the component is
        // initialized.
        QVERIFY(mail.Save(kProfile.toStdString()));
        CProfileReg::SetDefaultProfileName(kProfile);
        QCOMPARE(MailDocComponent::InitializeDocComponent(), 1);
        GetMailCommunicator()->SetConnectedState(true);
        GetMailCommunicator()->SetNetworkTimeout(10);
    }
    void cleanupTestCase()
    {
        // The component, as the client of the servers, is shut down before them, and the relay
        // before the Dovecot it connects to.
        MailDocComponent::ShutdownDocComponent();
        m_host.reset();
        m_smtp.Stop();
        m_slowPop3.Stop();
        m_dovecot.Stop();
    }

    void sendAndReceiveShownInTheStatusBar()
    {
        CMessageInfo record;
        record.SetSender({"Me", "me@example.org"});
        record.SetTo({{"You", "you@example.org"}});
        record.SetSubject("Outgoing");
        MessageID id = INVALID_MESSAGE_ID;
        // Placing the draft directly in the Outbox gives the run exactly one message to send.
        QVERIFY(GetMessageMgr()->CreateDraftInFolder(record, "Hello there", {},
                                                     GetMailFolderTree()->GetOutboxFolderID(), id));

        // The frame exists before the run starts, so that it is registered in time for the first
        // states.
        StatusFrame frame;
        frame.resize(720, 110);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCOMPARE(frame.bar->GetStatusBar()->GetPaneText(CMailboxStatusBar::kCommunicationPane), QString());

        CMailCommunicator* comm = GetMailCommunicator();
        QVERIFY(comm->SendAndReceiveNow(true));
        // Waits for both conditions, since the communicator may be finished before the status bar
        // has been refreshed with the summary.
        QTRY_VERIFY_WITH_TIMEOUT(!comm->IsCommunicating() && frame.bar->IsResultsShown(), 60000);

        // Every line shown during the run is a progress text of the run, with Cancel and without
        // Results; a receive progress line was among them.
        static const QRegularExpression progress(QStringLiteral(
            R"(^(Starting communication\.\.\.|(Connecting to|Logging into|Checking for new messages on|Sending messages to|)"
            R"(Receiving messages from) 127\.0\.0\.1\.\.\.|Sending message 1( \(\d+% of 1K\))?\.\.\.|Sent message 1\.|)"
            R"(Receiving message [1-3] of 3( \(\d+% of [12]K\))?\.\.\.|Received message [1-3] of 3\.|)"
            R"(Deleting old messages from server\.\.\.)$)"));
        QStringList shown;
        bool sawReceive = false;
        for (const StatusFrame::TSeen& s : frame.seen) {
            shown << s.text;
            // Entries without Cancel, such as the empty first line and the closing summary, are
            // not progress and are left out of the pattern check.
            if (s.cancel) {
                QVERIFY2(progress.match(s.text).hasMatch(), qPrintable(s.text));
                QVERIFY(!s.results);
                // Leaving out the first letter lets this match "Receiving" as well as "Received".
                sawReceive = sawReceive || s.text.contains(QLatin1String("eceiv"));
            }
        }
        QVERIFY2(sawReceive, qPrintable(shown.join(" | ")));
        // The slow server holds these states long enough to be seen (the messages between the first
        // and the last may come in one answer).
        for (const QString& part :
             {QStringLiteral("Connecting to 127.0.0.1..."), QStringLiteral("Receiving message 1 of 3"),
              QStringLiteral("message 3 of 3")})
            QVERIFY2(std::any_of(shown.begin(), shown.end(),
                                 [&part](const QString& s) { return s.contains(part); }),
                     qPrintable(part + " not in: " + shown.join(" | ")));
        QVERIFY2(frame.seen.first().text.isEmpty() &&
                     frame.seen.last().text == "1 message(s) sent, 3 received, 1 skipped ",
                 qPrintable(shown.join(" | ")));
        QVERIFY(!frame.bar->IsCancelShown());
        CCustomStatusBar* bar = frame.bar->GetStatusBar();
        // Retried because the button may reach its pane only after a later layout pass. Cancel is
        // checked by position too: it is parked at kOffScreen.
        QTRY_COMPARE(frame.bar->GetResultsButton()->geometry(),
                     bar->GetItemRect(CMailboxStatusBar::kButtonPane));
        QCOMPARE(frame.bar->GetCancelButton()->geometry(), CMailboxStatusBar::kOffScreen);
        QCOMPARE(m_smtp.Received().size(), 1);

        const FolderID inbox = GetMailFolderTree()->GetInboxFolderID();
        // The second argument is the number of selected messages shown in the pane: 0 here, 1
        // after the second run.
        frame.bar->RefreshCounts(inbox, 0);
        QCOMPARE(bar->GetPaneText(CMailboxStatusBar::kCountPane), "3 message(s) (3 unread), 0 selected");
        QVERIFY(frame.grab().save(QStringLiteral("/tmp/status-after.png")));
        QVERIFY(frame.duringTaken);

        // The Results dialog on the engine's own report.
        const TLastCommunicationStatus* status = comm->GetLastCommunicationStatus();
        CCommunicationStatusDlg dlg(status);
        // The first line carries the start time, which differs from run to run, so only its
        // beginning is checked; the remaining lines must match exactly.
        const QStringList lines = dlg.Lines();
        QVERIFY2(lines.value(0).startsWith("Last communication started at ") &&
                     !lines.value(0).contains("None"),
                 qPrintable(lines.value(0)));
        const QString checked = QStringLiteral("Checked 127.0.0.1 for new messages for %1:").arg(m_user);
        QVERIFY(SameLines(
            lines.mid(1),
            QStringList{"   ", "Sent 1 message(s) via 127.0.0.1:", "   No errors.", "   ", checked,
                        "   Received 3 message(s).", "   Skipped 1 large message(s).", "   "} +
                QStringList{CStringTable::Load(7771), CStringTable::Load(7772), CStringTable::Load(7773)}));
        // Uses isHidden because the dialog has not been shown yet: isVisible would be false for
        // every button, whereas isHidden tells which were hidden explicitly. One skipped message
        // makes the first button available; the support button stays hidden in this report without
        // errors.
        QVERIFY(!dlg.Button(CCommunicationStatusDlg::kIdReceiveLarge)->isHidden());
        QVERIFY(dlg.Button(CCommunicationStatusDlg::kIdSupport)->isHidden());

        // Its button fetches the large message; the status bar follows the second run.
        frame.seen.clear();
        // The answer is queued before Run, which is expected to return the id of that button.
        DialogScript::Push(CCommunicationStatusDlg::kScriptName, CCommunicationStatusDlg::kIdReceiveLarge);
        QCOMPARE(dlg.Run(), int(CCommunicationStatusDlg::kIdReceiveLarge));
        // The pane text is part of the condition because the first run already left the bar idle
        // with Results shown. Without it the wait could succeed before the second run has begun.
        QTRY_VERIFY_WITH_TIMEOUT(!comm->IsCommunicating() && frame.bar->IsResultsShown() &&
                                     bar->GetPaneText(CMailboxStatusBar::kCommunicationPane) ==
                                         "1 message(s) received ",
                                 60000);
        frame.bar->RefreshCounts(inbox, 1);
        QCOMPARE(bar->GetPaneText(CMailboxStatusBar::kCountPane), "4 message(s) (4 unread), 1 selected");
        // The report is fetched again, as the second run must leave nothing skipped where the
        // first one had 1.
        QCOMPARE(comm->GetLastCommunicationStatus()->skippedTotal, 0u);
    }
};

QTEST_MAIN(TestCommLive)
#include "tst_commlive.moc"
