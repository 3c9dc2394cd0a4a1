// Sending the Outbox to a real SMTP server that keeps the raw bytes: STARTTLS/SMTPS with AUTH,
// Bcc removed from what is transmitted, refused recipients and senders, certificate checks.

#include "CommFixtures.h"
#include "CommTestKit.h"
#include "FakeCommStore.h"
#include "config/CMail.h"
#include "engine/net/CNetConnection.h"
#include "maileng/CMailEngine.h"

#include <QTemporaryDir>
#include <QTest>

// Sends messages from a fake outbox through a CMailCommunicator to a local SMTP server and
// compares the bytes, sender and recipients that the server recorded. Each test starts a server
// with the options it needs, points a TRig at its port, adds outgoing messages and calls Send,
// which returns after the run has ended. The results are then checked in three places: the
// returned status, the state of each message in the store, and the server's list of received mail.
// Only the certificates and the notification consumer are shared between tests.
Q_DECLARE_METATYPE(EServerSecurity)

namespace {

// The Bcc field goes on over a tab-folded line, and the body holds a Bcc look-alike and a line
// with a single dot, which would end the message early if it were sent unstuffed.
const std::string kFolded = "From: Me <me@example.org>\r\n"
                            "To: Ann <ann@example.org>\r\n"
                            "Bcc: hidden@example.org,\r\n"
                            "\tsecret@example.org\r\n"
                            "Subject: folded Bcc\r\n"
                            "\r\n"
                            "Bcc: this line is body text and stays\r\n"
                            ".leading dot\r\n"
                            ".\r\n"
                            "end\r\n";
// Dots appear here as in the source, because the server records the message after removing the
// stuffing.
const std::string kFoldedSent = "From: Me <me@example.org>\r\n"
                                "To: Ann <ann@example.org>\r\n"
                                "Subject: folded Bcc\r\n"
                                "\r\n"
                                "Bcc: this line is body text and stays\r\n"
                                ".leading dot\r\n"
                                ".\r\n"
                                "end\r\n";
// Combines bare LF line ends with an upper-case field name and a space before the colon. The
// expected form below has CRLF throughout and no such field.
const std::string kBareLf =
    "From: me@example.org\nTo: bob@example.org\nBCC : x@example.org\nSubject: lf\n\nline\n";
const std::string kBareLfSent = "From: me@example.org\r\nTo: bob@example.org\r\nSubject: lf\r\n\r\nline\r\n";
// The final letter e is written as \x65 because a plain e after \x9f would be read as another hex
// digit of that escape.
const std::string kEightBit = "From: me@example.org\r\nTo: bob@example.org\r\nSubject: 8bit\r\n"
                              "Content-Transfer-Encoding: 8bit\r\n\r\nGr\xc3\xbc\xc3\x9f\x65\r\n";

} // namespace

class TestSmtpSend : public QObject
{
    Q_OBJECT

    TTestCerts m_certs;
    QTemporaryDir m_tmp;
    CTestConsumer m_consumer;

    struct TRig
    {
        // mail and store come before comm so that they are destroyed after it, and wnd follows
        // because it needs the address of comm.
        CMail mail;
        CFakeCommStore store;
        CMailCommunicator comm;
        CRecorderWnd wnd{&comm};
        QTemporaryDir dataDir;
        TRig(const std::string& host, int port, EServerSecurity sec, const std::string& user,
             const std::string& pw)
        {
            mail.SetName("me@example.org");
            CMailServer& out = mail.GetOutgoingServer();
            out.SetAccountName("smtp");
            // Despite its name, this setter holds the SMTP host here, since the outgoing server
            // uses the same class as the incoming accounts.
            out.SetIncomingServer(host);
            out.SetPortNumber(port);
            out.SetSecurity(sec);
            out.SetUserName(user);
            out.SetSessionPassword(pw);
            CEngineContext ctx;
            ctx.profileName = "test";
            ctx.dataDir = dataDir.path().toStdString();
            ctx.mail = &mail;
            if (!comm.Open(ctx, &store))
                qFatal("the communicator did not open");
            comm.SetConnectedState(true);
            comm.SetNetworkTimeout(15);
            if (!comm.RegisterNotificationWnd(&wnd))
                qFatal("the listener was not registered");
            comm.SetAskPasswordWnd(&wnd);
        }
        ~TRig() { comm.Close(); }
        // Returns a copy of the status once the run is over, or a default-constructed one if the
        // run could not be started.
        TLastCommunicationStatus Send()
        {
            if (!comm.SendNow())
                return {};
            PumpUntilIdle(comm);
            return *comm.GetLastCommunicationStatus();
        }
    };

