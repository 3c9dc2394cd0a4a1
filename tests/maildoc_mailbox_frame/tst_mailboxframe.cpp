// The mailbox window on a real engine store, opened the way the host opens it (command 602) in an
// offscreen MDI area, with panes that write down what the frame asks of them.

#include "StandInPanes.h"
#include "TestHost.h"
#include "config/CMail.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/base/MailMessageBox.h"
#include "maildoc/folders/FolderTreeMessages.h"
#include "maildoc/mailbox/CMailboxDoc.h"
#include "maildoc/mailbox/CMailboxFrame.h"
#include "maildoc/mailbox/CMailboxStatusBar.h"
#include "maildoc/messagelist/MessageListMessages.h"
#include "maildoc/shell/MailDocComponent.h"
#include "maileng/CMailCommunicator.h"
#include "maileng/CMailEngine.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "suite/CBaseMultiDocTemplate.h"
#include "suite/CCustomStatusBar.h"
#include "suite/CProfileReg.h"
#include "suite/CStringTable.h"
#include "suite/VMessageBox.h"
#include "suite/VTips.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

namespace {
// The settings section that the tests below read and write window sizes in.
const QString kSection = QStringLiteral("MailDoc");

// Builds a whole message with CRLF line ends, as mail transport has them. The blank line after
// Content-Type ends the headers; without it the body would be read as more headers. The html flag
// changes just the content type and the body.
std::string rawMessage(const char* subject, bool html = false)
{
    std::string raw = "From: Ada <ada@example.org>\r\nTo: me@example.org\r\nSubject: ";
    raw += subject;
    raw += "\r\nDate: Mon, 21 Dec 2026 09:00:00 +0000\r\nMIME-Version: 1.0\r\n";
    raw += html ? "Content-Type: text/html; charset=utf-8\r\n\r\n<p>Hello <b>there</b></p>\r\n"
                : "Content-Type: text/plain; charset=utf-8\r\n\r\nHello there\r\n";
    return raw;
}

// A POP3 server that accepts and never greets: a receive against it runs until cancelled.
class StalledServer
{
public:
    // Port 0 lets the system pick a free port, so runs side by side do not collide; Port() tells
    // which one it was.
    StalledServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One newConnection signal can stand for several waiting clients, so the queue is
            // drained until it gives null. The sockets stay children of m_server, which deletes
            // them; m_held is a list of plain pointers and owns nothing.
            while (QTcpSocket* s = m_server.nextPendingConnection())
                m_held.push_back(s);
        });
    }
    int Port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    QList<QTcpSocket*> m_held;
};
} // namespace

// init() builds a host and installs the recording panes. A test then calls StartComponent(),
// changes settings or the profile if it needs to, and calls Open(). From there it drives the frame
// with window messages or direct calls and compares what the panes wrote into m_log. Stored sizes
// must be written before Open(), because the frame takes them up as it opens.
class TestMailboxFrame : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    TPaneLog m_log;
    TStandIns m_panes;
    // Set by StartComponent(); Settings() reads it, so a test must start the component before it
    // touches the stored settings.
    QString m_profile;
    // Raised before it is used, so the first profile is frame1 and the next frame2. No two tests
    // in one run share a store.
    int m_run = 0;

    CProfileReg Settings() const { return CProfileReg(m_profile); }

    // A fresh profile of its own for every test: store, settings and all.
    void StartComponent(int pop3Port = 0)
    {
        m_profile = QStringLiteral("frame%1").arg(++m_run);
        CMail mail;
        mail.Load(m_profile.toStdString());
        mail.SetCheckDefaultMailClient(false);
        mail.SetOfferAccountSetup(false);
        mail.SetName("me@example.org");
        // Port 0 means a profile without any account. firstListLoadReceivesOnce passes a real port
        // and gets one account that points at its local server.
        if (pop3Port) {
            CMailServer pop;
            pop.SetAccountName("stalled");
            pop.SetIncomingServer("127.0.0.1");
            pop.SetPortNumber(pop3Port);
            pop.SetSecurity(SEC_NONE);
            pop.SetUserName("me");
            mail.SetServers({pop});
        }
        QVERIFY(mail.Save(m_profile.toStdString()));
        // InitializeDocComponent() is given no name, so the profile has to be saved and made the
        // default before it runs.
        CProfileReg::SetDefaultProfileName(m_profile);
        QCOMPARE(MailDocComponent::InitializeDocComponent(), 1);
        MailDocComponent::LoadDocTemplate();
    }

    // The template's document list is how the tests tell whether a mailbox window exists.
    CBaseMultiDocTemplate* Mailbox() const { return CBaseMultiDocTemplate::GetDocTemplate(600); }

    // Null when there is no template, no document or no frame of this type. Tests wait on !Frame()
    // to see that the window has gone.
    CMailboxFrame* Frame() const
    {
        CBaseMultiDocTemplate* t = Mailbox();
        if (!t || t->GetDocuments().empty())
            return nullptr;
        return qobject_cast<CMailboxFrame*>(t->GetDocuments().front()->GetFirstFrame());
    }

    // Returns null if the command answers anything but 1, so a test checks one pointer for both
    // the command and the window.
    CMailboxFrame* Open()
    {
        if (MailDocComponent::ProcessCommandID(602) != 1)
            return nullptr;
        return Frame();
    }

    // Stores a message directly through the message manager, without a server. The new message is
    // unread unless the caller says otherwise, and the frame is not told about it here.
    MessageID Add(FolderID folder, const char* subject, bool html = false, bool unread = true,
                  MailDate received = NULL_MAIL_DATE)
    {
        MessageID id = INVALID_MESSAGE_ID;
        if (!GetMessageMgr()->AddRawMessageToFolder(rawMessage(subject, html), folder, id, received, unread))
            return INVALID_MESSAGE_ID; // the caller's checks of the id fail then
        return id;
    }

    // Fetches a new record on each call and gives it to the caller. A record already held does not
    // show later changes in the store, so checks for a changed state call this again. Null means
    // the folder has no such message.
    std::unique_ptr<CMessageInfo> Info(FolderID folder, MessageID id) const
    {
        return GetMessageMgr()->GetMessageInfo(folder, id);
    }

    // Passes the record's address as the message parameter, the way the list pane does its
    // reporting to the frame. Some callers pass a temporary that dies at the end of the statement,
    // so the frame may use the pointer only while the message is being handled.
    static void Select(CMailboxFrame* frame, const CMessageInfo* info)
    {
        SendWindowMessage(frame, WM_MBX_MESSAGE_SELECTED, 0, reinterpret_cast<std::intptr_t>(info));
    }

    FolderID Inbox() const { return GetMailFolderTree()->GetInboxFolderID(); }
    FolderID Trash() const { return GetMailFolderTree()->GetTrashFolderID(); }

