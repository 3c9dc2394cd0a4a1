// The password prompt answering a real POP3 refusal through the running component: the typed
// password reaches the server, a cancel reaches the engine as a cancelled login, and a password
// the user asked to keep goes to the keyring or, where there is none, is reported and kept nowhere.
// Built twice: with a keyring (MB_WITH_KEYRING) and without one.

#include "ModalTestHelpers.h"
#include "NewMailTestKit.h"
#include "ScriptedServer.h"
#include "config/CMail.h"
#include "config/CMailServer.h"
#include "config/CProfile.h"
#include "config/SuitePaths.h"
#include "engine/notify/NotificationQueue.h"
#include "maildoc/comm/CPasswordFailureDlg.h"
#include "maileng/CMailCommunicator.h"
#include "suite/DialogScript.h"
#include "suite/VMessageBox.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
QStringList greeting()
{
    return {"S: +OK ready", "C: CAPA", "S: -ERR no capabilities"};
}

// Nothing is stored for the account, so the first connection ends at the prompt.
QStringList refusedConnection()
{
    return greeting() << "STALL";
}

QStringList loginWith(const QString& password)
{
    return greeting() << "C: USER bob"
                      << "S: +OK"
                      << "C: PASS " + password << "S: +OK logged in"
                      << "C: UIDL"
                      << "S: +OK"
                      << "S: ."
                      << "C: LIST"
                      << "S: +OK"
                      << "S: ."
                      << "C: QUIT"
                      << "S: +OK";
}

// Whether any file under the test's private home holds the text.
bool anyFileContains(const QByteArray& text)
{
    QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text))
            return true;
    }
    return false;
}
} // namespace

class TestNewMailPassword : public QObject
{
    Q_OBJECT
    TestHost m_host;
    CRecordingMainWnd m_main;

    // Points the profile's one account at the scripted server and runs a receive to its end.
    // Each case has an account of its own, so a password one case kept cannot answer for another.
    TLastCommunicationStatus receive(CScriptedServer& server)
    {
        CMailServer pop(ROLE_INCOMING_POP3);
        pop.SetAccountName(QTest::currentTestFunction());
        pop.SetIncomingServer("127.0.0.1");
        pop.SetPortNumber(server.Port());
        pop.SetSecurity(SEC_NONE);
        pop.SetUserName("bob");
        GetMailProfile()->SetServers({pop});
        CMailCommunicator* comm = GetMailCommunicator();
        if (!comm->ReceiveNow(false, true))
            return {};
        // The prompt and the storing run in the component's own delivery, on this thread.
        if (!QTest::qWaitFor([comm] { return !comm->IsCommunicating(); }, 20000))
            return {};
        // The final idle state is posted as the run flag drops; let it reach the window too.
        if (!QTest::qWaitFor([] { return CNotificationQueue::Instance().PendingCount() == 0; }, 5000))
            return {};
        return *comm->GetLastCommunicationStatus();
    }

    // The receive ended logged in, with no other trouble on the line.
    static bool loggedIn(const TLastCommunicationStatus& st, const CScriptedServer& server)
    {
        return server.Failures().isEmpty() && st.servers.size() == 1 && st.servers[0].error == RE_NONE;
    }
    static bool storedPassword(std::string& stored)
    {
        return GetMailProfile()->GetServers()[0].GetAccountPassword("p", stored);
    }

private slots:
    void initTestCase()
    {
        StartComponent(m_host, m_main);
        GetMailCommunicator()->SetConnectedState(true);
        GetMailCommunicator()->SetNetworkTimeout(5);
    }
    void cleanupTestCase() { MailDocComponent::ShutdownDocComponent(); }
    void init()
    {
        DialogScript::Clear();
        MessageBoxScript::Clear();
        MessageBoxScript::ClearAsked();
    }

    void promptNamesAccountAndServer()
    {
        CPasswordFailureDlg dlg(QStringLiteral("bob"), QStringLiteral("pop.example.org"));
        QCOMPARE(dlg.GetPromptText(),
                 QStringLiteral("Please enter the password for bob on pop.example.org:"));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Mail Password Failure"));
        auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(CPasswordFailureDlg::kIdPassword));
        QVERIFY(edit);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
    }

    void typedPasswordReachesServer()
    {
        CScriptedServer server({refusedConnection(), loginWith("typed-1")});
        // The user clears the box that offers to keep it.
        DialogScript::Push(CPasswordFailureDlg::kScriptName, IDOK,
                           {{"password", "typed-1"}, {"save", false}});
        const TLastCommunicationStatus st = receive(server);
        QCOMPARE(server.Failures(), QStringList());
        QCOMPARE(DialogScript::TimesAsked(CPasswordFailureDlg::kScriptName), 1);
        QCOMPARE(st.servers.size(), std::size_t(1));
        QCOMPARE(st.servers[0].error, std::uint32_t(RE_NONE));
        QCOMPARE(st.servers[0].passwordChanged, 1u);
        // Told not to keep it: nothing is stored and nothing is said.
        std::string stored;
        QVERIFY(!GetMailProfile()->GetServers()[0].GetAccountPassword("p", stored));
        QVERIFY(MessageBoxScript::AskedQuestions().isEmpty());
    }

    void cancelAnswersZero()
    {
        CScriptedServer server({refusedConnection()});
        DialogScript::Push(CPasswordFailureDlg::kScriptName, IDCANCEL);
        MessageBoxScript::Push(IDOK); // a wrong attempt to store would otherwise wait on a real box
        const TLastCommunicationStatus st = receive(server);
        QCOMPARE(server.Failures(), QStringList());
        QCOMPARE(server.Connections(), 1);
        QCOMPARE(st.servers.size(), std::size_t(1));
        QCOMPARE(st.servers[0].error, std::uint32_t(RE_LOGIN_CANCELED));
        QCOMPARE(st.servers[0].passwordChanged, 0u);
        QVERIFY(MessageBoxScript::AskedQuestions().isEmpty());
    }

    void savedPasswordGoesToKeyringOnly()
    {
        CScriptedServer server({refusedConnection(), loginWith("keep-me-42")});
        DialogScript::Push(CPasswordFailureDlg::kScriptName, IDOK,
                           {{"password", "keep-me-42"}, {"save", true}});
        MessageBoxScript::Push(IDOK);
        QVERIFY(loggedIn(receive(server), server));
        std::string stored;
        const bool found = storedPassword(stored);
#ifdef MB_WITH_KEYRING
        QVERIFY(found);
        QCOMPARE(stored, std::string("keep-me-42"));
        QVERIFY(MessageBoxScript::AskedQuestions().isEmpty());
#else
        QVERIFY(!found);
        const auto asked = MessageBoxScript::AskedQuestions();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].text.startsWith("The password for bob on 127.0.0.1 could not be saved: "),
                 qPrintable(asked[0].text));
        QVERIFY(asked[0].text.size() > int(strlen("The password for bob on 127.0.0.1 could not be saved: ")));
