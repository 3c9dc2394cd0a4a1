// The component's lifecycle and host notifications, in-process, on a real engine.

#include "CCheckDefaultMailDlg.h"
#include "CMailMessageFrameMgr.h"
#include "MailDocComponent.h"
#include "MailDocGlobals.h"
#include "TestHost.h"

#include "maileng/CMailCommunicator.h"
#include "maileng/CMailEngine.h"
#include "suite/CApplicationRegistration.h"
#include "suite/CBaseMultiDocTemplate.h"
#include "suite/CMail.h"
#include "suite/CProfileReg.h"
#include "suite/DialogScript.h"
#include "suite/VMessageBox.h"

#include <QtTest>

namespace {
// A template that records which host questions reached it and answers as told.
class RecordingTemplate : public CBaseMultiDocTemplate
{
public:
    RecordingTemplate(std::uint32_t id, QStringList* log, bool answer)
        : CBaseMultiDocTemplate(id, {}, {}, 0, QStringLiteral("T%1").arg(id), true), m_log(log), m_answer(answer)
    {
    }
    bool CanExitApplication() override { return note("exit"); }
    bool CanChangeProfile() override { return note("profile"); }
    bool CanDisconnectFromNetwork() override { return note("disconnect"); }
    bool StopCurrentNetActivity() override { return note("stop"); }

private:
    bool note(const char* what)
    {
        *m_log << QStringLiteral("%1:%2").arg(GetResourceId()).arg(QLatin1String(what));
        return m_answer;
    }
    QStringList* m_log;
    bool m_answer;
};

void prepareProfile(const std::string& name, bool checkDefault)
{
    CMail mail;
    mail.Load(name);
    mail.SetCheckDefaultMailClient(checkDefault);
    QVERIFY(mail.Save(name));
}
}  // namespace

class TestMailDocComponent : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;

    void start(const QString& profile, bool checkDefault = false)
    {
        prepareProfile(profile.toStdString(), checkDefault);
        CProfileReg::SetDefaultProfileName(profile);
        QCOMPARE(MailDocComponent::InitializeDocComponent(), 1);
    }

