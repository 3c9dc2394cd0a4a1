// The mailbox window's commands on a real engine store: which are enabled when, the road through
// the host when the computer is offline, compacting, Save As and the Find Next entry in the host's
// Edit menu. The frame is wired as the mailbox window is; its panes are stand-ins.

#include "MailboxCmdsFixture.h"
#include "ModalTestHelpers.h"
#include "maildoc/base/MailMessageBox.h"
#include "maildoc/comm/CCompactProgressDlg.h"
#include "maildoc/frames/CMailMessageFrameMgr.h"
#include "maileng/CMailEngine.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "suite/CStringTable.h"
#include "suite/DialogScript.h"
#include "suite/SuiteState.h"
#include "suite/VFileDialog.h"
#include "suite/VMessageBox.h"
#include "suite/VTips.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

using EPane = IMailboxCommandPanes::EPane;
using EEdit = IMailboxCommandPanes::EEditOperation;

namespace {
// The subject is the one part that varies. It is pasted into the header block unescaped, so it
// must be a single line: a line break in it would start a new header or end the block early.
std::string rawMessage(const char* subject)
{
    std::string raw = "From: Ada <ada@example.org>\r\nTo: me@example.org\r\nSubject: ";
    raw += subject;
    raw += "\r\nDate: Mon, 21 Dec 2026 09:00:00 +0000\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n\r\nHello there\r\n";
    return raw;
}

// Lists the texts of the message boxes asked so far, in the order they came. Tests compare it with
// strings loaded by id, so an unexpected extra box fails them as surely as a wrong one.
QStringList askedTexts()
{
    QStringList texts;
    for (const auto& q : MessageBoxScript::AskedQuestions())
        texts << q.text;
    return texts;
}
} // namespace

