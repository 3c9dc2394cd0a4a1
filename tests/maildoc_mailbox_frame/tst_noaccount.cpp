// A profile without a mail account, through the real component, mailbox window and Add Account
// dialog: the message list says so and offers the set-up, the set-up saves the account and the
// mailbox follows it (Check on, the Inbox as usual), and the first start opens the set-up once.

#include "Screenshots.h"
#include "TestHost.h"
#include "config/CMail.h"
#include "config/SuitePaths.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/mailbox/CMailboxFrame.h"
#include "maildoc/mailbox/MailboxCommandIds.h"
#include "maildoc/messagelist/CMessageListView.h"
#include "maildoc/messagelist/CNoAccountNotice.h"
#include "maildoc/shell/MailDocComponent.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageMgr.h"
#include "suite/CAddAccountDlg.h"
#include "suite/CBaseMultiDocTemplate.h"
#include "suite/CProfileReg.h"
#include "suite/CVToolBar.h"
#include "suite/DialogScript.h"
#include "suite/VMessageBox.h"
#include "suite/VTips.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {
const QString kDialog = QLatin1String(CAddAccountDlg::kScriptName);

// What a user types into Add Account for a provider whose servers speak TLS.
QVariantMap TypedAccount()
{
    return {{"name", "Ann Example"},   {"address", "ann@example.org"},
            {"password", "secret"},    {"pop3Host", "127.0.0.1"},
            {"pop3Port", 1995},        {"pop3Security", SEC_TLS},
            {"smtpHost", "127.0.0.1"}, {"smtpPort", 1465},
            {"smtpSecurity", SEC_TLS}, {"user", "ann"}};
}

enum class EAccount
{
    None,
    Incoming,
    OutgoingOnly
};

// offer: the first-start set-up is still to come (what a profile the user just made has).
void WriteProfile(const std::string& profile, EAccount account, bool offer)
{
    CMail mail;
    mail.Load(profile);
    mail.SetCheckDefaultMailClient(false);
    mail.SetOfferAccountSetup(offer);
    mail.SetMarkAsReadSeconds(0);
    CMailServer server(account == EAccount::OutgoingOnly ? ROLE_OUTGOING_SMTP : ROLE_INCOMING_POP3);
    server.SetAccountName("pop3-1");
    server.SetIncomingServer("127.0.0.1");
    server.SetSecurity(SEC_TLS);
    if (account == EAccount::Incoming)
        mail.SetServers({server});
    if (account == EAccount::OutgoingOnly)
        mail.SetOutgoingServer(server);
    QVERIFY(mail.Save(profile));
}
} // namespace

class TestNoAccount : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;

    void Start(const QString& profile)
    {
        CProfileReg::SetDefaultProfileName(profile);
        QCOMPARE(MailDocComponent::InitializeDocComponent(), 1);
        MailDocComponent::LoadDocTemplate();
    }
    CMailboxFrame* OpenMailbox()
    {
        if (MailDocComponent::ProcessCommandID(602) != 1)
            return nullptr;
        return qobject_cast<CMailboxFrame*>(
            CBaseMultiDocTemplate::GetDocTemplate(600)->GetDocuments().front()->GetFirstFrame());
    }
    static CMessageListView* List(CMailboxFrame* frame)
    {
        return qobject_cast<CMessageListView*>(frame->GetUpperRightPane());
    }
    static bool CheckEnabled(CMailboxFrame* frame)
    {
        return frame->GetFrameToolBar()->FindButton(MailboxCmd::kCheckMail)->isEnabled();
    }
    void Stop()
    {
        m_host.reset();
        MailDocComponent::ShutdownDocComponent();
        m_host = std::make_unique<TestHost>();
    }