#endif
        QVERIFY(!anyFileContains("keep-me-42"));
    }

    void passwordTypedIntoThePromptIsKept()
    {
        // The real prompt, answered at its controls: typed, OK, the save box left as it opened.
        CScriptedServer server({refusedConnection(), loginWith("typed-in-7")});
        bool ticked = false;
        ModalTest::WhenModalOpens([&ticked](QWidget* w) {
            auto* dlg = qobject_cast<CPasswordFailureDlg*>(w);
            if (!dlg) {
                w->close();
                return;
            }
            ticked =
                qobject_cast<QCheckBox*>(dlg->GetDlgItem(CPasswordFailureDlg::kIdSavePassword))->isChecked();
            QTest::keyClicks(dlg->GetDlgItem(CPasswordFailureDlg::kIdPassword), QStringLiteral("typed-in-7"));
            qobject_cast<QPushButton*>(dlg->GetDlgItem(IDOK))->click();
        });
        MessageBoxScript::Push(IDOK);
        QVERIFY(loggedIn(receive(server), server));
        QVERIFY(ticked);
        std::string stored;
        const bool found = storedPassword(stored);
#ifdef MB_WITH_KEYRING
        QVERIFY(found);
        QCOMPARE(stored, std::string("typed-in-7"));
#else
        // No keyring: not kept, and the user is told so rather than left believing it was.
        QVERIFY(!found);
        QCOMPARE(MessageBoxScript::AskedQuestions().size(), 1);
#endif
    }

    void ownServicePasswordGoesToProfileSecret()
    {
        // The account of the suite's own mail service keeps its password as the profile's secret.
        CProfile profile("p");
        QVERIFY(profile.SetSTR(324, "127.0.0.1") && profile.SetSTR(301, "BOB"));
        CScriptedServer server({refusedConnection(), loginWith("own-pw-7")});
        DialogScript::Push(CPasswordFailureDlg::kScriptName, IDOK,
                           {{"password", "own-pw-7"}, {"save", true}});
        MessageBoxScript::Push(IDOK);
        const TLastCommunicationStatus st = receive(server);
        QVERIFY(profile.SetSTR(324, "") && profile.SetSTR(301, ""));
        QCOMPARE(server.Failures(), QStringList());
        QCOMPARE(st.servers.size(), std::size_t(1));
        std::string stored;
        QVERIFY(!GetMailProfile()->GetServers()[0].GetAccountPassword("p", stored));
#ifdef MB_WITH_KEYRING
        QCOMPARE(profile.GetSTR(202, {}, true), std::string("own-pw-7"));
        QVERIFY(MessageBoxScript::AskedQuestions().isEmpty());
#else
        QCOMPARE(MessageBoxScript::AskedQuestions().size(), 1);
#endif
        QVERIFY(!anyFileContains("own-pw-7"));
    }

    void refusedTypedPasswordIsNotKept()
    {
        const QStringList refusedAgain = greeting() << "C: USER bob"
                                                    << "S: +OK"
                                                    << "C: PASS wrong-9"
                                                    << "S: -ERR [AUTH] invalid password";
        CScriptedServer server({refusedConnection(), refusedAgain});
        DialogScript::Push(CPasswordFailureDlg::kScriptName, IDOK, {{"password", "wrong-9"}, {"save", true}});
        DialogScript::Push(CPasswordFailureDlg::kScriptName, IDCANCEL);
        MessageBoxScript::Push(IDOK); // a wrong attempt to store would otherwise wait on a real box
        const TLastCommunicationStatus st = receive(server);
        QCOMPARE(server.Failures(), QStringList());
        QCOMPARE(st.servers.size(), std::size_t(1));
        QCOMPARE(st.servers[0].error, std::uint32_t(RE_LOGIN_CANCELED));
        std::string stored;
        const bool found = GetMailProfile()->GetServers()[0].GetAccountPassword("p", stored);
        QVERIFY(!found || stored != "wrong-9");
        QVERIFY(MessageBoxScript::AskedQuestions().isEmpty());
    }
};

QTEST_MAIN(TestNewMailPassword)
#include "tst_newmailpassword.moc"