class TestMailboxCommands : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    // Replaces the host's own main window for the length of a test. It queues the answers to
    // connect requests and records who asked; cleanup must give the host its own window back
    // before this one is destroyed.
    std::unique_ptr<AnsweringMainWnd> m_main;
    // The component is started with this server's port, so it is created before the component
    // starts and destroyed after the component has shut down.
    std::unique_ptr<StalledServer> m_server;
    // The frame holds a pointer to this one object, and the object lives across all tests. init
    // therefore resets it by assignment instead of making a new one.
    StandInPanes m_panes;
    // Clears itself when the frame is destroyed, so cleanup can tell that a test has already
    // deleted the window.
    QPointer<CommandFrame> m_frame;
    FolderID m_ordinary = INVALID_FOLDER_ID;
    // Counts the starts of the component, so that each test and each data row gets a profile name
    // of its own: cmds1, cmds2 and so on.
    int m_run = 0;

    CMailCommunicator* Comm() const { return GetMailCommunicator(); }
    CMailFolderTree* Folders() const { return GetMailFolderTree(); }

    // Turns the folder words of the setup strings into ids of the running store. An unknown word
    // gives INVALID_FOLDER_ID and does not fail the test by itself, so a misspelt folder acts like
    // no folder.
    FolderID Folder(const QString& name) const
    {
        if (name == QLatin1String("inbox"))
            return Folders()->GetInboxFolderID();
        if (name == QLatin1String("outbox"))
            return Folders()->GetOutboxFolderID();
        if (name == QLatin1String("trash"))
            return Folders()->GetTrashFolderID();
        if (name == QLatin1String("junk"))
            return Folders()->GetJunkFolderID();
        if (name == QLatin1String("drafts"))
            return Folders()->GetDraftsFolderID();
        if (name == QLatin1String("root"))
            return Folders()->GetRootFolderID();
        if (name == QLatin1String("ordinary"))
            return m_ordinary;
        return INVALID_FOLDER_ID;
    }

    // "sel=2 locked=1 tree=outbox active=preview can=copy,all focus search rows=3 disabled"
    void Apply(const QString& setup)
    {
        // The parts are applied from left to right on top of the panes' present state; nothing is
        // reset first. "sel=2 locked=1" sets selected to 2 and the MS_LOCKED count to 1, meaning
        // two selected messages of which one is locked.
        for (const QString& part : setup.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString key = part.section(QLatin1Char('='), 0, 0);
            // Takes everything after the first equals sign. For a bare word such as "search" or
            // "disabled" this is empty, and the branches for those words do not look at it.
            const QString value = part.section(QLatin1Char('='), 1);
            if (key == QLatin1String("sel"))
                m_panes.selected = value.toInt();
            else if (key == QLatin1String("draft"))
                m_panes.inState[MS_DRAFT] = value.toInt();
            else if (key == QLatin1String("waiting"))
                m_panes.inState[MS_WAITING] = value.toInt();
            else if (key == QLatin1String("locked"))
                m_panes.inState[MS_LOCKED] = value.toInt();
            else if (key == QLatin1String("rows"))
                m_panes.rows = value.toInt();
            else if (key == QLatin1String("search"))
                m_panes.searchText = true;
            else if (key == QLatin1String("focus"))
                m_panes.previewFocus = true;
            else if (key == QLatin1String("tree"))
                m_panes.treeFolder = Folder(value);
            else if (key == QLatin1String("list"))
                m_panes.listFolder = Folder(value);
            else if (key == QLatin1String("previewed"))
                m_panes.previewed = Folder(value);
            else if (key == QLatin1String("disabled"))
                QVERIFY(Comm()->DisableCommunication());
            else if (key == QLatin1String("active"))
                m_panes.active = value == QLatin1String("list")      ? EPane::List
                                 : value == QLatin1String("tree")    ? EPane::Tree
                                 : value == QLatin1String("preview") ? EPane::Preview
                                                                     : EPane::None;
            else if (key == QLatin1String("can"))
                for (const QString& op : value.split(QLatin1Char(',')))
                    m_panes.previewCan.insert(op == QLatin1String("cut")     ? EEdit::Cut
                                              : op == QLatin1String("copy")  ? EEdit::Copy
                                              : op == QLatin1String("paste") ? EEdit::Paste
                                                                             : EEdit::SelectAll);
            else
                QFAIL(qPrintable(QStringLiteral("unknown setup key ") + key));
        }
    }

    // The kind of the run a command started, once stopped; CK_NONE when none ran.
    std::uint32_t StoppedRunKind()
    {
        // A run goes on in the background, so it is cancelled and waited for before the status is
        // read. Calling this ends the run, so any check that needs it still going has to come
        // earlier.
        MailDocComponent::CancelAndWaitForCommunication();
        return Comm()->GetLastCommunicationStatusCopy().kind;
    }

    // Puts a message straight into a folder of the store, without any communication, and returns
    // its new id.
    MessageID Add(FolderID folder, const char* subject)
    {
        MessageID id = INVALID_MESSAGE_ID;
        if (!GetMessageMgr()->AddRawMessageToFolder(rawMessage(subject), folder, id))
            return INVALID_MESSAGE_ID; // the caller's checks of the id fail then
        return id;
    }

    // Sets two separate states: whether the engine counts as connected, and whether the user chose
    // to work offline. Either can block a run, and the tests below expect a different question for
    // each.
    void Offline(bool connected, bool workOffline)
    {
        Comm()->SetConnectedState(connected);
        QVERIFY(SetOfflineMode(workOffline));
    }

    // Writes to the default profile, so the component must already have been started for this
    // test: init gives every start a new profile name. 1 drops the question before connecting, 0
    // keeps it.
    void SkipConnectQuestion(int skip)
    {
        CProfileReg(CProfileReg::GetDefaultProfileName())
            .WriteProfileInt(QStringLiteral("MailDoc"), QStringLiteral("MbxFrame_SkipConnMsg"), skip);
    }