private slots:
    void initTestCase() { SetVTipsEnabled(false); }

    void init()
    {
        // The host window comes first and gets a fixed size, since the MDI area inside it decides
        // how far stored window sizes are clamped.
        m_host = std::make_unique<TestHost>();
        m_host->MainWnd()->resize(1000, 700);
        m_host->MainWnd()->show();
        m_log = {};
        MailboxPanes::SetCurrent(StandInFactories(&m_log, &m_panes));
    }

    void cleanup()
    {
        // Whatever a test left, closing the windows must not ask about the Trash.
        if (CMail* mail = GetMailEngine().ProfileIsOpen() == OPR_OPEN ? GetMailProfile() : nullptr)
            mail->SetEmptyTrash(false);
        // The host goes first, so its windows close while the component and the engine are still
        // up. The pane factories are reset after that, when no frame is left to use them.
        m_host.reset();
        MailDocComponent::ShutdownDocComponent();
        MailboxPanes::ResetCurrent();
        // Both lists are emptied: an unused answer would be given to the next test's question, and
        // old questions would spoil its counts.
        MessageBoxScript::Clear();
        MessageBoxScript::ClearAsked();
    }

    // ---- Position and sizes --------------------------------------------------------------------

    void clampedIntoTheArea_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<bool>("tabbed");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("fits") << QSize(400, 300) << false << QRect(5, 5, 400, 300);
        // The test's area is 800 by 600. The window starts at 5,5 and keeps 5 pixels free on the
        // far side too, so the widest is 800 - 10 = 790 and the highest 600 - 10 = 590. Width and
        // height are limited separately: here 300 stays as stored.
        QTest::newRow("too wide") << QSize(5000, 300) << false << QRect(5, 5, 790, 300);
        QTest::newRow("too wide and high") << QSize(5000, 5000) << false << QRect(5, 5, 790, 590);
        // With tabs the margins are larger: 800 - 25 = 775 and 600 - 35 = 565.
        QTest::newRow("tabbed margins") << QSize(5000, 5000) << true << QRect(5, 5, 775, 565);
        QTest::newRow("tabbed, fits") << QSize(400, 300) << true << QRect(5, 5, 400, 300);
        // The limit itself is still allowed, so a size of exactly 790 by 590 comes back unchanged.
        QTest::newRow("exactly to the edge") << QSize(790, 590) << false << QRect(5, 5, 790, 590);
    }

    void clampedIntoTheArea()
    {
        QFETCH(QSize, stored);
        QFETCH(bool, tabbed);
        QFETCH(QRect, expected);
        QCOMPARE(CMailboxFrame::ClampWindowRect(stored, QSize(800, 600), tabbed), expected);
    }

    void opensAtStoredSizeClampedIntoTheMdiArea()
    {
        StartComponent();
        CProfileReg reg = Settings();
        reg.WriteProfileInt(kSection, QStringLiteral("MbxFrame_Width"), 5000);
        reg.WriteProfileInt(kSection, QStringLiteral("MbxFrame_Height"), 420);
        // Both pane sizes share one integer: the tree's width in the upper 16 bits, the list's
        // height in the lower 16. Here that is 180 and 150, which the two getters must give back
        // below.
        reg.WriteProfileInt(kSection, QStringLiteral("MbxFrame_PaneSizes"), (180 << 16) | 150);
        CMailboxFrame* frame = Open();
        QVERIFY(frame);
        QMdiSubWindow* sub = frame->GetMdiSubWindow();
        QVERIFY(sub);
        // The area is measured, not assumed, because the host's own bars take part of its 1000 by
        // 700.
        const QSize area = sub->mdiArea()->viewport()->size();
        // The stored width of 5000 is cut to the area less 5 pixels on both sides, while the
        // height of 420 fits and is kept.
        QCOMPARE(sub->geometry(), QRect(5, 5, area.width() - 10, 420));
        QCOMPARE(frame->GetLeftPaneWidth(), 180);
        QCOMPARE(frame->GetUpperPaneHeight(), 150);
    }

    void withoutStoredSizeTheUsualPlaceAndDefaultPanes()
    {
        StartComponent();
        CMailboxFrame* frame = Open();
        QVERIFY(frame);
        // False here means that no stored size was found, so the window's place is left to the MDI
        // area.
        QVERIFY(!frame->GenerateDefaultWindowPos());
        QMdiSubWindow* sub = frame->GetMdiSubWindow();
        QVERIFY(sub && sub->isVisible());
        // The default pane sizes: a fifth of the width for the tree, half of the height for the list.
        const QSize client = frame->GetOuterSplitter()->size();
        // The 8 pixels leave room for the splitter handle and rounding. For a client width of 900
        // the target is 180, and 172 to 188 would pass.
        QVERIFY2(qAbs(frame->GetLeftPaneWidth() - client.width() / 5) <= 8,
                 qPrintable(QStringLiteral("%1 of %2").arg(frame->GetLeftPaneWidth()).arg(client.width())));
        // Just the first three calls are compared: the tree is initialized before the list, and
        // the preview then starts in its HTML display. Later calls do not matter to this test.
        QCOMPARE(m_log.calls.mid(0, 3),
                 (QStringList{QStringLiteral("tree.Initialize"), QStringLiteral("list.Initialize"),
                              QStringLiteral("UseHTMLDisplay")}));
    }

    void closingWritesSizesUnlessMinimized_data()
    {
        QTest::addColumn<bool>("minimized");
        QTest::newRow("normal") << false;
        QTest::newRow("minimized") << true;
    }

    void closingWritesSizesUnlessMinimized()
    {
        QFETCH(bool, minimized);
        StartComponent();
        CProfileReg reg = Settings();
        // These values differ from the 640 by 480 set further down, so the final check can tell a
        // fresh write from an untouched setting.
        reg.WriteProfileInt(kSection, QStringLiteral("MbxFrame_Width"), 700);
        reg.WriteProfileInt(kSection, QStringLiteral("MbxFrame_Height"), 500);
        reg.WriteProfileInt(kSection, QStringLiteral("MbxFrame_PaneSizes"), (120 << 16) | 200);
        CMailboxFrame* frame = Open();
        QVERIFY(frame);
        QMdiSubWindow* sub = frame->GetMdiSubWindow();
        sub->setGeometry(20, 30, 640, 480);
        QTRY_COMPARE(frame->GetOuterWindow()->size(), QSize(640, 480));
        // Read while the window is still normal. They are the expected values of the unminimized
        // case, packed again as width << 16 | height.
        const int left = frame->GetLeftPaneWidth();
        const int upper = frame->GetUpperPaneHeight();
        if (minimized) {
            sub->showMinimized();
            QTRY_VERIFY(frame->IsIconic());
        }
        // The guard turns null when the sub-window is deleted. That may need the event loop, hence
        // the waiting check after CloseFrame().
        QPointer<QMdiSubWindow> guard(sub);
        frame->CloseFrame();
        QTRY_VERIFY(!guard);
        QVERIFY(Mailbox()->GetDocuments().empty());
        const int width = reg.GetProfileInt(kSection, QStringLiteral("MbxFrame_Width"), 0);
        const int height = reg.GetProfileInt(kSection, QStringLiteral("MbxFrame_Height"), 0);
        const int panes = reg.GetProfileInt(kSection, QStringLiteral("MbxFrame_PaneSizes"), 0);
        if (minimized) {
            // A minimized window has no useful size of its own, so all three settings must still
            // hold what was stored before opening.
            QCOMPARE(width, 700);
            QCOMPARE(height, 500);
            QCOMPARE(panes, (120 << 16) | 200);
        } else {
            QCOMPARE(width, 640);
            QCOMPARE(height, 480);
            QCOMPARE(panes, (left << 16) | upper);
        }
    }

    // Closed maximized, it opens maximized again, and its restored size is kept meanwhile.
    void reopensMaximizedWhenClosedMaximized()
    {
        StartComponent();
        CProfileReg reg = Settings();
        reg.WriteProfileInt(kSection, QStringLiteral("MbxFrame_Width"), 640);
        reg.WriteProfileInt(kSection, QStringLiteral("MbxFrame_Height"), 480);
        CMailboxFrame* frame = Open();
        QVERIFY(frame);
        QPointer<QMdiSubWindow> sub(frame->GetMdiSubWindow());
        sub->showMaximized();
        QTRY_VERIFY(sub->isMaximized());
        frame->CloseFrame();
        QTRY_VERIFY(!sub);
        // The width written is the restored one, 640, not that of the maximized window. Otherwise
        // going back to normal after reopening would have no smaller size to return to.
        QCOMPARE(reg.GetProfileInt(kSection, QStringLiteral("MbxFrame_Width"), 0), 640);
        QCOMPARE(reg.GetProfileInt(kSection, QStringLiteral("MbxFrame_Maximized"), 0), 1);

        // Second round: the window comes back maximized, is set to normal and closed. The third
        // opening must then be normal, which shows that closing also takes the maximized flag
        // back.
        frame = Open();
        QVERIFY(frame);
        sub = frame->GetMdiSubWindow();
        QTRY_VERIFY(sub->isMaximized());
        sub->showNormal();
        QTRY_VERIFY(!sub->isMaximized());
        frame->CloseFrame();
        QTRY_VERIFY(!sub);
        frame = Open();
        QVERIFY(frame);
        QVERIFY(!frame->GetMdiSubWindow()->isMaximized());
        frame->CloseFrame();
    }

    void aPaneThatCannotBeMadeOpensNoWindowAndKeepsTheSizes()
    {
        StartComponent();
        Settings().WriteProfileInt(kSection, QStringLiteral("MbxFrame_Width"), 654);
        // Replaces the factories from init() with a set whose preview pane cannot be made.
        MailboxPanes::SetCurrent(StandInFactories(&m_log, &m_panes, QStringLiteral("preview")));
        QCOMPARE(MailDocComponent::ProcessCommandID(602), 0);
        // A failed opening must leave neither a document nor an empty sub-window behind, and must
        // not write a size over the stored 654.
        QVERIFY(Mailbox()->GetDocuments().empty());
        QVERIFY(m_host->MainWnd()->GetMdiArea()->subWindowList().isEmpty());
        QCOMPARE(Settings().GetProfileInt(kSection, QStringLiteral("MbxFrame_Width"), 0), 654);
    }

    // ---- Previewing ----------------------------------------------------------------------------

    void previewFollowsTheRecord_data()
    {
        // The kind serves twice: it is the subject of the stored message, which the header call
        // repeats, and it picks the change made to the record before it is selected.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("opened");
        QTest::newRow("plain") << "plain" << QStringList{"SetHeader plain", "UsePlainDisplay", "ShowFile"}
                               << true;
        QTest::newRow("html") << "html" << QStringList{"SetHeader html", "UseHTMLDisplay", "ShowFile"}
                              << true;
        // A locked message is not opened: the header is cleared and a notice takes the place of
        // the text.
        QTest::newRow("being sent") << "locked"
                                    << QStringList{"ClearHeader", "UseHTMLDisplay", "ShowLockedNotice"}
                                    << false;
        // Here the header is filled from the record before the opening fails, so SetHeader still
        // comes first and the empty page follows.
        QTest::newRow("cannot be opened")
            << "unknown" << QStringList{"SetHeader unknown", "ShowEmpty"} << false;
    }

    void previewFollowsTheRecord()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, calls);
        QFETCH(bool, opened);
        StartComponent();
        CMailboxFrame* frame = Open();
        QVERIFY(frame);
        const MessageID id = Add(Inbox(), kind.toUtf8().constData(), kind == QLatin1String("html"));
        std::unique_ptr<CMessageInfo> info = Info(Inbox(), id);
        QVERIFY(info);
        // This changes the record in memory, not the store. The frame must go by the record it is
        // handed.
        if (kind == QLatin1String("locked"))
            info->SetState(MS_LOCKED);
        // An id 1000 above the one just added belongs to no message in this new store, so opening
        // it fails.
        if (kind == QLatin1String("unknown"))
            info->SetMessageID(id + 1000);
        // Drops the calls made while the window opened, so the next Take() holds just what the
        // selection caused.
        m_log.Take();
        Select(frame, info.get());
        QCOMPARE(m_log.Take(), calls);
        QCOMPARE(frame->GetPreviewedMessageID(), opened ? id : INVALID_MESSAGE_ID);
        QCOMPARE(frame->GetPreviewedFolderID(), opened ? Inbox() : INVALID_FOLDER_ID);
        if (opened)
            QVERIFY2(QFileInfo::exists(m_log.lastFile), qPrintable(m_log.lastFile));
    }

    void sameMessageTwiceIsNotReopenedAnotherClosesTheFirst()
    {
        StartComponent();
        CMailboxFrame* frame = Open();
        QVERIFY(frame);
        const MessageID first = Add(Inbox(), "first");
        const MessageID second = Add(Inbox(), "second");
        std::unique_ptr<CMessageInfo> a = Info(Inbox(), first);
        std::unique_ptr<CMessageInfo> b = Info(Inbox(), second);

        Select(frame, a.get());
        // Kept aside because lastFile is overwritten when the second message is shown.
        const QString firstFile = m_log.lastFile;
        QVERIFY(QFileInfo::exists(firstFile));
        m_log.Take();
        Select(frame, a.get());
        // Selecting the message already shown must reach no pane at all, not even to set the
        // header again.
        QVERIFY(m_log.Take().isEmpty());

        // Had the first been opened twice, one close would leave its files behind.
        Select(frame, b.get());
        QCOMPARE(frame->GetPreviewedMessageID(), second);
        QVERIFY(!QFileInfo::exists(firstFile));
        // Closing returns false because the frame has already closed it. A true here would mean
        // that an opening was left over.
        QVERIFY(!GetMessageMgr()->CloseMessage(Inbox(), first));
        QVERIFY(QFileInfo::exists(m_log.lastFile));
    }

    void noSelectionAndFolderChangeCloseThePreview()
    {
        StartComponent();
        CMailboxFrame* frame = Open();
        QVERIFY(frame);
        std::unique_ptr<CMessageInfo> info = Info(Inbox(), Add(Inbox(), "shown"));
        Select(frame, info.get());
        const QString file = m_log.lastFile;
        m_log.Take();
        // Without a selection the frame clears both header and text, and closing the message
        // removes its file.
        SendWindowMessage(frame, WM_MBX_NO_SELECTION);
        QCOMPARE(m_log.Take(), (QStringList{"ClearHeader", "ShowEmpty"}));
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(frame->GetPreviewedMessageID(), INVALID_MESSAGE_ID);

        Select(frame, info.get());
        QVERIFY(QFileInfo::exists(m_log.lastFile));
        m_log.Take();
        SendWindowMessage(frame, WM_MBX_FOLDER_SELECTED, 0, Trash());
        // A folder change is passed to the list and nothing is sent to the preview panes, yet the
        // previewed message is closed: its file is gone and the id is reset.
        QCOMPARE(m_log.Take(), QStringList{QStringLiteral("list.ShowFolder %1").arg(Trash())});
        QVERIFY(!QFileInfo::exists(m_log.lastFile));
        QCOMPARE(frame->GetPreviewedMessageID(), INVALID_MESSAGE_ID);

        // The frame does not open the message itself but hands the request to the list, which
        // knows the selected rows.
        SendWindowMessage(frame, WM_MBX_OPEN_SELECTION);
        QCOMPARE(m_log.Take(), QStringList{"list.OpenSelected"});
    }

    void markedReadAfterTheDelay_data()
    {
        QTest::addColumn<bool>("markAsRead");
        QTest::addColumn<bool>("unread");
        QTest::addColumn<bool>("timer");
        QTest::newRow("on, unread") << true << true << true;
        QTest::newRow("off") << false << true << false;
        QTest::newRow("already read") << true << false << false;
    }

    void markedReadAfterTheDelay()
    {
        QFETCH(bool, markAsRead);
        QFETCH(bool, unread);
        QFETCH(bool, timer);
        StartComponent();
        GetMailProfile()->SetMarkAsRead(markAsRead);
        // With zero seconds the timer fires as soon as the event loop runs. The check right after
        // Select() still finds it running, because no events are handled in between.
        GetMailProfile()->SetMarkAsReadSeconds(0);
        CMailboxFrame* frame = Open();
        QVERIFY(frame);
        const MessageID id = Add(Inbox(), "to read", false, unread);
        Select(frame, Info(Inbox(), id).get());
        QCOMPARE(frame->IsMarkAsReadTimerRunning(), timer);
        if (timer) {
            // Each try fetches a new record, so the change in the store is seen. The timer must
            // also stop once it has done its work.
            QTRY_VERIFY(!Info(Inbox(), id)->GetUnread());
            QVERIFY(!frame->IsMarkAsReadTimerRunning());
        } else {
            QCOMPARE(Info(Inbox(), id)->GetUnread(), unread);
        }
    }

    void changingThePreviewStopsTheMarkAsReadTimer()
    {
        StartComponent();
        GetMailProfile()->SetMarkAsRead(true);
        // A full minute cannot pass within the test, so if the timer has stopped, the change of
        // selection stopped it.
        GetMailProfile()->SetMarkAsReadSeconds(60);
        CMailboxFrame* frame = Open();
        QVERIFY(frame);
        const MessageID id = Add(Inbox(), "glanced at");
        Select(frame, Info(Inbox(), id).get());
        QVERIFY(frame->IsMarkAsReadTimerRunning());
        SendWindowMessage(frame, WM_MBX_NO_SELECTION);
        QVERIFY(!frame->IsMarkAsReadTimerRunning());
        QVERIFY(Info(Inbox(), id)->GetUnread());
    }

    void countsFollowTheShownFolder()
    {
        StartComponent();
        CMailboxFrame* frame = Open();
        QVERIFY(frame && frame->GetMailboxStatusBar());
        QVERIFY(frame->IsCountTimerRunning());
        CCustomStatusBar* bar = frame->GetMailboxStatusBar()->GetStatusBar();
        Add(Inbox(), "one");
        // Added as already read, which makes the expected text two messages with one unread.
        Add(Inbox(), "two", false, false);
        SendWindowMessage(frame, WM_MBX_FOLDER_SELECTED, 0, Inbox());
        QCOMPARE(bar->GetPaneText(0), QStringLiteral("2 message(s) (1 unread), 0 selected"));
        // Timer 669 keeps it current.
        Add(Inbox(), "three");
        // No message is sent to the frame after the third one is added, so the new text can come
        // only from the timer: 2 becomes 3, and 1 unread becomes 2.
        QTRY_COMPARE(bar->GetPaneText(0), QStringLiteral("3 message(s) (2 unread), 0 selected"));
        frame->CloseFrame();
        QTRY_VERIFY(!Frame());
    }

    // ---- Operations for the list and the tree ----------------------------------------------------

    void finishedOperationSelectsTheRecordedRowAndEndsTheWait()
    {
        StartComponent();
        CMailboxFrame* frame = Open();
        QVERIFY(frame);
        const MessageID a = Add(Inbox(), "a");
        const MessageID b = Add(Inbox(), "b");
        m_log.Take();
        // The last argument is the row to select once the deletion is done. The list is told
        // later, as SelectOnly 3, when the engine reports the end.
        frame->DeleteMessages(Inbox(), {a}, 3);
        QVERIFY(QGuiApplication::overrideCursor());
        // Reads calls directly, since the check is repeated until it holds and Take() would empty
        // the list on the first try.
        QTRY_COMPARE(m_log.calls, QStringList{"list.SelectOnly 3"});
        QVERIFY(!QGuiApplication::overrideCursor());
        // Deleting from the Inbox moves the message into the Trash rather than removing it.
        QVERIFY(!GetMessageMgr()->FolderIsEmpty(Trash()));

        // Marking selects nothing afterwards; an operation the engine refuses leaves no wait cursor.
        m_log.Take();
        frame->MarkMessages(Inbox(), {b}, false);
        QTRY_VERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(!Info(Inbox(), b)->GetUnread());
        // An empty list of messages is refused at once, so no end will be reported. The frame
        // itself has to take back the wait cursor and the row 1 it was given; 0xFFFFFFFF stands
        // for no row.
        frame->MoveMessages(Inbox(), {}, Trash(), 1);
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(frame->GetMessageToSelectAfterOperation(), 0xFFFFFFFFu);
        QVERIFY(m_log.Take().isEmpty());
    }

    // ---- Closing -------------------------------------------------------------------------------

    void prepareToCloseAsksAboutTheTrash_data()
    {
        QTest::addColumn<bool>("emptyTrashOption");
        QTest::addColumn<bool>("trashHasMail");
        QTest::addColumn<int>("answer"); // 0: no question expected
        QTest::addColumn<bool>("removeReadMail");
        // The expected results: whether PrepareToClose() lets the window close, whether the Trash
        // is emptied, and whether old read mail leaves the Inbox.
        QTest::addColumn<bool>("passes");
        QTest::addColumn<bool>("trashEmptied");
        QTest::addColumn<bool>("inboxCleaned");
        QTest::newRow("option off") << false << true << 0 << false << true << false << false;
        QTest::newRow("trash empty") << true << false << 0 << false << true << false << false;
        QTest::newRow("yes") << true << true << IDYES << false << true << true << false;
        QTest::newRow("no, clean inbox") << true << true << IDNO << true << true << false << true;
        // Cancel stops everything: even with removal of read mail switched on, the Inbox stays as
        // it is.
        QTest::newRow("cancel") << true << true << IDCANCEL << true << false << false << false;
    }

    void prepareToCloseAsksAboutTheTrash()
    {
        QFETCH(bool, emptyTrashOption);
        QFETCH(bool, trashHasMail);
        QFETCH(int, answer);
        QFETCH(bool, removeReadMail);
        QFETCH(bool, passes);
        QFETCH(bool, trashEmptied);
        QFETCH(bool, inboxCleaned);
        StartComponent();
        CMail* mail = GetMailProfile();
        mail->SetEmptyTrash(emptyTrashOption);
        mail->SetRemoveReadMail(removeReadMail);
        mail->SetRemoveReadMailDays(10);
        if (trashHasMail)
            Add(Trash(), "thrown away");
        // Read and old: what cleaning the Inbox takes away.
        const MessageID old = Add(Inbox(), "old and read", false, false, 946684800);
        CMailboxFrame* frame = Open();
        QVERIFY(frame);
        // Opens a preview, so the test can see from its file whether PrepareToClose() closed it.
        Select(frame, Info(Inbox(), old).get());
        const QString previewFile = m_log.lastFile;
        if (answer)
            MessageBoxScript::Push(answer);

        QCOMPARE(frame->PrepareToClose(), passes);
        // One question at most, and none when the option is off or the Trash is already empty.
        const auto asked = MessageBoxScript::AskedQuestions();
        QCOMPARE(asked.size(), answer ? 1 : 0);
        if (answer) {
            QCOMPARE(asked[0].text, CStringTable::Load(7734));
            QCOMPARE(asked[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);
        }
        // Registered with the communicator until it passes: registering again fails while it is.
        QCOMPARE(GetMailCommunicator()->RegisterNotificationWnd(frame), passes);
        // When the frame has passed, the registration just above succeeded and is the test's own,
        // so it is taken back. Otherwise it failed and the frame's own registration must stay.
        if (passes)
            (void)GetMailCommunicator()->UnregisterNotificationWnd(frame); // false: not registered
        // After a cancel the window lives on, so the file behind its preview must still be there.
        QCOMPARE(QFileInfo::exists(previewFile), !passes);
        // Emptying runs in the background and is waited for. In the other rows the Trash is empty
        // only if nothing was put there: mail cleaned out of the Inbox lands in the Trash, so
        // after that row it is not empty.
        if (trashEmptied)
            QTRY_VERIFY(GetMessageMgr()->TrashIsEmpty());
        else
            QCOMPARE(GetMessageMgr()->TrashIsEmpty(), !trashHasMail && !inboxCleaned);
        QCOMPARE(Info(Inbox(), old) == nullptr, inboxCleaned);
        QTRY_VERIFY(!QGuiApplication::overrideCursor());
    }

    void cancelAtTheTrashQuestionKeepsTheWindowAndRefusesExit()
    {
        StartComponent();
        GetMailProfile()->SetEmptyTrash(true);
        Add(Trash(), "thrown away");
        CMailboxFrame* frame = Open();
        QVERIFY(frame);
        MessageBoxScript::Push(IDCANCEL);
        QCOMPARE(MailDocComponent::CanExitApplication(), 0);
        // Gives a close that was merely posted the chance to happen, so the check that the frame
        // is still there means something.
        QCoreApplication::processEvents();
        QCOMPARE(Frame(), frame);
        QVERIFY(frame->GetOuterWindow()->isVisible());

        // Closing the window by hand asks the same question.
        MessageBoxScript::Push(IDCANCEL);
        frame->CloseFrame();
        // The list of questions keeps growing through the test: one from the exit request, one
        // from closing by hand, and a third after the answer No below.
        QCOMPARE(MessageBoxScript::AskedQuestions().size(), 2);
        QVERIFY(frame->GetOuterWindow()->isVisible());

        MessageBoxScript::Push(IDNO);
        // No keeps the Trash but lets the exit go on, and the window then closes without a further
        // call from the test.
        QCOMPARE(MailDocComponent::CanExitApplication(), 1);
        QTRY_VERIFY(!Frame());
        QCOMPARE(MessageBoxScript::AskedQuestions().size(), 3);
        GetMailProfile()->SetEmptyTrash(false);
    }

    void profileChangeClosesTheWindowWithoutFurtherQuestions()
    {
        StartComponent();
        GetMailProfile()->SetEmptyTrash(true);
        Add(Trash(), "thrown away");
        QVERIFY(Open());
        MessageBoxScript::Push(IDNO);
        // The question is asked and answered here. LoadNewProfile() must then close the window
        // without asking again, so the count stays at 1 and no scripted answer is left.
        QCOMPARE(MailDocComponent::CanChangeProfile(), 1);
        MailDocComponent::LoadNewProfile(m_profile.toUtf8().constData());
        QTRY_VERIFY(!Frame());
        QCOMPARE(MessageBoxScript::AskedQuestions().size(), 1);
        QCOMPARE(MessageBoxScript::Remaining(), 0);

        // Without the exit questions first, the profile change still closes the window.
        GetMailProfile()->SetEmptyTrash(false);
        QVERIFY(Open());
        MailDocComponent::LoadNewProfile(m_profile.toUtf8().constData());
        QTRY_VERIFY(!Frame());
        // Still the one question from the first half, since the option to empty the Trash is now
        // off.
        QCOMPARE(MessageBoxScript::AskedQuestions().size(), 1);
    }

    void configurationChangeRefreshesTheListAndThePreview()
    {
        StartComponent();
        QVERIFY(Open());
        m_log.Take();
        MailDocComponent::NotifyCfgChange();
        // The list is refreshed before the preview, and both are told once.
        QCOMPARE(m_log.Take(), (QStringList{"list.Refresh", "Refresh"}));
    }

    // ---- Communication -------------------------------------------------------------------------

    void firstListLoadReceivesOnce_data()
    {
        QTest::addColumn<int>("client");
        QTest::addColumn<bool>("receives");
        QTest::newRow("this is the mail program") << 0 << true;
        QTest::newRow("another mail program") << 1 << false;
    }

    void firstListLoadReceivesOnce()
    {
        QFETCH(int, client);
        QFETCH(bool, receives);
        // A server that never greets keeps the receive running, so IsCommunicating() can be
        // checked without a race against its end.
        StalledServer server;
        StartComponent(server.Port());
        GetMailProfile()->SetClient(client);
        CMailCommunicator* comm = GetMailCommunicator();
        comm->SetConnectedState(true);
        CMailboxFrame* frame = Open();
        QVERIFY(frame);
        // Opening the window alone must not start a receive; the first finished load of the list
        // does.
        QVERIFY(!comm->IsCommunicating());
        SendWindowMessage(frame, WM_MBX_MESSAGES_LOADED);
        QVERIFY(frame->HasSeenFirstListLoad());
        QCOMPARE(comm->IsCommunicating(), receives);
        // While it runs the progress is followed; once stopped, a later load starts nothing.
        MailDocComponent::CancelAndWaitForCommunication();
        // The second load comes after the receive was cancelled, so a new one would show. The
        // frame remembers that the first load has been seen.
        SendWindowMessage(frame, WM_MBX_MESSAGES_LOADED);
        QVERIFY(!comm->IsCommunicating());
        GetMailProfile()->SetClient(0);
    }

    // ---- The host's MailBox button ---------------------------------------------------------------

    void mailboxButtonRestoresTheMinimizedWindow()
    {
        StartComponent();
        CMailboxFrame* frame = Open();
        QVERIFY(frame);
        // Another window on top, the mailbox minimized.
        auto* other = m_host->MainWnd()->GetMdiArea()->addSubWindow(new QWidget);
        // With another window active, restoring the mailbox is not enough: the command must also
        // bring it to the front.
        other->show();
        m_host->MainWnd()->GetMdiArea()->setActiveSubWindow(other);
        frame->GetMdiSubWindow()->showMinimized();
        QTRY_VERIFY(frame->IsIconic());

        QCOMPARE(MailDocComponent::ProcessCommandID(601), 1);
        QVERIFY(!frame->IsIconic());
        QCOMPARE(m_host->MainWnd()->GetMdiArea()->activeSubWindow(), frame->GetMdiSubWindow());
        // The button reuses the open window. There is still one document and the same frame, and
        // the two sub-windows are the mailbox and the one added here.
        QCOMPARE(Mailbox()->GetDocuments().size(), std::size_t(1));
        QCOMPARE(Frame(), frame);
        QCOMPARE(m_host->MainWnd()->GetMdiArea()->subWindowList().size(), 2);
    }

    void mailboxButtonWithoutProfileOnlyExplains()
    {
        StartComponent();
        GetMailEngine().CloseProfile();
        // Read after closing, this code gives the reason why no profile is open. The same code
        // picks the text expected in the message box.
        const int result = GetMailEngine().ProfileIsOpen();
        MessageBoxScript::Push(IDOK);
        QCOMPARE(MailDocComponent::ProcessCommandID(602), 0);
        const auto asked = MessageBoxScript::AskedQuestions();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].text, CStringTable::Load(OpenResultMessageId(result)));
        QCOMPARE(asked[0].type, MB_OK | MB_ICONWARNING);
        QVERIFY(Mailbox()->GetDocuments().empty());
        QVERIFY(m_host->MainWnd()->GetMdiArea()->subWindowList().isEmpty());
        // No pane was even initialized: the command gives up before any part of the window is
        // built.
        QVERIFY(m_log.calls.isEmpty());
    }
};

// The class is declared in this source file, so its generated meta-object code has to be included
// here, after the class.
QTEST_MAIN(TestMailboxFrame)
#include "tst_mailboxframe.moc"
