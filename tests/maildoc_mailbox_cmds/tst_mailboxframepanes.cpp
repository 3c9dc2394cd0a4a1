// The commands over the real mailbox window and its real panes on a real store: what the panes'
// interface reads from the tree, the list and the active pane, and commands carried out by them.

#include "TestHost.h"

#include "MailDocComponent.h"
#include "MailDocGlobals.h"
#include "mailbox/CMailboxCommands.h"
#include "mailbox/CMailboxFrame.h"
#include "mailbox/MailboxCommandPanes.h"
#include "messagelist/CMessageListView.h"

#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "suite/CBaseMultiDocTemplate.h"
#include "suite/CMail.h"
#include "suite/CProfileReg.h"
#include "suite/VFileDialog.h"
#include "suite/VTips.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using EPane = IMailboxCommandPanes::EPane;

class TestMailboxFramePanes : public QObject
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
        mail.Load("panes");
        mail.SetCheckDefaultMailClient(false);
        mail.SetMarkAsRead(false);
        QVERIFY(mail.Save("panes"));
        CProfileReg::SetDefaultProfileName(QStringLiteral("panes"));
        QCOMPARE(MailDocComponent::InitializeDocComponent(), 1);
        MailDocComponent::LoadDocTemplate();
    }

    void cleanup()
    {
        m_host.reset();
        MailDocComponent::ShutdownDocComponent();
        FileDialogScript::Clear();
    }

    void commandsReadAndDriveTheRealPanes()
    {
        const FolderID inbox = GetMailFolderTree()->GetInboxFolderID();
        for (const char* subject : {"first", "second"}) {
            MessageID id = INVALID_MESSAGE_ID;
            const std::string raw = std::string("From: Ada <ada@example.org>\r\nTo: me@example.org\r\nSubject: ") +
                                    subject + "\r\n\r\nBody of " + subject + "\r\n";
            QVERIFY(GetMessageMgr()->AddRawMessageToFolder(raw, inbox, id));
        }
        QCOMPARE(MailDocComponent::ProcessCommandID(602), 1);
        auto* frame = qobject_cast<CMailboxFrame*>(
            CBaseMultiDocTemplate::GetDocTemplate(600)->GetDocuments().front()->GetFirstFrame());
        QVERIFY(frame);
        auto* list = qobject_cast<CMessageListView*>(frame->GetUpperRightPane());
        QVERIFY(list);
        CMailboxFramePanes panes(frame);
        CMailboxCommands commands(frame, &panes);

        QTRY_COMPARE(panes.GetListRowCount(), 2);
        QCOMPARE(panes.GetTreeFolderID(), inbox);
        QCOMPARE(panes.GetListFolderID(), inbox);
        list->SelectNone();
        QVERIFY(!commands.IsEnabled(6570));
        QVERIFY(commands.IsEnabled(57636));
        QVERIFY(!commands.IsEnabled(6613));

        list->SelectOnly(1);
        const CMessageInfo* chosen = list->GetMessageInfo(1);
        FolderID folder = INVALID_FOLDER_ID;
        MessageID message = INVALID_MESSAGE_ID;
        QVERIFY(panes.GetSelectedMessage(folder, message));
        QCOMPARE(folder, inbox);
        QCOMPARE(message, chosen->GetMessageID());
        QCOMPARE(panes.GetSelectedCountInState(MS_ORDINARY), 1);
        QVERIFY(commands.IsEnabled(6570));
        QVERIFY(commands.IsEnabled(6571));

        // Save As writes the selected message through the engine.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("saved.txt"));
        FileDialogScript::Push(path);
        QVERIFY(commands.OnCommand(57604));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("Body of " + std::string(chosen->GetSubject())));

        // Select All goes to the list while it is the active pane.
        frame->SetActivePane(list);
        QTRY_COMPARE(panes.GetActivePane(), EPane::List);
        QVERIFY(commands.OnCommand(57642));
        QCOMPARE(panes.GetSelectedCount(), 2);
        QVERIFY(!panes.GetSelectedMessage(folder, message));
        QVERIFY(!commands.IsEnabled(57604));
    }
};

QTEST_MAIN(TestMailboxFramePanes)
#include "tst_mailboxframepanes.moc"