private slots:
    void initTestCase() { SetVTipsEnabled(false); }

    void init()
    {
        m_host = std::make_unique<TestHost>();
        m_main = std::make_unique<AnsweringMainWnd>();
        // The host must know this main window before the frame is shown in it, because the frame's
        // connect requests and its Find Next entry go to the window the host names.
        m_host->App().SetMainWnd(m_main.get());
        m_main->show();
        m_server = std::make_unique<StalledServer>();
        QVERIFY(StartComponentWithServers(QStringLiteral("cmds%1").arg(++m_run), m_server->Port()));
        const TFolderInfo* made = nullptr;
        // An ordinary folder is needed beside the built-in ones, since moving and deleting are
        // refused for the Inbox and the Trash. Its id is kept for the word "ordinary" in the setup
        // strings.
        QVERIFY(Folders()->CreateNewFolder(Folders()->GetInboxFolderID(), "Projects", &made));
        m_ordinary = made->id;
        // Must come before the frame is built, so that the frame never sees the selection, log or
        // folders left by the test before.
        m_panes = StandInPanes();
        m_frame = new CommandFrame(&m_panes);
        QVERIFY(m_frame->ShowInHost(true));
    }

    // Takes things down in order of use: first the run, then the windows, then the host, then the
    // component, and the server after the component that may still be connected to it. The scripts
    // and the offline mode outlive those objects, so they are put back separately.
    void cleanup()
    {
        MailDocComponent::CancelAndWaitForCommunication();
        GetMessageFrameMgr().CloseAllFrames();
        // The test may have deleted the window itself, as findNextFollowsTheActiveChild does; the
        // pointer is then null. Otherwise the outer window is deleted, and the frame goes with it.
        if (m_frame)
            delete m_frame->GetOuterWindow();
        // The host must not be left pointing at m_main, which is destroyed in the next step.
        m_host->App().SetMainWnd(m_host->MainWnd());
        m_main.reset();
        m_host.reset();
        MailDocComponent::ShutdownDocComponent();
        m_server.reset();
        SetOfflineMode(false);
        MessageBoxScript::Clear();
        MessageBoxScript::ClearAsked();
        DialogScript::Clear();
        FileDialogScript::Clear();
    }

    // ---- Enabling --------------------------------------------------------------------------------

    void enablingRules_data()
    {
        // Each row gives a command id, a setup string for Apply and the expected state. The rows
        // mostly come in pairs that differ in one condition, so a failing row points to the rule
        // that changed.
        QTest::addColumn<uint>("id");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("read: one selected") << 6570u << "sel=1" << true;
        QTest::newRow("read: nothing selected") << 6570u << "" << false;
        // One locked message among the selected is enough to disable the command, even though the
        // other could be read.
        QTest::newRow("read: one of two is being sent") << 6570u << "sel=2 locked=1" << false;
        QTest::newRow("open: as read") << 57601u << "sel=2 locked=1" << false;
        QTest::newRow("forward: a draft") << 6572u << "sel=1 draft=1" << true;
        QTest::newRow("delete: being sent") << 6574u << "sel=1 locked=1" << false;
        QTest::newRow("print: three") << 57607u << "sel=3" << true;
        QTest::newRow("reply: ordinary") << 6571u << "sel=1" << true;
        QTest::newRow("reply: a draft") << 6571u << "sel=1 draft=1" << false;
        QTest::newRow("reply all: one waiting") << 6573u << "sel=2 waiting=1" << false;
        // The folder of the previewed message decides. When nothing is previewed the listed folder
        // is used instead, as the row with two selected and the Inbox listed shows.
        QTest::newRow("junk: previewed in the Inbox") << 6575u << "sel=1 previewed=inbox" << true;
        QTest::newRow("junk: previewed in Junk") << 6575u << "sel=1 previewed=junk" << false;
        QTest::newRow("junk: previewed in Drafts") << 6575u << "sel=1 previewed=drafts" << false;
        QTest::newRow("junk: nothing previewed, Inbox listed") << 6575u << "sel=2 list=inbox" << true;
        QTest::newRow("junk: a waiting message") << 6575u << "sel=1 waiting=1 previewed=inbox" << false;
        QTest::newRow("view source: one") << 6603u << "sel=1" << true;
        QTest::newRow("view source: two") << 6603u << "sel=2" << false;
        QTest::newRow("view source: one draft") << 6603u << "sel=1 draft=1" << false;
        // Saving reads the message without changing it, and a locked one is allowed here, unlike
        // for reading or deleting. The limit is the count: two selected disable it.
        QTest::newRow("save as: one being sent") << 57604u << "sel=1 locked=1" << true;
        QTest::newRow("save as: two") << 57604u << "sel=2" << false;
        QTest::newRow("find: rows in the Inbox") << 57636u << "rows=3 tree=inbox" << true;
        QTest::newRow("find: rows in the Outbox") << 57636u << "rows=3 tree=outbox" << false;
        QTest::newRow("find: no rows") << 57636u << "tree=inbox" << false;
        // Find Next has the conditions of Find, rows and a folder other than the Outbox, and on
        // top of them a search text. The three rows take these away one at a time.
        QTest::newRow("find next: nothing searched yet") << 6591u << "rows=3 tree=inbox" << false;
        QTest::newRow("find next: searched") << 6591u << "rows=3 tree=inbox search" << true;
        QTest::newRow("find next: in the Outbox") << 6591u << "rows=3 tree=outbox search" << false;
        QTest::newRow("cut: in the active preview") << 57635u << "active=preview can=cut" << true;
        // Cut needs the preview to be the active pane, and focus alone is not enough. Copy in the
        // next row accepts focus with the list active, so the two rules must not be merged.
        QTest::newRow("cut: preview focused, list active") << 57635u << "active=list focus can=cut" << false;
        QTest::newRow("copy: preview focused, list active") << 57634u << "active=list focus can=copy" << true;
        QTest::newRow("copy: nothing to copy") << 57634u << "active=preview" << false;
        QTest::newRow("paste: in the active preview") << 57637u << "active=preview can=paste" << true;
        QTest::newRow("paste: tree active") << 57637u << "active=tree can=paste" << false;
        QTest::newRow("select all: list active") << 57642u << "active=list" << true;
        QTest::newRow("select all: preview can") << 57642u << "active=preview can=all" << true;
        QTest::newRow("select all: preview cannot") << 57642u << "active=preview" << false;
        QTest::newRow("select all: tree active") << 57642u << "active=tree can=all" << false;
        QTest::newRow("new folder: under the Inbox") << 6611u << "tree=inbox" << true;
        QTest::newRow("new folder: under the Outbox") << 6611u << "tree=outbox" << false;
        QTest::newRow("new folder: no folder") << 6611u << "" << false;
        QTest::newRow("move folder: ordinary") << 6612u << "tree=ordinary" << true;
        QTest::newRow("move folder: the Inbox") << 6612u << "tree=inbox" << false;
        QTest::newRow("delete folder: ordinary") << 6613u << "tree=ordinary" << true;
        QTest::newRow("delete folder: the Trash") << 6613u << "tree=trash" << false;
        QTest::newRow("write: always") << 6569u << "" << true;
        QTest::newRow("address book: always") << 6576u << "" << true;
        QTest::newRow("filters: always") << 6577u << "" << true;
        QTest::newRow("blocked senders: always") << 6583u << "" << true;
        // The panes are empty and no connection was set up, yet the command is enabled: being
        // offline can be solved through the host, as offlineRoad shows. Disabled communication
        // cannot, so the next two rows expect false.
        QTest::newRow("check: offline but could connect") << 6578u << "" << true;
        QTest::newRow("check: communication disabled") << 6578u << "disabled" << false;
        QTest::newRow("send: communication disabled") << 6592u << "disabled" << false;
        QTest::newRow("receive: offline but could connect") << 6593u << "" << true;
        QTest::newRow("compact: idle") << 6594u << "" << true;
    }

    // Checks the rule itself first and then each action that shows it, so a rule that is right but
    // does not reach a menu or button fails too.
    void enablingRules()
    {
        QFETCH(uint, id);
        QFETCH(QString, setup);
        QFETCH(bool, enabled);
        Apply(setup);
        QCOMPARE(m_frame->Commands()->IsEnabled(id), enabled);
        // Every entry the window has for the command follows: menu, toolbar button, the entries the
        // host routes to the window, and Find Next in the host's menu as that opens.
        m_frame->UpdateCommandUI();
        m_frame->ToolBar()->UpdateActions();
        // The menu is not really opened here, so the signal is sent by hand to make the Find Next
        // entry refresh its state.
        emit m_main->EditMenu()->aboutToShow();
        int entries = 0;
        // Actions are matched by the command id in their data. Those that open a submenu are
        // skipped, as they stand for the submenu and not for the command.
        for (QAction* a : m_frame->findChildren<QAction*>())
            if (a->data().toUInt() == id && !a->menu()) {
                ++entries;
                QCOMPARE(a->isEnabled(), enabled);
            }
        // Without this the loop would pass for a command that has no entry at all.
        QVERIFY(entries > 0);
        // Undoes the "disabled" word of the setup, so that the component is not shut down with its
        // communication stopped.
        Comm()->EnableCommunication();
    }

    void disabledCommandDoesNothing()
    {
        // The menu's state can be a moment old: the rule is asked again when the command comes.
        Apply(QStringLiteral("sel=1 locked=1"));
        // The return value says that the command belongs to this window, not that it did
        // something: a disabled one still returns true and leaves the log empty, while the unknown
        // 4242 below returns false.
        QVERIFY(m_frame->Commands()->OnCommand(6574));
        QVERIFY(m_panes.log.isEmpty());
        m_panes.inState[MS_LOCKED] = 0;
        QVERIFY(m_frame->Commands()->OnCommand(6574));
        QCOMPARE(m_panes.log, QStringList{"list.Delete"});
        QVERIFY(!m_frame->Commands()->OnCommand(4242));
    }

    // The same command is sent twice with only the active pane changed between, and the log shows
    // that each call reached one pane and not both. The preview must also say that it can select
    // all, while the list needs no such permission.
    void selectAllGoesToTheActivePane()
    {
        Apply(QStringLiteral("active=list"));
        m_frame->Commands()->OnCommand(57642);
        m_panes.active = EPane::Preview;
        m_panes.previewCan.insert(EEdit::SelectAll);
        m_frame->Commands()->OnCommand(57642);
        QCOMPARE(m_panes.log, (QStringList{"list.SelectAll", "preview.SelectAll"}));
    }

    // ---- Check, send, receive --------------------------------------------------------------------

    void offlineRoad_data()
    {
        QTest::addColumn<uint>("command");
        QTest::addColumn<int>("skipQuestion");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("workOffline");
        QTest::addColumn<int>("userAnswer"); // 0: no question expected
        QTest::addColumn<uint>("question");
        QTest::addColumn<int>("hostAnswer"); // -1: no request expected
        QTest::addColumn<uint>("runKind");
        QTest::addColumn<uint>("pendingAfter");
        QTest::newRow("not connected: asks, host connects, checks")
            << 6578u << 0 << false << false << IDYES << 7801u << 1 << uint(CK_SEND_AND_RECEIVE) << 0u;
        // Here the computer is connected but the user chose to work offline, so question 7810 is
        // expected instead of 7801.
        QTest::newRow("work offline: asks to sign on, host connects, receives")
            << 6593u << 0 << true << true << IDYES << 7810u << 1 << uint(CK_RECEIVE) << 0u;
        QTest::newRow("not connected: sends after the host connects")
            << 6592u << 0 << false << false << IDYES << 7801u << 1 << uint(CK_SEND) << 0u;
        QTest::newRow("question skipped: host connects, checks")
            << 6578u << 1 << false << false << 0 << 0u << 1 << uint(CK_SEND_AND_RECEIVE) << 0u;
        // The host answers 0, so no run starts and the receive is kept as pending action 3 until a
        // connection is reported.
        QTest::newRow("host cannot connect: the action waits")
            << 6593u << 1 << false << false << 0 << 0u << 0 << uint(CK_NONE) << 3u;
        // Declining ends it before the host is asked. That is why the host answer is -1 and
        // nothing is left pending, unlike in the row above, where the host was asked and failed.
        QTest::newRow("user declines: no request, nothing waits")
            << 6578u << 0 << false << false << IDNO << 7801u << -1 << uint(CK_NONE) << 0u;
    }

    // Follows one command through the question to the user, the request to the host and the host's
    // report. For the first row: Yes to 7801, one request answered with 1, one report, no pending
    // action, and a CK_SEND_AND_RECEIVE run.
    void offlineRoad()
    {
        QFETCH(uint, command);
        QFETCH(int, skipQuestion);
        QFETCH(bool, connected);
        QFETCH(bool, workOffline);
        QFETCH(int, userAnswer);
        QFETCH(uint, question);
        QFETCH(int, hostAnswer);
        QFETCH(uint, runKind);
        QFETCH(uint, pendingAfter);
        SkipConnectQuestion(skipQuestion);
        Offline(connected, workOffline);
        // An answer is queued only where a question is due. One left over would hide a question
        // that was not asked.
        if (userAnswer)
            MessageBoxScript::Push(userAnswer);
        if (hostAnswer >= 0)
            m_main->answers << hostAnswer;

        QVERIFY(m_frame->Commands()->OnCommand(command));

        QCOMPARE(askedTexts(), question ? QStringList{CStringTable::Load(question)} : QStringList{});
        if (hostAnswer < 0) {
            QVERIFY(m_main->requesters.isEmpty());
        } else {
            QCOMPARE(m_main->requesters, QList<QObject*>{m_frame.data()});
            // The host's report comes later, through the event loop, so it has to be waited for.
            // Before it arrives the pending action is not settled and the checks below would be
            // too early.
            QTRY_COMPARE(m_frame->connectStatusSeen, 1);
        }
        QCOMPARE(m_frame->Commands()->GetPendingConnectAction(), pendingAfter);
        // True if the connection was there from the start or the host has just made it. In the
        // "work offline" row both hold; in the declined row neither does.
        QCOMPARE(Comm()->IsConnectedToInternet(), connected || hostAnswer == 1);
        // Comes last because it stops the run it asks about.
        QCOMPARE(StoppedRunKind(), runKind);
    }

    void checkTwiceOfflineLeavesOnePendingAction()
    {
        SkipConnectQuestion(1);
        Offline(false, false);
        // One refusal for each of the three commands below, so every request fails and its action
        // has to wait.
        m_main->answers << 0 << 0 << 0;
        CMailboxCommands* commands = m_frame->Commands();
        commands->OnCommand(6578);
        commands->OnCommand(6578);
        // Both reports must be in before the pending action is read. The second request replaced
        // the first with the same value, so it is still 1 and not a queue of two.
        QTRY_COMPARE(m_frame->connectStatusSeen, 2);
        QCOMPARE(m_main->requesters.size(), 2);
        QCOMPARE(commands->GetPendingConnectAction(), 1u);
        // The last request is the one that waits.
        commands->OnCommand(6593);
        QTRY_COMPARE(m_frame->connectStatusSeen, 3);
        // The receive has overwritten the waiting check: there is room for one pending action, and
        // 3 takes the place of 1.
        QCOMPARE(commands->GetPendingConnectAction(), 3u);
        QVERIFY(!Comm()->IsCommunicating());

        // The connection comes: one receive runs, and a second report runs nothing more.
        SendWindowMessage(m_frame, WM_HX_CONNECT_STATUS(), 1);
        QVERIFY(Comm()->IsCommunicating());
        // The action is cleared as it is run. If it stayed set, the second report below would
        // start the same receive again.
        QCOMPARE(commands->GetPendingConnectAction(), 0u);
        QCOMPARE(StoppedRunKind(), uint(CK_RECEIVE));
        // The run was stopped by the check before, so anything communicating after this message
        // would have been started by it. With nothing pending the frame answers 0.
        QCOMPARE(SendWindowMessage(m_frame, WM_HX_CONNECT_STATUS(), 1), 0);
        QVERIFY(!Comm()->IsCommunicating());
    }

    void connectedRunsAtOnceAndClearsAnOutboxSelection_data()
    {
        QTest::addColumn<uint>("command");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<bool>("clears");
        QTest::addColumn<uint>("runKind");
        QTest::newRow("check, Outbox listed") << 6578u << "outbox" << true << uint(CK_SEND_AND_RECEIVE);
        QTest::newRow("send, Outbox listed") << 6592u << "outbox" << true << uint(CK_SEND);
        // A receive sends nothing from the Outbox, so the selection there may stay. The two
        // commands that also send must let go of it first.
        QTest::newRow("receive, Outbox listed") << 6593u << "outbox" << false << uint(CK_RECEIVE);
        QTest::newRow("check, Inbox listed") << 6578u << "inbox" << false << uint(CK_SEND_AND_RECEIVE);
    }

    // With the connection there, the command neither asks the user nor turns to the host; it
    // starts the run directly. The log holds the one extra step, the cleared selection, or
    // nothing.
    void connectedRunsAtOnceAndClearsAnOutboxSelection()
    {
        QFETCH(uint, command);
        QFETCH(QString, listed);
        QFETCH(bool, clears);
        QFETCH(uint, runKind);
        Offline(true, false);
        m_panes.listFolder = Folder(listed);
        m_panes.selected = 1;
        m_frame->Commands()->OnCommand(command);
        QCOMPARE(m_panes.log, clears ? QStringList{"list.SelectNone"} : QStringList{});
        QVERIFY(m_main->requesters.isEmpty());
        QVERIFY(MessageBoxScript::AskedQuestions().isEmpty());
        QCOMPARE(StoppedRunKind(), runKind);
    }

    // ---- Compact Folders -----------------------------------------------------------------------

    void compactWithOpenMessageWindowsAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("no: both stay open, nothing compacted") << IDNO;
        QTest::newRow("yes: closed, compacted, list shown again") << IDYES;
    }

    void compactWithOpenMessageWindowsAsksFirst()
    {
        QFETCH(int, answer);
        const FolderID inbox = Folder(QStringLiteral("inbox"));
        for (const char* subject : {"first", "second"}) {
            // The message is added and looked up in one step. Had adding failed, the invalid id
            // would find no info, and the check fails instead of opening a window on nothing.
            const auto info = GetMessageMgr()->GetMessageInfo(inbox, Add(inbox, subject));
            QVERIFY(info && GetMessageFrameMgr().OpenReadWindow(info.get()));
        }
        QCOMPARE(GetMessageFrameMgr().Frames().size(), 2);
        m_panes.treeFolder = inbox;
        // Queued beforehand, because the question is answered while OnCommand is still running.
        MessageBoxScript::Push(answer);

        m_frame->Commands()->OnCommand(6594);

        QCOMPARE(askedTexts(), QStringList{CStringTable::Load(7737)});
        // Must hold for both answers: after No it was not given up, after Yes it has been given
        // back by the time the command returns.
        QVERIFY(Comm()->IsCommunicationEnabled());
        if (answer == IDNO) {
            QCOMPARE(GetMessageFrameMgr().Frames().size(), 2);
            QCOMPARE(DialogScript::TimesAsked(QLatin1String(CCompactProgressDlg::kScriptName)), 0);
            QVERIFY(m_panes.log.isEmpty());
        } else {
            // The windows must be gone before the store is compacted. The list is then told to
            // show the tree's folder again, and this is the only thing the panes are asked to do.
            QVERIFY(!GetMessageFrameMgr().HasOpenFrames());
            QCOMPARE(DialogScript::TimesAsked(QLatin1String(CCompactProgressDlg::kScriptName)), 1);
            QCOMPARE(m_panes.log, QStringList{QStringLiteral("list.ShowFolder %1").arg(inbox)});
        }
    }

    // Unlike the other disabled commands, which do nothing, this one explains itself: sent while a
    // receive is running, it shows text 7800 and does not open the compacting dialog. The
    // communication stays enabled, so the running receive is not cut off.
    void compactWhileReceivingIsRefused()
    {
        Offline(true, false);
        QVERIFY(Comm()->ReceiveNow(false, true));
        QVERIFY(!m_frame->Commands()->IsEnabled(6594));
        MessageBoxScript::Push(IDOK);
        m_frame->Commands()->OnCommand(6594);
        QCOMPARE(askedTexts(), QStringList{CStringTable::Load(7800)});
        QCOMPARE(DialogScript::TimesAsked(QLatin1String(CCompactProgressDlg::kScriptName)), 0);
        QVERIFY(Comm()->IsCommunicationEnabled());
    }

    // ---- Save As -------------------------------------------------------------------------------

    void saveAsWritesTheSelectedMessageAsText()
    {
        QTemporaryDir dir;
        const FolderID inbox = Folder(QStringLiteral("inbox"));
        m_panes.selected = 1;
        m_panes.selectedFolder = inbox;
        m_panes.selectedMessage = Add(inbox, "Quarterly figures");

        // An empty name stands for a cancelled chooser. The folder must still be empty afterwards,
        // so the command may not create a file before it has a name.
        FileDialogScript::Push(QString());
        m_frame->Commands()->OnCommand(57604);
        QVERIFY(QDir(dir.path()).isEmpty());
        // Given without a suffix on purpose: the command has to add one, and the file looked for
        // below is figures.txt.
        FileDialogScript::Push(dir.filePath(QStringLiteral("figures")));
        m_frame->Commands()->OnCommand(57604);

        const auto asked = FileDialogScript::AskedQuestions();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[1].kind, FileDialogScript::EKind::Save);
        QCOMPARE(asked[1].caption, QStringLiteral("Save Message As"));
        QVERIFY(asked[1].filter.contains(QLatin1String("*.txt")));
        QFile saved(dir.filePath(QStringLiteral("figures.txt")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("Quarterly figures"));
    }

    void saveAsAsksBeforeReplacingTheFileTheSuffixNames()
    {
        // The real chooser: "notes" typed where "notes.txt" exists must ask, and No keeps the file.
        QTemporaryDir dir;
        const QString existing = dir.filePath(QStringLiteral("notes.txt"));
        QFile f(existing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
        f.close();
        const FolderID inbox = Folder(QStringLiteral("inbox"));
        m_panes.selected = 1;
        m_panes.selectedFolder = inbox;
        m_panes.selectedMessage = Add(inbox, "Replace nothing");
        bool asked = false;
        // Set up before the command, which blocks in the chooser until it closes. A modal window
        // that is not the chooser is closed at once, so the test fails at the asked check and does
        // not hang.
        ModalTest::WhenModalOpens([&](QWidget* w) {
            auto* chooser = qobject_cast<QFileDialog*>(w);
            if (!chooser) {
                w->close();
                return;
            }
            // The replace question is a modal box of its own, over the chooser.
            auto* watch = new QTimer;
            // The accept call below does not return while the replace box is open, so the box has
            // to be answered from a timer that keeps firing inside the box's own event loop.
            watch->setInterval(5);
            QObject::connect(watch, &QTimer::timeout, watch, [watch, &asked] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    // Stopped before the click, so that a later tick cannot answer another box.
                    // The timer has no parent and removes itself.
                    watch->stop();
                    watch->deleteLater();
                    asked = box->text().contains(QLatin1String("notes.txt"));
                    box->button(QMessageBox::No)->click();
                }
            });
            watch->start();
            chooser->setDirectory(dir.path());
            chooser->selectFile(QStringLiteral("notes"));
            // QFileDialog makes accept protected, while QDialog has it public. The call is
            // virtual, so the file dialog's own version still runs, with its question about
            // replacing.
            static_cast<QDialog*>(chooser)->accept();
            // Answering No leaves the chooser open, so it is dismissed here; otherwise the command
            // would not return.
            chooser->reject();
        });
        m_frame->Commands()->OnCommand(57604);
        QVERIFY(asked);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep me"));
    }

    // The chosen folder does not exist, so the file cannot be opened for writing. The failure must
    // reach the user as one message, text 7973, which the queued OK closes.
    void aFailedSaveAsSaysSo()
    {
        const FolderID inbox = Folder(QStringLiteral("inbox"));
        m_panes.selected = 1;
        m_panes.selectedFolder = inbox;
        m_panes.selectedMessage = Add(inbox, "Nowhere to go");
        FileDialogScript::Push(QStringLiteral("/nonexistent-folder/figures.txt"));
        MessageBoxScript::Push(IDOK);
        m_frame->Commands()->OnCommand(57604);
        QCOMPARE(askedTexts(), QStringList{CStringTable::Load(7973)});
    }

    // ---- Find Next in the host's menu ------------------------------------------------------------

    void findNextFollowsTheActiveChild()
    {
        QMenu* edit = m_main->EditMenu();
        // Joins the command ids of the menu's entries in order, so one comparison shows both the
        // place of Find Next and that it is there once.
        auto titles = [edit] {
            QStringList t;
            for (QAction* a : edit->actions())
                t << QString::number(a->data().toUInt());
            return t.join(QLatin1Char(' '));
        };
        QTRY_VERIFY(m_frame->Commands()->IsFindNextInserted());
        // Find Next belongs directly after Find, not at the end. The ids of the host's own
        // entries, 57636 and 53999, are there with or without it.
        QCOMPARE(titles(), QStringLiteral("57636 6591 53999"));
        QCOMPARE(edit->actions().at(1)->text(), CStringTable::Load(7673));

        // Another window comes to the front: the entry goes; back again: it is there once.
        QMdiSubWindow* other = m_main->GetMdiArea()->addSubWindow(new QWidget);
        other->show();
        m_main->GetMdiArea()->setActiveSubWindow(other);
        QTRY_VERIFY(!m_frame->Commands()->IsFindNextInserted());
        QCOMPARE(titles(), QStringLiteral("57636 53999"));
        m_main->GetMdiArea()->setActiveSubWindow(m_frame->GetMdiSubWindow());
        QTRY_VERIFY(m_frame->Commands()->IsFindNextInserted());
        // The frame is already active, so this is a second report of the same state. It must not
        // put in a second entry.
        m_frame->Commands()->OnActivateFrame(true);
        QCOMPARE(titles(), QStringLiteral("57636 6591 53999"));

        // Chosen while the list has a search: the list finds the next match.
        Apply(QStringLiteral("rows=2 tree=inbox search"));
        // The entry's state is refreshed as the menu opens, after the search was set. Without this
        // it could still be disabled, and triggering a disabled action does nothing.
        emit edit->aboutToShow();
        edit->actions().at(1)->trigger();
        QCOMPARE(m_panes.log, QStringList{"list.FindNext"});

        // The window goes: so does its entry.
        delete m_frame->GetOuterWindow();
        QCOMPARE(titles(), QStringLiteral("57636 53999"));
    }
};

QTEST_MAIN(TestMailboxCommands)
#include "tst_mailboxcommands.moc"
