// The component's lifecycle and host notifications, in-process, on a real engine.

#include "ModalTestHelpers.h"
#include "OutboxMail.h"
#include "TestHost.h"
#include "config/CMail.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/frames/CMailMessageFrameMgr.h"
#include "maildoc/shell/CCheckDefaultMailDlg.h"
#include "maildoc/shell/MailDocComponent.h"
#include "maileng/CMailCommunicator.h"
#include "maileng/CMailEngine.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "suite/CAlwaysShowDlg.h"
#include "suite/CApplicationRegistration.h"
#include "suite/CBaseMultiDocTemplate.h"
#include "suite/CProfileReg.h"
#include "suite/CStringTable.h"
#include "suite/DialogScript.h"
#include "suite/VMessageBox.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {
// A template that records which host questions reached it and answers as told.
class RecordingTemplate : public CBaseMultiDocTemplate
{
public:
    // Several templates can write to one log, which is what makes the order between them visible.
    // The log is borrowed, not owned.
    RecordingTemplate(std::uint32_t id, QStringList* log, bool answer)
        : CBaseMultiDocTemplate(id, {}, {}, 0, QStringLiteral("T%1").arg(id), true), m_log(log),
          m_answer(answer)
    {
    }
    // All four questions go through note(), so they differ only in the word they log.
    bool CanExitApplication() override { return note("exit"); }
    bool CanChangeProfile() override { return note("profile"); }
    bool CanDisconnectFromNetwork() override { return note("disconnect"); }
    bool StopCurrentNetActivity() override { return note("stop"); }

private:
    // Adds one entry made of the resource id and the question: template 603 asked about exit logs
    // "603:exit".
    bool note(const char* what)
    {
        *m_log << QStringLiteral("%1:%2").arg(GetResourceId()).arg(QLatin1String(what));
        // The same fixed answer for every question; false plays a template that refuses.
        return m_answer;
    }
    QStringList* m_log;
    bool m_answer;
};

// Writes the settings to the stored profile, so it has to run before the component starts on that
// profile. A port of 0 leaves that server out.
void prepareProfile(const std::string& name, bool checkDefault, int pop3Port = 0, int smtpPort = 0)
{
    CMail mail;
    mail.Load(name);
    mail.SetCheckDefaultMailClient(checkDefault);
    // Keeps account setup from being offered in a profile that may have no servers, so that
    // start-up has only the default client offer to make.
    mail.SetOfferAccountSetup(false);
    mail.SetName("me@example.org");
    if (pop3Port) {
        CMailServer pop;
        pop.SetAccountName("stalled");
        pop.SetIncomingServer("127.0.0.1");
        pop.SetPortNumber(pop3Port);
        pop.SetSecurity(SEC_NONE);
        pop.SetUserName("me");
        std::string error;
        // The password is stored under the profile's name and can fail on its own, hence the
        // separate error text.
        QVERIFY2(pop.SetAccountPassword(name, "secret", &error), error.c_str());
        mail.SetServers({pop});
    }
    if (smtpPort) {
        // The role is given here because the object is to be the outgoing server; the incoming one
        // above uses the default role.
        CMailServer smtp(ROLE_OUTGOING_SMTP);
        smtp.SetAccountName("smtp");
        smtp.SetIncomingServer("127.0.0.1");
        smtp.SetPortNumber(smtpPort);
        smtp.SetSecurity(SEC_NONE);
        // No login, so unlike the incoming server this one needs no user name or password.
        smtp.SetUseAuthentication(false);
        mail.SetOutgoingServer(smtp);
    }
    QVERIFY(mail.Save(name));
}

