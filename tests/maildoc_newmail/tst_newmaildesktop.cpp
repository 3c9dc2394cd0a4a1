// The desktop notification after a check that brings new mail, against a notification service
// of the test's own on its private session bus that records every call: one notice per check,
// the count with the first senders and subjects (markup escaped), the next notice replacing the
// last, its default action bringing the mailbox forward on the Inbox, and nothing at all when
// the setting is off or no service runs.

#include "NewMailTestKit.h"
#include "ScriptedServer.h"
#include "config/CMail.h"
#include "config/CMailServer.h"
#include "engine/notify/NotificationQueue.h"
#include "maildoc/folders/CMailFolderTreeCtrl.h"
#include "maileng/CMailCommunicator.h"
#include "maileng/CMailFolderTree.h"
#include "suite/CBaseMultiDocTemplate.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QtTest>

namespace {
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

struct TNotice
{
    uint replaces = 0;
    QString summary, body;
    QStringList actions;
    QVariantMap hints;
};

// The service, on a bus connection of its own, as a separate program would be.
class CRecordingNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QList<TNotice> notices;
    uint lastId = 0;

public slots:
    uint Notify(const QString&, uint replaces, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int)
    {
        notices.append({replaces, summary, body, actions, hints});
        lastId = replaces != 0 ? replaces : lastId + 1;
        return lastId;
    }
    QStringList GetCapabilities() { return {"body", "body-markup", "actions"}; }
};

// The listing's sizes are the messages' own, so no size rule of the client can stand in the way.
QStringList receiveScript(const QList<QByteArray>& messages, int firstUid)
{
    QStringList s{"S: +OK ready", "C: CAPA", "S: -ERR no", "C: USER bob", "S: +OK",
                  "C: PASS pw",   "S: +OK",  "C: UIDL",    "S: +OK"};
    for (int i = 0; i < messages.size(); ++i)
        s << QString("S: %1 uid-%2").arg(i + 1).arg(firstUid + i);
    s << "S: ."
      << "C: LIST"
      << "S: +OK";
    for (int i = 0; i < messages.size(); ++i)
        s << QString("S: %1 %2").arg(i + 1).arg(messages[i].size());
    s << "S: .";
    for (int i = 0; i < messages.size(); ++i) {
        s << QString("C: RETR %1").arg(i + 1) << "S: +OK";
        QByteArray escaped = messages[i];
        escaped.replace("\r", "\\r").replace("\n", "\\n");
        s << "S+ " + QString::fromUtf8(escaped) << "S: .";
    }
    return s << "C: QUIT"
             << "S: +OK";
}

QByteArray message(const QByteArray& from, const QByteArray& subject)
{
    return "From: " + from + "\r\nTo: bob@example.org\r\nSubject: " + subject + "\r\n\r\nbody\r\n";
}
} // namespace

class TestNewMailDesktop : public QObject
{
    Q_OBJECT
    TestHost m_host;
    CRecordingMainWnd m_main;
    CRecordingNotifications m_service;
    QDBusConnection m_serviceBus{QStringLiteral("unset")};
    int m_nextUid = 1;

    QString lastSummary() const
    {
        return m_service.notices.isEmpty() ? QString() : m_service.notices.last().summary;
    }

    bool startService()
    {
        m_serviceBus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("notify-service"));
        return m_serviceBus.isConnected() &&
               m_serviceBus.registerObject(QLatin1String(kPath), &m_service,
                                           QDBusConnection::ExportAllSlots) &&
               m_serviceBus.registerService(QLatin1String(kService));
    }

    // One check against a scripted server holding these messages, to its final idle state.
    bool check(const QList<QByteArray>& messages)
    {
        CScriptedServer server({receiveScript(messages, m_nextUid)});
        m_nextUid += int(messages.size());
        CMailServer pop(ROLE_INCOMING_POP3);
        pop.SetAccountName("Desktop");
        pop.SetIncomingServer("127.0.0.1");
        pop.SetPortNumber(server.Port());
        pop.SetSecurity(SEC_NONE);
        pop.SetUserName("bob");
        pop.SetSessionPassword("pw");
        GetMailProfile()->SetServers({pop});
        CMailCommunicator* comm = GetMailCommunicator();
        if (!comm->ReceiveNow(false, true))
            return false;
        if (!QTest::qWaitFor([comm] { return !comm->IsCommunicating(); }, 20000))
            return false;
        if (!QTest::qWaitFor([] { return CNotificationQueue::Instance().PendingCount() == 0; }, 5000))
            return false;
        if (!server.Failures().isEmpty())
            qWarning() << server.Failures();
        return server.Failures().isEmpty();
    }