private slots:
    void init() { m_host = std::make_unique<TestHost>(); }
    void cleanup()
    {
        m_host.reset();
        MailDocComponent::ShutdownDocComponent();
        MessageBoxScript::Clear();
        MessageBoxScript::ClearAsked();
        DialogScript::Clear();
    }

    void defaultClientOfferFromCommandLine_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<bool>("offer");
        QTest::newRow("none") << "" << true;
        QTest::newRow("/F") << "/F" << true;
        QTest::newRow("/f") << "/f" << true;
        QTest::newRow("mailto") << "MailTo:someone@example.org" << true;
        QTest::newRow("open mailbox") << "/o:MailBox" << true;
        QTest::newRow("open 605 inside") << "-x /o:605 -y" << true;
        QTest::newRow("open 601 alone") << "/o:601" << false;
        QTest::newRow("other") << "/something" << false;
        QTest::newRow("/F with more") << "/F /x" << false;
    }

    void defaultClientOfferFromCommandLine()
    {
        QFETCH(QString, commandLine);
        QFETCH(bool, offer);
        QCOMPARE(MailDocComponent::ShouldOfferDefaultMailClient(commandLine), offer);
    }

    void startUpOffersToBecomeDefaultClient()
    {
        // Declining with the box cleared: nothing registered, and no offer at the next start.
        DialogScript::Push(QLatin1String(CCheckDefaultMailDlg::kScriptName), CCheckDefaultMailDlg::kNo,
                           {{QStringLiteral("alwaysCheck"), false}});
        start(QStringLiteral("offer"), true);
        QCOMPARE(DialogScript::TimesAsked(QLatin1String(CCheckDefaultMailDlg::kScriptName)), 1);
        QVERIFY(!CApplicationRegistration(QStringLiteral("mailto"))
                     .GetOpenCommand()
                     .contains(QCoreApplication::applicationFilePath()));
        CMail saved;
        QVERIFY(saved.Load("offer"));
        QVERIFY(!saved.GetCheckDefaultMailClient());
        MailDocComponent::ShutdownDocComponent();

        CProfileReg::SetDefaultProfileName(QStringLiteral("offer"));
        MailDocComponent::InitializeDocComponent();
        QCOMPARE(DialogScript::TimesAsked(QLatin1String(CCheckDefaultMailDlg::kScriptName)), 1);
    }

    void acceptingTheOfferRegistersAndKeepsChecking()
    {
        DialogScript::Push(QLatin1String(CCheckDefaultMailDlg::kScriptName), CCheckDefaultMailDlg::kYes,
                           {{QStringLiteral("alwaysCheck"), true}});
        start(QStringLiteral("accept"), true);
        const QString open = CApplicationRegistration(QStringLiteral("mailto")).GetOpenCommand();
        QVERIFY2(open.contains(QCoreApplication::applicationFilePath()), qPrintable(open));
        QVERIFY(GetMailProfile()->GetCheckDefaultMailClient());
        // Registered under the suite's own program name, this client is the handler: nothing is asked.
        QCOMPARE(MailDocComponent::SetDefaultMail("/opt/suite/bin/vantoric"), 1);
        QCOMPARE(MailDocComponent::DefaultMailClientCheck(), 1);
        QCOMPARE(DialogScript::TimesAsked(QLatin1String(CCheckDefaultMailDlg::kScriptName)), 1);
    }

    void setDefaultMailWithEmptyPathRegistersTheHostProgram()
    {
        start(QStringLiteral("setdefault"));
        QCOMPARE(MailDocComponent::SetDefaultMail(""), 1);
        const QString open = CApplicationRegistration(QStringLiteral("mailto")).GetOpenCommand();
        QVERIFY2(open.contains(QCoreApplication::applicationFilePath()), qPrintable(open));
    }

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
        QVERIFY(MessageBoxScript::AskedQuestions().isEmpty());
    }

    void openMailDocumentHandsTheTextsToTheFrameManager()
    {
        start(QStringLiteral("open"));
        const int before = GetMessageFrameMgr().RequestCount();
        QCOMPARE(MailDocComponent::OpenMailDocument("a@example.org", "Hi", "Body"), 1);
        QCOMPARE(GetMessageFrameMgr().RequestCount(), before + 1);
        const auto& r = GetMessageFrameMgr().LastRequest();
        QCOMPARE(r.to, QStringLiteral("a@example.org"));
        QCOMPARE(r.cc, QString());
        QCOMPARE(r.subject, QStringLiteral("Hi"));
        QCOMPARE(r.body, QStringLiteral("Body"));
        QCOMPARE(MailDocComponent::OpenMailDocument("", "", ""), 1);
        QCOMPARE(GetMessageFrameMgr().LastRequest().to, QString());
    }

    void mailtoFromDdeAndCommandLine_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("url");
        QTest::newRow("dde quoted") << "dde" << "[open(\"mailto:a@example.org\")]" << 1 << "mailto:a@example.org";
        QTest::newRow("dde capitals") << "dde" << "[open(\"MAILTO:a@example.org\")]" << 1 << "MAILTO:a@example.org";
        QTest::newRow("dde not open") << "dde" << "[print(\"mailto:a@example.org\")]" << 0 << "";
        QTest::newRow("dde not mailto") << "dde" << "[open(\"http://example.org\")]" << 0 << "";
        QTest::newRow("arg prefix alone") << "arg" << "\"mailto:\"" << 1 << "mailto:";
        QTest::newRow("arg without colon") << "arg" << "mailtoa@example.org" << 0 << "";
        QTest::newRow("arg checkmail") << "arg" << "-x /CheckMail -y" << 0 << "";
    }

    void mailtoFromDdeAndCommandLine()
    {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(int, result);
        QFETCH(QString, url);
        start(QStringLiteral("dde"));
        const int before = GetMessageFrameMgr().RequestCount();
        const QByteArray bytes = input.toUtf8();
        const int r = kind == "dde" ? MailDocComponent::HandleDDECommand(bytes.constData())
                                    : MailDocComponent::ProcessCommandLineArgument(bytes.constData());
        QCOMPARE(r, result);
        QCOMPARE(GetMessageFrameMgr().RequestCount(), before + result);
        if (result)
            QCOMPARE(GetMessageFrameMgr().LastRequest().url, url);
    }
};

QTEST_MAIN(TestMailDocComponent)
#include "tst_maildoc_component.moc"