// A POP3 server that accepts and never greets: a communication against it runs until cancelled.
class StalledServer
{
public:
    StalledServer()
    {
        // Port 0 lets the system choose a free port, which Port() reports afterwards; tests need
        // no fixed number.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One signal may stand for several waiting connections, so the loop takes them all.
            // The sockets are children of the server and go with it; the list only keeps pointers
            // to them.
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

// Each test gets a new host from init() and, where it needs a running component, calls start()
// with a profile name of its own, so settings saved by one test don't steer another. The questions
// the component would put to a user are answered by scripts filled beforehand.
class TestMailDocComponent : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;

    // The order is fixed: the profile is saved, then made the default, and only then is the
    // component started, which opens the default profile. Anything that must answer a start-up
    // question has to be in place before this call.
    void start(const QString& profile, bool checkDefault = false, int pop3Port = 0, int smtpPort = 0)
    {
        prepareProfile(profile.toStdString(), checkDefault, pop3Port, smtpPort);
        CProfileReg::SetDefaultProfileName(profile);
        QCOMPARE(MailDocComponent::InitializeDocComponent(), 1);
    }

private slots:
    void init() { m_host = std::make_unique<TestHost>(); }
    // Runs after every test, including those that never started the component or have already shut
    // it down, so ShutdownDocComponent must accept that. Clearing the scripts keeps an unused
    // answer from being taken by the next test.
    void cleanup()
    {
        m_host.reset();
        MailDocComponent::ShutdownDocComponent();
        MessageBoxScript::Clear();
        MessageBoxScript::ClearAsked();
        DialogScript::Clear();
        AlwaysShowScript::Clear();
    }

    void eachTextHasOneIdAndTheMissingOnesAreThere()
    {
        start(QStringLiteral("texts"));
        // Looks across all of the component's tables together; an empty list means that no id is
        // claimed twice.
        QCOMPARE(CStringTable::DefinedTwice(MailDocComponent::StringTables()), QList<std::uint32_t>());
        // The toolbar options' and Open's status texts.
        for (std::uint32_t id : {6584u, 6585u, 6586u, 6587u, 57601u})
            QVERIFY2(!CStringTable::Load(id).section(QLatin1Char('\n'), 0, 0).isEmpty(),
                     qPrintable(QString::number(id)));
    }

    // The offer is made for a plain start and for command lines that lead to mail. Case is ignored
    // in /F and in the mailto prefix.
    void defaultClientOfferFromCommandLine_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<bool>("offer");
        QTest::newRow("none") << "" << true;
        QTest::newRow("/F") << "/F" << true;
        QTest::newRow("/f") << "/f" << true;
        QTest::newRow("mailto") << "MailTo:someone@example.org" << true;
        QTest::newRow("open mailbox") << "/o:MailBox" << true;
        // The /o: option counts wherever it stands among other arguments, and 605 is accepted like
        // the name MailBox, while 601 in the next row is not.
        QTest::newRow("open 605 inside") << "-x /o:605 -y" << true;
        QTest::newRow("open 601 alone") << "/o:601" << false;
        QTest::newRow("other") << "/something" << false;
        // /F counts only when it is the whole command line, unlike /o:.
        QTest::newRow("/F with more") << "/F /x" << false;
    }

    void defaultClientOfferFromCommandLine()
    {
        QFETCH(QString, commandLine);
        QFETCH(bool, offer);
        // Works from the text alone, so no component is started here.
        QCOMPARE(MailDocComponent::ShouldOfferDefaultMailClient(commandLine), offer);
    }

    void startUpOffersToBecomeDefaultClient()
    {
        // Declining with the box cleared: nothing registered, and no offer at the next start.
        // The real note, answered at its controls: a note of the suite, with its help context.
        bool suiteNote = false;
        // Has to be installed before start(): the note is modal and opens inside the start-up,
        // which doesn't return until the note is answered.
        ModalTest::WhenModalOpens([&suiteNote](QWidget* w) {
            auto* note = qobject_cast<CAlwaysShowDlg*>(w);
            // Any other dialog is closed, so that the test fails on suiteNote below instead of
            // hanging in a modal loop.
            if (!note) {
                w->close();
                return;
            }
            // The note must open with its box ticked; its help context is the base plus the note's
            // number, 6003.
            suiteNote = note->GetHelpContext() == CVDialog::kHelpContextBase + 6003 &&
                        note->GetHelpFile() == QLatin1String("MAILBOX.HLP") && note->IsChecked();
            // The box is cleared before the click, because the click ends the dialog and with it
            // the chance to change the box.
            note->GetCheckBox()->setChecked(false);
            qobject_cast<QPushButton*>(note->GetDlgItem(CCheckDefaultMailDlg::kNo))->click();
        });
        // With no scripted answer waiting, the real note opens.
        AlwaysShowScript::Clear();
        start(QStringLiteral("offer"), true);
        QVERIFY(suiteNote);
        QCOMPARE(AlwaysShowScript::ShownCount(), 1);
        QVERIFY(!CApplicationRegistration(QStringLiteral("mailto"))
                     .GetOpenCommand()
                     .contains(QCoreApplication::applicationFilePath()));
        // Reads the saved profile back through a separate object, which proves that the choice was
        // stored and not just held in memory.
        CMail saved;
        QVERIFY(saved.Load("offer"));
        QVERIFY(!saved.GetCheckDefaultMailClient());
        MailDocComponent::ShutdownDocComponent();

        // Starts again without start(), which would rewrite the profile and its check setting and
        // so hide what the note had saved.
        CProfileReg::SetDefaultProfileName(QStringLiteral("offer"));
        MailDocComponent::InitializeDocComponent();
        // Still the one note from the first start.
        QCOMPARE(AlwaysShowScript::ShownCount(), 1);
    }

