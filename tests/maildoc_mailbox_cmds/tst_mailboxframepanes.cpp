// The commands over the real mailbox window and its real panes on a real store: what the panes'
// interface reads from the tree, the list and the active pane, and commands carried out by them.

#include "TestHost.h"
#include "config/CMail.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/display/CHTMLPrintMgr.h"
#include "maildoc/mailbox/CMailboxCommands.h"
#include "maildoc/mailbox/CMailboxFrame.h"
#include "maildoc/mailbox/MailboxCommandPanes.h"
#include "maildoc/messagelist/CMessageListView.h"
#include "maildoc/shell/MailDocComponent.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "suite/CBaseMultiDocTemplate.h"
#include "suite/CProfileReg.h"
#include "suite/DialogScript.h"
#include "suite/VFileDialog.h"
#include "suite/VMessageBox.h"
#include "suite/VPrintDialog.h"
#include "suite/VTips.h"

#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using EPane = IMailboxCommandPanes::EPane;

class TestMailboxFramePanes : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;

    // The mailbox window as the host's command opens it; null when it did not open.
    static CMailboxFrame* openMailbox()
    {
        if (MailDocComponent::ProcessCommandID(602) != 1)
            return nullptr;
        return qobject_cast<CMailboxFrame*>(
            CBaseMultiDocTemplate::GetDocTemplate(600)->GetDocuments().front()->GetFirstFrame());
    }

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
        mail.SetOfferAccountSetup(false);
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
        DialogScript::Clear();
        MessageBoxScript::Clear();
    }

    void commandsReadAndDriveTheRealPanes()
    {
        const FolderID inbox = GetMailFolderTree()->GetInboxFolderID();
        for (const char* subject : {"first", "second"}) {
            MessageID id = INVALID_MESSAGE_ID;
            const std::string raw =
                std::string("From: Ada <ada@example.org>\r\nTo: me@example.org\r\nSubject: ") + subject +
                "\r\n\r\nBody of " + subject + "\r\n";
            QVERIFY(GetMessageMgr()->AddRawMessageToFolder(raw, inbox, id));
        }
        CMailboxFrame* frame = openMailbox();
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

    // The mailbox window's Print goes through the printer its list really owns, a print dialog and
    // a PDF per selected message, whatever the body type.
    void printPrintsEachSelectedMessage()
    {
        const FolderID inbox = GetMailFolderTree()->GetInboxFolderID();
        MessageID id = INVALID_MESSAGE_ID;
        QVERIFY(GetMessageMgr()->AddRawMessageToFolder(
            "From: Ada <ada@example.org>\r\nTo: me@example.org\r\nSubject: plain one\r\n\r\nPlain words "
            "printed\r\n",
            inbox, id));
        // Two HTML ones: the second waits for the first to be printed.
        for (const char* words : {"Marked-up words printed", "Second page of markup"})
            QVERIFY(GetMessageMgr()->AddRawMessageToFolder(
                std::string("From: Bo <bo@example.org>\r\nTo: me@example.org\r\nSubject: "
                            "html\r\nMIME-Version: 1.0\r\n"
                            "Content-Type: text/html; charset=utf-8\r\n\r\n<html><body><p>") +
                    words + "</p></body></html>\r\n",
                inbox, id));
        CMailboxFrame* frame = openMailbox();
        QVERIFY(frame);
        auto* list = qobject_cast<CMessageListView*>(frame->GetUpperRightPane());
        QVERIFY(list);
        // The profile keeps the messages of the test before: every row prints.
        QTRY_VERIFY(list->GetListCtrl()->GetItemCount() >= 3);
        const int rows = list->GetListCtrl()->GetItemCount();
        list->SelectAll();

        QTemporaryDir dir;
        QStringList pdfs;
        for (int i = 0; i < rows; ++i) {
            pdfs << dir.filePath(QStringLiteral("m%1.pdf").arg(i));
            DialogScript::Push(QLatin1String(VPrintDialog::kScriptName), QDialog::Accepted,
                               {{QStringLiteral("pdfFile"), pdfs.back()}});
        }
        MessageBoxScript::Push(IDYES); // print all of the selected messages
        QVERIFY(frame->OnCommand(57607));
        QCOMPARE(MessageBoxScript::AskedQuestions().size(), 1);
        // The plain one prints at once, the HTML one once its page has loaded.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(pdfs.cbegin(), pdfs.cend(),
                                             [](const QString& p) { return QFileInfo(p).size() > 0; }) &&
                                     !list->GetPrinter().GetHTMLPrintMgr()->IsPrinting(),
                                 30000);
        QCOMPARE(DialogScript::TimesAsked(QLatin1String(VPrintDialog::kScriptName)), rows);
        QString text;
        for (const QString& pdf : std::as_const(pdfs)) {
            QProcess p;
            p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
            QVERIFY(p.waitForFinished(30000));
            text += QString::fromUtf8(p.readAllStandardOutput());
        }
        QVERIFY2(text.contains(QLatin1String("Plain words printed")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("Marked-up words printed")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("Second page of markup")), qPrintable(text));
    }
};

QTEST_MAIN(TestMailboxFramePanes)
#include "tst_mailboxframepanes.moc"