private slots:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (the test runs under its own)");
        QVERIFY(startService());
        StartComponent(m_host, m_main);
        MailDocComponent::LoadDocTemplate();
        GetMailCommunicator()->SetConnectedState(true);
        GetMailCommunicator()->SetNetworkTimeout(5);
    }
    void cleanupTestCase() { MailDocComponent::ShutdownDocComponent(); }
    void init()
    {
        m_service.notices.clear();
        GetMailProfile()->SetDesktopNotification(true);
    }

    void checkWithNewMailNotifiesOnceAndEscapesMarkup()
    {
        QVERIFY(check({message("\"Tom & Jerry\" <tom@example.org>", "<b>Offer</b> & more"),
                       message("Ann <ann@example.org>", "Lunch"), message("eve@example.org", "Minutes"),
                       message("Zed <zed@example.org>", "Plans")}));
        // Filing may outlast the run's end; the notice then follows it, each one replacing the last.
        QTRY_COMPARE(lastSummary(), QString("4 new messages"));
        QCOMPARE(m_service.notices.front().replaces, 0u);
        for (const TNotice& later : m_service.notices.mid(1))
            QCOMPARE(later.replaces, 1u);
        const TNotice n = m_service.notices.last();
        // Newest first, three of them, the rest counted; markup is text.
        QCOMPARE(n.body, QString("Zed: Plans\neve@example.org: Minutes\nAnn: Lunch\nand 1 more"));
        QVERIFY(n.actions.contains("default"));
        QCOMPARE(n.hints.value("desktop-entry").toString(), QString("org.vantoric.Vantoric"));

        m_service.notices.clear();
        QVERIFY(check({message("\"Tom & Jerry\" <tom@example.org>", "<b>Offer</b> & more")}));
        QTRY_COMPARE(m_service.notices.size(), 1);
        QCOMPARE(m_service.notices[0].replaces, 1u); // the last check's notice is replaced, never stacked
        QCOMPARE(m_service.notices[0].summary, QString("1 new message"));
        QCOMPARE(m_service.notices[0].body, QString("Tom &amp; Jerry: &lt;b&gt;Offer&lt;/b&gt; &amp; more"));
    }

    void checkWithoutNewMailOrWithTheSettingOffSendsNothing()
    {
        QVERIFY(check({}));
        GetMailProfile()->SetDesktopNotification(false);
        QVERIFY(check({message("Ann <ann@example.org>", "Quiet")}));
        // A round trip on the bus: anything sent before it has arrived by now.
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            QLatin1String(kService), QLatin1String(kPath), QLatin1String(kService), "GetCapabilities"));
        QCOMPARE(m_service.notices.size(), 0);
    }

    void defaultActionShowsTheInbox()
    {
        QVERIFY(check({message("Ann <ann@example.org>", "Look")}));
        QTRY_COMPARE(m_service.notices.size(), 1);
        QTRY_COMPARE(lastSummary(), QString("1 new message"));
        QTRY_VERIFY(m_service.lastId != 0);
        QDBusMessage signal =
            QDBusMessage::createSignal(QLatin1String(kPath), QLatin1String(kService), "ActionInvoked");
        signal << m_service.lastId << QString("default");
        QVERIFY(m_serviceBus.send(signal));
        CBaseMultiDocTemplate* mailbox = CBaseMultiDocTemplate::GetDocTemplate(600);
        QVERIFY(mailbox);
        QTRY_VERIFY(!mailbox->GetDocuments().empty());
        const FolderID inbox = GetMailFolderTree()->GetInboxFolderID();
        QTRY_VERIFY(!m_main.findChildren<CMailFolderTreeCtrl*>().isEmpty());
        QTRY_COMPARE(m_main.findChildren<CMailFolderTreeCtrl*>().front()->GetSelectedFolderID(), inbox);
    }

    void noServiceSendsNothingAndFailsNoCheck()
    {
        QVERIFY(m_serviceBus.unregisterService(QLatin1String(kService)));
        QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(QLatin1String(kService)));
        QVERIFY(!NewMailWnd()->GetDesktopNotifier().Show(1, {}));
        QVERIFY(check({message("Ann <ann@example.org>", "Nobody listens")}));
        QCOMPARE(m_service.notices.size(), 0);
    }
};

QTEST_MAIN(TestNewMailDesktop)
#include "tst_newmaildesktop.moc"
