// An OAuth2 account whose sign-in the provider no longer accepts, through the running component:
// the run asks through the password prompt in Sign In mode, the user's browser (the desktop URL
// handler, here a stand-in that follows the redirect) signs in at the test authorization server,
// and the run logs in again on Dovecot's oauth2 passdb or the SMTP server. A cancelled or failed
// sign-in ends the run as a cancelled login with the account as it was.

#include "CommFixtures.h"
#include "ModalTestHelpers.h"
#include "NewMailTestKit.h"
#include "OutboxMail.h"
#include "Screenshots.h"
#include "StandInBrowser.h"
#include "config/CMail.h"
#include "config/CMailServer.h"
#include "config/SuitePaths.h"
#include "engine/notify/NotificationQueue.h"
#include "maildoc/comm/CPasswordFailureDlg.h"
#include "maileng/CMailCommunicator.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "suite/DialogScript.h"
#include "suite/VMessageBox.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const std::string kProfile = "p";

// The account's refresh token as the keyring holds it, or empty.
std::string StoredToken(const CMailServer& account)
{
    std::string token;
    return account.GetOAuthRefreshToken(kProfile, token) ? token : std::string();
}
} // namespace

class TestNewMailSignIn : public QObject
{
    Q_OBJECT
    TestHost m_host;
    CRecordingMainWnd m_main;
    QTemporaryDir m_tmp;
    COAuthServer m_auth;
    CDovecot m_dovecot;
    CSmtpServer m_smtp;
    CStandInBrowser m_browser;

    // An OAuth2 account of its own for each case: cached tokens and keyring entries are per account.
    static CMailServer Account(EServerRole role, const QString& user, int port)
    {
        CMailServer a(role);
        a.SetAccountName(
            (QString(QTest::currentTestFunction()) + "-" + QTest::currentDataTag()).toStdString());
        a.SetIncomingServer("127.0.0.1");
        a.SetPortNumber(port);
        a.SetSecurity(SEC_NONE);
        a.SetUserName(user.toStdString());
        a.SetUseAuthentication(true);
        a.SetAuthMethod(AUTHM_OAUTH2);
        a.SetOAuthProvider("local");
        return a;
    }

    // Runs to the end of the communication, the prompt answered in this thread's delivery.
    static TLastCommunicationStatus RunToEnd(bool send)
    {
        CMailCommunicator* comm = GetMailCommunicator();
        if (!(send ? comm->SendNow() : comm->ReceiveNow(false, true)))
            return {};
        if (!QTest::qWaitFor([comm] { return !comm->IsCommunicating(); }, 60000))
            return {};
        if (!QTest::qWaitFor([] { return CNotificationQueue::Instance().PendingCount() == 0; }, 5000))
            return {};
        return *comm->GetLastCommunicationStatus();
    }

    static TLastCommunicationStatus Receive(const CMailServer& account)
    {
        GetMailProfile()->SetServers({account});
        return RunToEnd(false);
    }

    // The account signed in once already: its first receive finds no refresh token and asks.
    void SignedIn(const CMailServer& account)
    {
        DialogScript::Push(CPasswordFailureDlg::kScriptName, CPasswordFailureDlg::kIdSignIn);
        const TLastCommunicationStatus st = Receive(account);
        QCOMPARE(DialogScript::TimesAsked(CPasswordFailureDlg::kScriptName), 1);
        QCOMPARE(st.servers.size(), std::size_t(1));
        QCOMPARE(st.servers[0].error, std::uint32_t(RE_NONE));
        QVERIFY(!StoredToken(account).empty());
        DialogScript::Clear();
    }