    void acceptingTheOfferRegistersAndKeepsChecking()
    {
        AlwaysShowScript::Clear();
        // Pushed before start(), which takes it during start-up: the answer is Yes with the box
        // left ticked, so checking stays on.
        AlwaysShowScript::Push(CCheckDefaultMailDlg::kYes, true);
        start(QStringLiteral("accept"), true);
        const QString open = CApplicationRegistration(QStringLiteral("mailto")).GetOpenCommand();
        QVERIFY2(open.contains(QCoreApplication::applicationFilePath()), qPrintable(open));
        QVERIFY(GetMailProfile()->GetCheckDefaultMailClient());
        // Registered under the suite's own program name, this client is the handler: nothing is asked.
        QCOMPARE(MailDocComponent::SetDefaultMail("/opt/suite/bin/vantoric"), 1);
        // Returns 1 with no further note; the count below stays at the one shown at start-up.
        QCOMPARE(MailDocComponent::DefaultMailClientCheck(), 1);
        QCOMPARE(AlwaysShowScript::ShownCount(), 1);
    }

    void setDefaultMailWithEmptyPathRegistersTheHostProgram()
    {
        start(QStringLiteral("setdefault"));
        // An empty path falls back to the running program, which is why the open command must
        // contain this test's own executable.
        QCOMPARE(MailDocComponent::SetDefaultMail(""), 1);
        const QString open = CApplicationRegistration(QStringLiteral("mailto")).GetOpenCommand();
        QVERIFY2(open.contains(QCoreApplication::applicationFilePath()), qPrintable(open));
    }

    // Two states are followed separately, connected and enabled. Stopping clears enabled, and a
    // new connection sets connected but leaves enabled off. Termination clears connected and sets
    // enabled again; after a second stop, ConnectionVerified also sets it.
    void stoppedCommunicationIsEnabledAgainOnlyByTermination()
    {
        start(QStringLiteral("stop"));
        CMailCommunicator* comm = GetMailCommunicator();
        QVERIFY(comm);
        QCOMPARE(MailDocComponent::StopCurrentNetActivity(), 1);
        QVERIFY(!comm->IsCommunicationEnabled());
        MailDocComponent::ConnectionEstablished();
        QVERIFY(comm->IsConnectedToInternet());
        QVERIFY(!comm->IsCommunicationEnabled());
        MailDocComponent::ConnectionTerminated();
        QVERIFY(!comm->IsConnectedToInternet());
        QVERIFY(comm->IsCommunicationEnabled());
        MailDocComponent::StopCurrentNetActivity();
        MailDocComponent::ConnectionVerified();
        QVERIFY(comm->IsCommunicationEnabled());
    }

    // The templates are added as 600, 604, 603 but asked with 603 first. 604 then refuses, so 600
    // never appears in the log and the whole answer is 0.
    void templatesAreAskedInTheFixedOrderAndStopAtTheFirstRefusal()
    {
        start(QStringLiteral("order"));
        QStringList log;
        m_host->App().AddDocTemplate(new RecordingTemplate(600, &log, true));
        m_host->App().AddDocTemplate(new RecordingTemplate(604, &log, false));
        m_host->App().AddDocTemplate(new RecordingTemplate(603, &log, true));
        QCOMPARE(MailDocComponent::CanExitApplication(), 0);
        QCOMPARE(log, QStringList({"603:exit", "604:exit"}));
        log.clear();
        QCOMPARE(MailDocComponent::CanDisconnectFromNetwork(), 0);
        QCOMPARE(log, QStringList({"603:disconnect", "604:disconnect"}));
        // With an empty outbox and nothing being sent or received, the component puts no question
        // of its own.
        QVERIFY(MessageBoxScript::AskedQuestions().isEmpty());
    }