private slots:
    void initTestCase() { SetVTipsEnabled(false); }
    void init()
    {
        m_host = std::make_unique<TestHost>();
        m_host->MainWnd()->resize(1100, 760);
        m_host->MainWnd()->show();
    }
    void cleanup()
    {
        m_host.reset();
        MailDocComponent::ShutdownDocComponent();
        DialogScript::Clear();
        MessageBoxScript::Clear();
        MessageBoxScript::ClearAsked();
    }

    // Shown for an empty folder of a profile with nowhere to check; an account of either kind, or
    // mail already in the folder, and the list is as always.
    void emptyListSaysThereIsNoAccount_data()
    {
        QTest::addColumn<int>("account");
        QTest::addColumn<bool>("mailInInbox");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no account") << int(EAccount::None) << false << true;
        QTest::newRow("no account, mail imported") << int(EAccount::None) << true << false;
        QTest::newRow("incoming account") << int(EAccount::Incoming) << false << false;
        QTest::newRow("outgoing server only") << int(EAccount::OutgoingOnly) << false << false;
    }
    void emptyListSaysThereIsNoAccount()
    {
        QFETCH(int, account);
        QFETCH(bool, mailInInbox);
        QFETCH(bool, shown);
        const QString profile = QStringLiteral("empty%1%2").arg(account).arg(mailInInbox);
        WriteProfile(profile.toStdString(), EAccount(account), false);
        Start(profile);
        const FolderID inbox = GetMailFolderTree()->GetInboxFolderID();
        if (mailInInbox) {
            MessageID id = INVALID_MESSAGE_ID;
            QVERIFY(GetMessageMgr()->AddRawMessageToFolder(
                "From: ada@example.org\r\nSubject: imported\r\n\r\nkept\r\n", inbox, id));
        }
        CMailboxFrame* frame = OpenMailbox();
        QVERIFY(frame);
        CMessageListView* list = List(frame);
        QTRY_COMPARE(list->GetFolderID(), inbox);
        if (mailInInbox)
            QTRY_COMPARE(list->GetListCtrl()->GetItemCount(), 1);
        CNoAccountNotice* notice = list->GetNoAccountNotice();
        QTRY_COMPARE(notice->isVisible(), shown);
        QTRY_COMPARE(CheckEnabled(frame), account != int(EAccount::None));
        if (!shown)
            return;
        QCOMPARE(notice->findChild<QLabel*>("noAccountText")->text(), QString("No mail account yet."));
        QCOMPARE(notice->GetButton()->text(), QString("Add Account..."));
        // It covers the list's page and stays inside it as the window changes size.
        QCOMPARE(notice->geometry(), list->GetListCtrl()->viewport()->rect());
        frame->GetOuterWindow()->resize(900, 600);
        QTRY_COMPARE(notice->geometry(), list->GetListCtrl()->viewport()->rect());
        QVERIFY(notice->GetButton()->geometry().width() > 0);
        QVERIFY(Screenshots::Keep(*frame->GetOuterWindow(), "noaccount-mailbox.png"));

        // A dark theme: the notice takes the list's colours, not its own (the picture shows it).
        const QPalette before = QApplication::palette();
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(45, 45, 45));
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        dark.setColor(QPalette::Button, QColor(60, 60, 60));
        dark.setColor(QPalette::ButtonText, Qt::white);
        QApplication::setPalette(dark);
        QTRY_COMPARE(notice->findChild<QLabel*>("noAccountText")->palette().color(QPalette::Text),
                     QColor(230, 230, 230));
        QVERIFY(Screenshots::Keep(*frame->GetOuterWindow(), "noaccount-mailbox-dark.png"));
        QApplication::setPalette(before);
        QTRY_COMPARE(notice->palette().color(QPalette::Text), before.color(QPalette::Text));
    }

    // The notice's button opens the real Add Account, typed into and confirmed; the account is
    // saved into the profile (its password into the keyring) and the mailbox follows at once.
    void addAccountFromTheNoticeSavesItAndTheMailboxFollows()
    {
        WriteProfile("adding", EAccount::None, false);
        Start("adding");
        CMailboxFrame* frame = OpenMailbox();
        QVERIFY(frame);
        CMessageListView* list = List(frame);
        CNoAccountNotice* notice = list->GetNoAccountNotice();
        QTRY_VERIFY(notice->isVisible());
        QTRY_VERIFY(!CheckEnabled(frame));

        DialogScript::Push(kDialog, IDOK, TypedAccount());
        QTest::mouseClick(notice->GetButton(), Qt::LeftButton);
        QCOMPARE(DialogScript::TimesAsked(kDialog), 1);

        QVERIFY(!notice->isVisible());
        QVERIFY(CheckEnabled(frame));
        CMail saved;
        QVERIFY(saved.Load("adding"));
        QCOMPARE(saved.GetServers().size(), std::size_t(1));
        const CMailServer& in = saved.GetServers().front();
        QCOMPARE(in.GetIncomingServer(), std::string("127.0.0.1"));
        QCOMPARE(in.GetConfiguredPort(), 1995);
        QCOMPARE(in.GetSecurity(), SEC_TLS);
        QCOMPARE(in.GetUserName(), std::string("ann"));
        QCOMPARE(saved.GetOutgoingServer().GetConfiguredPort(), 1465);
        QCOMPARE(saved.GetOutgoingServer().GetAccountName(), in.GetAccountName());
        QCOMPARE(saved.GetName(), std::string("ann@example.org"));
        QCOMPARE(saved.GetSendName(), std::string("Ann Example"));
        std::string password;
        QVERIFY(in.GetAccountPassword("adding", password));
        QCOMPARE(password, std::string("secret"));

        // The Inbox as usual: its mail shows, and emptying it brings no notice back.
        const FolderID inbox = GetMailFolderTree()->GetInboxFolderID();
        QCOMPARE(list->GetFolderID(), inbox);
        MessageID id = INVALID_MESSAGE_ID;
        QVERIFY(GetMessageMgr()->AddRawMessageToFolder("From: ada@example.org\r\nSubject: hi\r\n\r\nhi\r\n",
                                                       inbox, id));
        QTRY_COMPARE(list->GetListCtrl()->GetItemCount(), 1);
        QVERIFY(GetMessageMgr()->DeleteMessage(inbox, id));
        QTRY_COMPARE(list->GetListCtrl()->GetItemCount(), 0);
        QVERIFY(!notice->isVisible());
    }

    // Cancelled, nothing is saved and the notice stays to offer it again.
    void cancelledSetUpLeavesTheProfileAsItWas()
    {
        WriteProfile("cancel", EAccount::None, false);
        Start("cancel");
        CMailboxFrame* frame = OpenMailbox();
        QVERIFY(frame);
        CNoAccountNotice* notice = List(frame)->GetNoAccountNotice();
        QTRY_VERIFY(notice->isVisible());
        DialogScript::Push(kDialog, IDCANCEL, TypedAccount());
        notice->GetButton()->click();
        QCOMPARE(DialogScript::TimesAsked(kDialog), 1);
        QVERIFY(notice->isVisible());
        CMail saved;
        QVERIFY(saved.Load("cancel"));
        QVERIFY(!saved.HasAccount());
        QVERIFY(saved.GetName().empty());
    }

    // Settings that cannot be read: the user is told why, and no password is left in the keyring
    // for an account that was not saved.
    void unreadableSettingsAreReportedAndNothingIsStored()
    {
        WriteProfile("broken", EAccount::None, false);
        Start("broken");
        CMailboxFrame* frame = OpenMailbox();
        QVERIFY(frame);
        CNoAccountNotice* notice = List(frame)->GetNoAccountNotice();
        QTRY_VERIFY(notice->isVisible());
        const QString file = QString::fromStdString(SuitePaths::ProfileConfigDir("broken")) + "/mail.conf";
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkdir(file));
        DialogScript::Push(kDialog, IDOK, TypedAccount());
        MessageBoxScript::Push(IDOK);
        notice->GetButton()->click();
        const QList<MessageBoxScript::Asked> asked = MessageBoxScript::AskedQuestions();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].text, QString("The profile's settings cannot be read."));
        QVERIFY(notice->isVisible());
        CMailServer unsaved;
        unsaved.SetAccountName("pop3-1");
        std::string password;
        QVERIFY(!unsaved.GetAccountPassword("broken", password));
        QVERIFY(QDir().rmdir(file));
    }

    // The first start of a profile without an account opens the set-up by itself, whatever the
    // answer only once: the second start of the profile does not. A profile that starts with an
    // account is never asked, not even after its account is gone.
    void firstStartOpensTheSetUpOnce_data()
    {
        QTest::addColumn<int>("account");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("asked");
        QTest::newRow("cancelled") << int(EAccount::None) << IDCANCEL << 1;
        QTest::newRow("account added") << int(EAccount::None) << IDOK << 1;
        QTest::newRow("profile with an account") << int(EAccount::Incoming) << 0 << 0;
    }
    void firstStartOpensTheSetUpOnce()
    {
        QFETCH(int, account);
        QFETCH(int, answer);
        QFETCH(int, asked);
        const QString profile = QStringLiteral("first%1%2").arg(account).arg(answer);
        WriteProfile(profile.toStdString(), EAccount(account), true);
        if (answer)
            DialogScript::Push(kDialog, answer, TypedAccount());
        Start(profile);
        QCOMPARE(DialogScript::TimesAsked(kDialog), asked);
        QCOMPARE(GetMailProfile()->HasAccount(), account != int(EAccount::None) || answer == IDOK);
        CMail saved;
        QVERIFY(saved.Load(profile.toStdString()));
        QVERIFY(!saved.GetOfferAccountSetup());

        if (account != int(EAccount::None)) {
            saved.SetServers({});
            QVERIFY(saved.Save(profile.toStdString()));
        }
        Stop();
        Start(profile);
        QCOMPARE(DialogScript::TimesAsked(kDialog), asked);
    }

    // A profile made while the program runs has its first start when the user switches to it.
    void switchingToANewProfileOpensTheSetUpOnce()
    {
        WriteProfile("before", EAccount::None, false);
        Start("before");
        WriteProfile("made", EAccount::None, true);
        DialogScript::Push(kDialog, IDCANCEL);
        QCOMPARE(MailDocComponent::LoadNewProfile("made"), 1);
        QCOMPARE(DialogScript::TimesAsked(kDialog), 1);
        QCOMPARE(MailDocComponent::LoadNewProfile("before"), 1);
        QCOMPARE(MailDocComponent::LoadNewProfile("made"), 1);
        QCOMPARE(DialogScript::TimesAsked(kDialog), 1);
    }
};

QTEST_MAIN(TestNoAccount)
#include "tst_noaccount.moc"