    int Counter(const char* name) const { return m_auth.Counters().value(name).toInt(); }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(StartOAuthServers(m_auth, m_dovecot, m_smtp, m_tmp.path() + "/certs", &error),
                 qPrintable(error));
        QDesktopServices::setUrlHandler("http", &m_browser, "open");
        StartComponent(m_host, m_main);
        GetMailCommunicator()->SetConnectedState(true);
        GetMailCommunicator()->SetNetworkTimeout(10);
    }
    void cleanupTestCase()
    {
        MailDocComponent::ShutdownDocComponent();
        QDesktopServices::unsetUrlHandler("http");
    }
    void init()
    {
        DialogScript::Clear();
        MessageBoxScript::Clear();
        MessageBoxScript::ClearAsked();
        QVERIFY(m_auth.Control({{"authorize_error", ""}, {"access_lifetime", 3600}, {"user", ""}}));
    }

    // A refresh token revoked while the account is in use: Sign In mends it and the same receive
    // goes on; Cancel ends it as a cancelled login, the revoked sign-in left as it was.
    void revokedSignInAsksToSignInAgain_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("tokensFor"); // whom the new sign-in's tokens name (empty: the user)
        QTest::addColumn<int>("error");
        QTest::newRow("signed in again") << int(CPasswordFailureDlg::kIdSignIn) << "" << int(RE_NONE);
        QTest::newRow("cancelled") << int(IDCANCEL) << "" << int(RE_LOGIN_CANCELED);
        // The server refuses even the new sign-in's token: its words end the run, with no second prompt.
        QTest::newRow("signed in, the server still refuses")
            << int(CPasswordFailureDlg::kIdSignIn) << "somebody-else" << int(RE_LOGIN);
    }
    void revokedSignInAsksToSignInAgain()
    {
        QFETCH(int, answer);
        QFETCH(QString, tokensFor);
        QFETCH(int, error);
        const QString user = m_dovecot.NewUser();
        const CMailServer account = Account(ROLE_INCOMING_POP3, user, m_dovecot.PlainPort());
        SignedIn(account);
        const std::string before = StoredToken(account);
        QVERIFY(m_auth.Control({{"revoke_access", true}, {"revoke_refresh", true}, {"user", tokensFor}}));
        m_dovecot.Seed(user, {"From: a@example.org\r\nSubject: after the revocation\r\n\r\nhello\r\n"});
        const int authorized = Counter("authorize");
        const QByteArray conf = ReadFile(SuitePaths::ProfileConfigDir(kProfile) + "/mail.conf");

        DialogScript::Push(CPasswordFailureDlg::kScriptName, answer);
        MessageBoxScript::Push(
            IDOK); // a wrong attempt to store a password would otherwise wait on a real box
        const TLastCommunicationStatus st = Receive(account);
        QCOMPARE(DialogScript::TimesAsked(CPasswordFailureDlg::kScriptName), 1);
        QCOMPARE(st.servers.size(), std::size_t(1));
        QCOMPARE(st.servers[0].error, std::uint32_t(error));
        QCOMPARE(st.servers[0].passwordChanged, 0u);
        QVERIFY(MessageBoxScript::AskedQuestions().isEmpty());
        QCOMPARE(ReadFile(SuitePaths::ProfileConfigDir(kProfile) + "/mail.conf"), conf);
        if (error == RE_NONE) {
            QCOMPARE(st.servers[0].received, 1u);
            QCOMPARE(Counter("authorize"), authorized + 1);
            QVERIFY(StoredToken(account) != before);
        } else if (error == RE_LOGIN) {
            QVERIFY2(QString::fromStdString(st.servers[0].errorText).contains("invalid_token"),
                     st.servers[0].errorText.c_str());
            QCOMPARE(st.servers[0].received, 0u);
            QCOMPARE(Counter("authorize"), authorized + 1);
        } else {
            QVERIFY2(QString::fromStdString(st.servers[0].errorText).contains("sign in again"),
                     st.servers[0].errorText.c_str());
            QCOMPARE(st.servers[0].received, 0u);
            QCOMPARE(Counter("authorize"), authorized);
            QCOMPARE(StoredToken(account), before);
        }
    }

    // The prompt in Sign In mode: no field, the account named, a Sign In button. A sign-in the
    // provider refuses keeps the dialog open with the reason, and Cancel then ends the run.
    void refusedSignInSaysWhyAndCancelEndsTheRun()
    {
        const QString user = m_dovecot.NewUser();
        const CMailServer account = Account(ROLE_INCOMING_POP3, user, m_dovecot.PlainPort());
        QVERIFY(m_auth.Control({{"authorize_error", "access_denied"}}));
        QString prompt, status;
        bool field = true, stayedOpen = false;
        ModalTest::WhenModalOpens([&](QWidget* w) {
            auto* dlg = qobject_cast<CPasswordFailureDlg*>(w);
            if (!dlg) {
                w->close();
                return;
            }
            prompt = dlg->GetPromptText();
            field =
                dlg->GetDlgItem(CPasswordFailureDlg::kIdPassword) != nullptr || dlg->findChild<QLineEdit*>();
            Screenshots::Keep(*dlg, "sign-in-prompt.png");
            // Returns once the sign-in is over, as the button's work is.
            qobject_cast<QPushButton*>(dlg->GetDlgItem(CPasswordFailureDlg::kIdSignIn))->click();
            stayedOpen = dlg->isVisible();
            status = qobject_cast<QLabel*>(dlg->GetDlgItem(CPasswordFailureDlg::kIdSignInStatus))->text();
            Screenshots::Keep(*dlg, "sign-in-refused.png");
            qobject_cast<QPushButton*>(dlg->GetDlgItem(IDCANCEL))->click();
        });
        const TLastCommunicationStatus st = Receive(account);
        QCOMPARE(prompt,
                 "The sign-in for " + user + " on 127.0.0.1 is no longer accepted. Please sign in again:");
        QVERIFY(!field);
        QVERIFY(stayedOpen);
        QVERIFY2(status.startsWith("The sign-in failed: ") &&
                     status.contains("access_denied (The user said no.)"),
                 qPrintable(status));
        QCOMPARE(st.servers.size(), std::size_t(1));
        QCOMPARE(st.servers[0].error, std::uint32_t(RE_LOGIN_CANCELED));
        QVERIFY(StoredToken(account).empty());
    }

    // Sending meets the same prompt: signed in again, the waiting message goes out.
    void revokedSignInOnSendAsksToSignInAgain()
    {
        const QString user = m_dovecot.NewUser();
        const CMailServer incoming = Account(ROLE_INCOMING_POP3, user, m_dovecot.PlainPort());
        CMailServer outgoing = Account(ROLE_OUTGOING_SMTP, user, m_smtp.Port());
        outgoing.SetAccountName(incoming.GetAccountName() + "-smtp");
        GetMailProfile()->SetOutgoingServer(outgoing);
        QVERIFY(QueueOutboxMessage());
        const qsizetype sent = m_smtp.Received().size();
        // Never signed in: the first send asks too.
        DialogScript::Push(CPasswordFailureDlg::kScriptName, CPasswordFailureDlg::kIdSignIn);
        TLastCommunicationStatus st = RunToEnd(true);
        QCOMPARE(st.sendError, std::uint32_t(SE_NONE));
        QCOMPARE(m_smtp.Received().size(), sent + 1);

        QVERIFY(m_auth.Control({{"revoke_access", true}, {"revoke_refresh", true}}));
        QVERIFY(QueueOutboxMessage());
        DialogScript::Push(CPasswordFailureDlg::kScriptName, CPasswordFailureDlg::kIdSignIn);
        st = RunToEnd(true);
        QCOMPARE(DialogScript::TimesAsked(CPasswordFailureDlg::kScriptName), 2);
        QVERIFY2(st.sendError == SE_NONE, st.sendErrorText.c_str());
        QCOMPARE(st.sent, 1u);
        QCOMPARE(m_smtp.Received().size(), sent + 2);
        GetMailProfile()->SetOutgoingServer(CMailServer(ROLE_OUTGOING_SMTP));
    }

private:
    static QByteArray ReadFile(const std::string& path)
    {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

QTEST_MAIN(TestNewMailSignIn)
#include "tst_newmailsignin.moc"