    // Only No goes on to the templates. Cancel and Yes both return 0 without asking them: Cancel
    // because the user stays, Yes because the mail has to be sent first.
    void outboxQuestionAtExit_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("templatesAsked");
        QTest::newRow("no: the windows answer") << IDNO << 1 << true;
        QTest::newRow("cancel: stay") << IDCANCEL << 0 << false;
        QTest::newRow("yes: send first") << IDYES << 0 << false;
    }

    void outboxQuestionAtExit()
    {
        QFETCH(int, answer);
        QFETCH(int, result);
        QFETCH(bool, templatesAsked);
        // Nothing listens on the SMTP port: a send started by Yes fails quickly and harmlessly.
        QTcpServer closed;
        // Listening and closing again yields a port number that the system has just found free.
        closed.listen(QHostAddress::LocalHost, 0);
        const int port = closed.serverPort();
        closed.close();
        start(QStringLiteral("outbox"), false, 0, port);
        // The outbox question needs both a queued message and a usable connection, so both are set
        // up, and CanSendNow() confirms it, before the exit is tried.
        QVERIFY(QueueOutboxMessage());
        MailDocComponent::ConnectionEstablished();
        QVERIFY(GetMailCommunicator()->CanSendNow());
        QStringList log;
        m_host->App().AddDocTemplate(new RecordingTemplate(603, &log, true));
        MessageBoxScript::Push(answer);
        QCOMPARE(MailDocComponent::CanExitApplication(), result);
        const auto asked = MessageBoxScript::AskedQuestions();
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked[0].text.startsWith(QStringLiteral("There are mail messages in your Outbox")));
        QCOMPARE(asked[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);
        // The question is shown without a parent window.
        QVERIFY(!asked[0].hadParent);
        QCOMPARE(!log.isEmpty(), templatesAsked);
        // Yes has started a send. It must be over before the second half, or the exit would meet a
        // running communication instead of a quiet, offline component.
        if (answer == IDYES)
            QTRY_VERIFY_WITH_TIMEOUT(!GetMailCommunicator()->IsCommunicating(), 10000);

        // Offline, the question is not asked and the templates answer.
        MessageBoxScript::ClearAsked();
        log.clear();
        MailDocComponent::ConnectionTerminated();
        QCOMPARE(MailDocComponent::CanExitApplication(), 1);
        QVERIFY(MessageBoxScript::AskedQuestions().isEmpty());
        QCOMPARE(log, QStringList({"603:exit"}));
    }

    // The stalled server keeps the communication running for as long as the test needs, so both
    // answers can be tried against the same one.
    void busyCommunicatingAsksBeforeExit()
    {
        StalledServer server;
        start(QStringLiteral("busy"), false, server.Port());
        MailDocComponent::ConnectionEstablished();
        CMailCommunicator* comm = GetMailCommunicator();
        QVERIFY(comm->ReceiveNow(false, true));
        // The communication gets going after ReceiveNow() has returned, so the state is polled
        // rather than checked once.
        QTRY_VERIFY(comm->IsCommunicating());

        // No means stay: the exit is refused and the communication goes on untouched.
        MessageBoxScript::Push(IDNO);
        QCOMPARE(MailDocComponent::CanExitApplication(), 0);
        QCOMPARE(MessageBoxScript::AskedQuestions().size(), 1);
        QCOMPARE(
            MessageBoxScript::AskedQuestions()[0].text,
            QStringLiteral("Vantoric MailBox is currently checking your mail.  Do you want to quit anyway?"));
        QVERIFY(comm->IsCommunicating());

        QElapsedTimer timer;
        timer.start();
        // Yes cancels the communication and waits for it: it has ended by the time the call
        // returns. Changing the profile is tried here because it passes through the same question
        // as leaving.
        MessageBoxScript::Push(IDYES);
        QCOMPARE(MailDocComponent::CanChangeProfile(), 1);
        QVERIFY(!comm->IsCommunicating());
        // The server never answers, so a quick return shows that the communication was cancelled
        // and not left to run into a network timeout.
        QVERIFY(timer.elapsed() < 5000);

        // Stopping all network use cancels without asking.
        QVERIFY(comm->ReceiveNow(false, true));
        QTRY_VERIFY(comm->IsCommunicating());
        // The two questions above are still recorded; they are cleared so that the check below
        // sees only what the stop itself asks.
        MessageBoxScript::ClearAsked();
        QCOMPARE(MailDocComponent::StopCurrentNetActivity(), 1);
        QVERIFY(!comm->IsCommunicating());
        QVERIFY(MessageBoxScript::AskedQuestions().isEmpty());
    }

    void openMailDocumentHandsTheTextsToTheFrameManager()
    {
        start(QStringLiteral("open"));
        // Requests are counted from here, so the test doesn't depend on the manager starting at
        // zero.
        const int before = GetMessageFrameMgr().RequestCount();
        QCOMPARE(MailDocComponent::OpenMailDocument("a@example.org", "Hi", "Body"), 1);
        QCOMPARE(GetMessageFrameMgr().RequestCount(), before + 1);
        const auto& r = GetMessageFrameMgr().LastRequest();
        QCOMPARE(r.to, QStringLiteral("a@example.org"));
        // OpenMailDocument takes no copy recipient, so this field stays empty.
        QCOMPARE(r.cc, QString());
        QCOMPARE(r.subject, QStringLiteral("Hi"));
        QCOMPARE(r.body, QStringLiteral("Body"));
        // Three empty texts are still a valid request: they open a blank message.
        QCOMPARE(MailDocComponent::OpenMailDocument("", "", ""), 1);
        QCOMPARE(GetMessageFrameMgr().LastRequest().to, QString());
    }

    // The kind picks the entry point, and result is both the return value and the number of
    // requests expected. The url is expected without its quotes but in its original case.
    void mailtoFromDdeAndCommandLine_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("url");
        QTest::newRow("dde quoted") << "dde"
                                    << "[open(\"mailto:a@example.org\")]" << 1 << "mailto:a@example.org";
        QTest::newRow("dde capitals") << "dde"
                                      << "[open(\"MAILTO:a@example.org\")]" << 1 << "MAILTO:a@example.org";
        QTest::newRow("dde not open") << "dde"
                                      << "[print(\"mailto:a@example.org\")]" << 0 << "";
        QTest::newRow("dde not mailto") << "dde"
                                        << "[open(\"http://example.org\")]" << 0 << "";
        // The prefix with no address is enough to open a message, while the next row shows that
        // the colon is required.
        QTest::newRow("arg prefix alone") << "arg"
                                          << "\"mailto:\"" << 1 << "mailto:";
        QTest::newRow("arg without colon") << "arg"
                                           << "mailtoa@example.org" << 0 << "";
        QTest::newRow("arg checkmail") << "arg"
                                       << "-x /CheckMail -y" << 0 << "";
        // The link has 26 + 2150 = 2176 characters, so a fixed buffer of 2048 would cut it; it has
        // to arrive whole.
        const QString longLink = "mailto:a@example.org?body=" + QString(2150, 'x');
        QTest::newRow("dde link longer than 2048") << "dde"
                                                   << "[open(\"" + longLink + "\")]" << 1 << longLink;
    }

    void mailtoFromDdeAndCommandLine()
    {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(int, result);
        QFETCH(QString, url);
        start(QStringLiteral("dde"));
        const int before = GetMessageFrameMgr().RequestCount();
        // Kept in a variable so that the pointer from constData() stays valid during the call.
        const QByteArray bytes = input.toUtf8();
        const int r = kind == "dde" ? MailDocComponent::HandleDDECommand(bytes.constData())
                                    : MailDocComponent::ProcessCommandLineArgument(bytes.constData());
        QCOMPARE(r, result);
        // The return value doubles as the count: 1 adds exactly one request, 0 adds none.
        QCOMPARE(GetMessageFrameMgr().RequestCount(), before + result);
        // After a refused input the last request is not from this call, so its url is compared
        // only on success.
        if (result)
            QCOMPARE(GetMessageFrameMgr().LastRequest().url, url);
    }
};

// Supplies the QApplication and event loop that the modal note, the sockets and the polling checks
// run on.
QTEST_MAIN(TestMailDocComponent)
#include "tst_maildoc_component.moc"
