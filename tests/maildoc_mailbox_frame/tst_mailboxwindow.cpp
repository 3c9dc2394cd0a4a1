// The mailbox window with its real panes on a real store: the tree selects the Inbox, the list
// loads it, the selected row is previewed, and the status bar counts what the list shows.

#include "Screenshots.h"
#include "TestHost.h"
#include "config/CMail.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/display/CPreviewPane.h"
#include "maildoc/mailbox/CMailboxFrame.h"
#include "maildoc/mailbox/CMailboxStatusBar.h"
#include "maildoc/messagelist/CMessageListView.h"
#include "maildoc/shell/MailDocComponent.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "suite/CBaseMultiDocTemplate.h"
#include "suite/CCustomStatusBar.h"
#include "suite/CProfileReg.h"
#include "suite/VTips.h"

#include <QtTest>

// Follows one selection through a whole mailbox window. init saves a profile, makes it the default
// and only then starts the component on it; the test stores two messages, opens the mailbox by
// command, selects a row and checks the preview, the read mark and the status bar in turn. These
// results arrive through the event loop, so they are awaited with the QTRY macros instead of being
// checked once.
class TestMailboxWindow : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;

private slots:
    void init()
    {
        SetVTipsEnabled(false);
        m_host = std::make_unique<TestHost>();
        m_host->MainWnd()->resize(1100, 760);
        m_host->MainWnd()->show();
        CMail mail;
        mail.Load("window");
        mail.SetCheckDefaultMailClient(false);
        mail.SetOfferAccountSetup(false);
        // With no delay the previewed message is marked read well within the time QTRY_VERIFY
        // waits for it.
        mail.SetMarkAsReadSeconds(0);
        QVERIFY(mail.Save("window"));
        CProfileReg::SetDefaultProfileName(QStringLiteral("window"));
        QCOMPARE(MailDocComponent::InitializeDocComponent(), 1);
        MailDocComponent::LoadDocTemplate();
    }
    void cleanup()
    {
        // The reverse of init: the host goes first, while the component is still up.
        m_host.reset();
        MailDocComponent::ShutdownDocComponent();
    }

    void realPanesShowTheInboxAndPreviewTheSelection()
    {
        const FolderID inbox = GetMailFolderTree()->GetInboxFolderID();
        for (const char* subject : {"first", "second"}) {
            MessageID id = INVALID_MESSAGE_ID;
            const std::string raw =
                std::string("From: Ada <ada@example.org>\r\nTo: me@example.org\r\nSubject: ") + subject +
                "\r\n\r\nBody of " + subject + "\r\n";
            QVERIFY(GetMessageMgr()->AddRawMessageToFolder(raw, inbox, id));
        }
        QCOMPARE(MailDocComponent::ProcessCommandID(602), 1);
        // front() needs a document to exist, so the command's result is checked before this.
        auto* frame = qobject_cast<CMailboxFrame*>(
            CBaseMultiDocTemplate::GetDocTemplate(600)->GetDocuments().front()->GetFirstFrame());
        QVERIFY(frame);
        auto* list = qobject_cast<CMessageListView*>(frame->GetUpperRightPane());
        auto* preview = qobject_cast<CPreviewPane*>(frame->GetLowerRightPane());
        QVERIFY(list && preview);

        QTRY_COMPARE(list->GetFolderID(), inbox);
        // Rows count from 0, so a record at row 1 means both messages are loaded. The ID is then
        // taken from the row itself, so the test holds whichever way the list is sorted.
        QTRY_VERIFY(list->GetMessageInfo(1));
        list->SelectOnly(1);
        const MessageID chosen = list->GetMessageInfo(1)->GetMessageID();
        QTRY_COMPARE(frame->GetPreviewedMessageID(), chosen);
        QVERIFY(preview->GetCurrentDisplay());
        // Marked read on the timer's first tick, and counted so in the status bar.
        QTRY_VERIFY(!GetMessageMgr()->GetMessageInfo(inbox, chosen)->GetUnread());
        // Two messages stored and one of them just marked read leaves 2 - 1 = 1 unread.
        QTRY_COMPARE(frame->GetMailboxStatusBar()->GetStatusBar()->GetPaneText(0),
                     QStringLiteral("2 message(s) (1 unread), 1 selected"));
        QVERIFY(Screenshots::Keep(*m_host->MainWnd(), QStringLiteral("mailbox-window.png")));

        // An empty selection must clear the preview too, not leave the last message in it.
        list->SelectNone();
        QTRY_COMPARE(frame->GetPreviewedMessageID(), INVALID_MESSAGE_ID);
    }
};

QTEST_MAIN(TestMailboxWindow)
#include "tst_mailboxwindow.moc"