    // The defaults shared by the tests: a certificate from the test CA and no login. Tests add
    // credentials, refusals or another certificate to the returned copy.
    CSmtpServer::TOptions Options(const QString& mode)
    {
        CSmtpServer::TOptions o;
        o.mode = mode;
        o.cert = m_certs.serverCert;
        o.key = m_certs.serverKey;
        return o;
    }

private slots:
    void initTestCase()
    {
        QString error;
        // Must come before the environment variable is set, because the path of the CA file is
        // known only once the certificates exist.
        QVERIFY2(m_certs.Make(m_tmp.path() + "/certs", &error), qPrintable(error));
        // The test CA stands in for the system trust store (read when the first TLS session starts).
        qputenv("SSL_CERT_FILE", m_certs.caCert.toLocal8Bit());
        CNotificationQueue::Instance().SetConsumer(&m_consumer, WM_MBX_CONSUME_ENGINE_MESSAGES);
    }
    void cleanupTestCase() { CNotificationQueue::Instance().SetConsumer(nullptr, 0); }

    void sendsTheOutbox_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<EServerSecurity>("security");
        QTest::addColumn<bool>("auth");
        QTest::newRow("STARTTLS with AUTH") << "starttls" << SEC_STARTTLS << true;
        QTest::newRow("SMTPS with AUTH") << "tls" << SEC_TLS << true;
        // With neither a user on the account nor one on the server, the message has to go through
        // without a login.
        QTest::newRow("plain, no user: no AUTH") << "plain" << SEC_NONE << false;
    }
    void sendsTheOutbox()
    {
        QFETCH(QString, mode);
        QFETCH(EServerSecurity, security);
        QFETCH(bool, auth);
        CSmtpServer::TOptions o = Options(mode);
        // The server is given the same credentials as the rig, so this test never depends on the
        // password prompt.
        if (auth) {
            o.user = "bob";
            o.password = "pw";
        }
        CSmtpServer server;
        QString error;
        QVERIFY2(server.Start(o, &error), qPrintable(error));
        TRig rig("127.0.0.1", server.Port(), security, auth ? "bob" : "", auth ? "pw" : "");
        const MessageID a =
            rig.store.AddOutgoing(kFolded, {"ann@example.org", "hidden@example.org", "secret@example.org"});
        const MessageID b = rig.store.AddOutgoing(kBareLf, {"bob@example.org", "x@example.org"});
        const MessageID c = rig.store.AddOutgoing(kEightBit, {"bob@example.org"});

        const TLastCommunicationStatus st = rig.Send();
        QVERIFY2(st.sendError == SE_NONE, qPrintable(StatusText(st)));
        QCOMPARE(st.kind, std::uint32_t(CK_SEND));
        QCOMPARE(st.sendPerformed, 1u);
        QCOMPARE(st.sent, 3u);
        QCOMPARE(st.sendServer, std::string("127.0.0.1"));

        const QList<CSmtpServer::TReceived> got = server.Received();
        QCOMPARE(got.size(), 3);
        QCOMPARE(got[0].raw, QByteArray::fromStdString(kFoldedSent)); // Bcc gone, everything else exact
        QCOMPARE(got[0].from, QString("me@example.org"));
        // The hidden recipients appear here, in the envelope, while the message text compared
        // above no longer mentions them.
        QCOMPARE(got[0].to, (QStringList{"ann@example.org", "hidden@example.org", "secret@example.org"}));
        QCOMPARE(got[1].raw, QByteArray::fromStdString(kBareLfSent));
        QCOMPARE(got[2].raw, QByteArray::fromStdString(kEightBit));
        // This message contains bytes above 127, so the client has to declare 8-bit content when
        // it names the sender.
        QVERIFY(got[2].options.contains("BODY=8BITMIME"));
        for (MessageID id : {a, b, c}) {
            QVERIFY(rig.store.Outgoing(id).sent);
            QVERIFY(rig.store.Outgoing(id).error.empty());
        }
        // Each message was locked while in flight.
        const auto log = rig.store.StateLog();
        // Three entries for three messages also means that a successful send records no further
        // state change after the lock.
        QCOMPARE(log.size(), std::size_t(3));
        for (const auto& [id, state] : log)
            QCOMPARE(state, MS_LOCKED);
    }

    void refusedRecipientKeepsTheMessage()
    {
        CSmtpServer::TOptions o = Options("plain");
        o.refuse = {"nobody@example.org"};
        CSmtpServer server;
        QString error;
        QVERIFY2(server.Start(o, &error), qPrintable(error));
        TRig rig("127.0.0.1", server.Port(), SEC_NONE, "", "");
        // The message to be refused is added first, so the second one shows that the run goes on
        // after a refusal.
        const MessageID bad = rig.store.AddOutgoing(kBareLf, {"bob@example.org", "nobody@example.org"});
        const MessageID good = rig.store.AddOutgoing(kEightBit, {"bob@example.org"});
        const TLastCommunicationStatus st = rig.Send();
        // The refusal stays in the status even though the other message was sent in the same run.
        QCOMPARE(st.sendError, std::uint32_t(SE_RECIPIENT_REFUSED));
        QCOMPARE(st.sent, 1u);
        const auto kept = rig.store.Outgoing(bad);
        QVERIFY(!kept.sent);
        // The message was locked for sending and has to return to waiting, or a later run could
        // not pick it up. Its error text names the refused address.
        QCOMPARE(kept.state, MS_WAITING);
        QVERIFY2(kept.error.find("nobody@example.org") != std::string::npos, kept.error.c_str());
        QVERIFY(rig.store.Outgoing(good).sent);
        // Not even the accepted recipient got the refused message.
        const auto got = server.Received();
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].raw, QByteArray::fromStdString(kEightBit));
    }

    void refusedSenderKeepsTheMessage()
    {
        CSmtpServer::TOptions o = Options("plain");
        o.refuseSender = {"me@example.org"};
        CSmtpServer server;
        QString error;
        QVERIFY2(server.Start(o, &error), qPrintable(error));
        TRig rig("127.0.0.1", server.Port(), SEC_NONE, "", "");
        const MessageID id = rig.store.AddOutgoing(kEightBit, {"bob@example.org"});
        const TLastCommunicationStatus st = rig.Send();
        // This error differs from the one for a refused recipient, so the two cases can be told
        // apart by the status alone.
        QCOMPARE(st.sendError, std::uint32_t(SE_SENDER_REFUSED));
        QCOMPARE(rig.store.Outgoing(id).state, MS_WAITING);
        QVERIFY(!rig.store.Outgoing(id).error.empty());
        QCOMPARE(server.Received().size(), 0);
    }

    void refusedLoginAsksForThePassword()
    {
        CSmtpServer::TOptions o = Options("starttls");
        o.user = "bob";
        o.password = "pw";
        CSmtpServer server;
        QString error;
        QVERIFY2(server.Start(o, &error), qPrintable(error));
        TRig rig("127.0.0.1", server.Port(), SEC_STARTTLS, "bob", "stale");
        // The stored password fails first, then the first answer, and the second answer is right,
        // which makes exactly two prompts.
        rig.wnd.answers = {"still wrong", "pw"};
        rig.store.AddOutgoing(kEightBit, {"bob@example.org"});
        TLastCommunicationStatus st = rig.Send();
        QVERIFY2(st.sendError == SE_NONE, qPrintable(StatusText(st)));
        QCOMPARE(rig.wnd.askedFor.size(), std::size_t(2));
        QCOMPARE(st.sendPasswordChanged, 1u);
        QCOMPARE(st.sendPassword, std::string("pw"));

        // A cancelled prompt is a session error and leaves the message waiting.
        TRig cancelled("127.0.0.1", server.Port(), SEC_STARTTLS, "bob", "stale");
        // This rig has no answers prepared, so its prompt counts as cancelled. It uses the same
        // server, which still demands a login.
        const MessageID id = cancelled.store.AddOutgoing(kEightBit, {"bob@example.org"});
        st = cancelled.Send();
        QCOMPARE(st.sendError, std::uint32_t(SE_SESSION));
        QCOMPARE(cancelled.store.Outgoing(id).state, MS_WAITING);
    }

    void certificateChecks_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<bool>("sends");
        QTest::newRow("trusted CA, name matches") << "localhost" << false << true;
        QTest::newRow("trusted CA, address not in certificate") << "127.0.0.1" << false << false;
        // A matching pin is enough by itself, even where the host name check would fail.
        QTest::newRow("address not in certificate, but pinned") << "127.0.0.1" << true << true;
    }
    void certificateChecks()
    {
        QFETCH(QString, host);
        QFETCH(bool, pinned);
        QFETCH(bool, sends);
        CSmtpServer::TOptions o = Options("tls");
        // Replaces the default certificate, which the other tests use successfully with the
        // address 127.0.0.1.
        o.cert = m_certs.nameOnlyCert;
        o.key = m_certs.nameOnlyKey;
        CSmtpServer server;
        QString error;
        QVERIFY2(server.Start(o, &error), qPrintable(error));
        TRig rig(host.toStdString(), server.Port(), SEC_TLS, "", "");
        if (pinned)
            rig.mail.GetOutgoingServer().SetPinnedCertificate(
                CertificateFileFingerprint(m_certs.nameOnlyCert.toStdString()));
        rig.store.AddOutgoing(kEightBit, {"bob@example.org"});
        const TLastCommunicationStatus st = rig.Send();
        QCOMPARE(st.sendError, sends ? std::uint32_t(SE_NONE) : std::uint32_t(SE_SESSION));
        // The server's own list confirms the result: after a failed check no message may have
        // arrived.
        QCOMPARE(server.Received().size(), sends ? 1 : 0);
    }

    void emptyOutboxConnectsToNobody()
    {
        // Nothing is started on this port, so any attempt to connect would show up as an error in
        // the status.
        TRig rig("127.0.0.1", FreePort(), SEC_NONE, "", "");
        const TLastCommunicationStatus st = rig.Send();
        QCOMPARE(st.sendError, std::uint32_t(SE_NONE));
        // An empty outbox is reported as a quiet skip, which differs both from a send that was
        // performed and from a failure.
        QCOMPARE(st.sendSkippedQuietly, 1u);
        QCOMPARE(st.sendPerformed, 0u);
    }

    void sendWhenAvailableWaitsForTheConnection()
    {
        CSmtpServer server;
        QString error;
        QVERIFY2(server.Start(Options("plain"), &error), qPrintable(error));
        TRig rig("127.0.0.1", server.Port(), SEC_NONE, "", "");
        // The rig's constructor has already reported a connection, so it must be withdrawn before
        // the request is made.
        rig.comm.SetConnectedState(false);
        const MessageID id = rig.store.AddOutgoing(kEightBit, {"bob@example.org"});
        // True means only that the request was accepted; the next check shows that no run has
        // started yet.
        QVERIFY(rig.comm.SendWhenAvailable());
        QVERIFY(!rig.comm.IsCommunicating());
        rig.comm.SetConnectedState(true);
        // Reporting the connection is the only trigger here. The macro keeps processing events
        // until the message is marked as sent, and the pump after it lets the run finish before
        // the server's list is read.
        QTRY_VERIFY(rig.store.Outgoing(id).sent);
        PumpUntilIdle(rig.comm);
        QCOMPARE(server.Received().size(), 1);
    }
};

// No GUI is needed, but the tests do need the application object for the event processing in Send
// and QTRY_VERIFY.
QTEST_GUILESS_MAIN(TestSmtpSend)
#include "tst_smtpsend.moc"
