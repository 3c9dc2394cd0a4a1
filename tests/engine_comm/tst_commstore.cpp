// The whole way through the real engine: the store the engine opens, Dovecot, the SMTP server.

#include "CommFixtures.h"
#include "CommTestKit.h"
#include "config/CMail.h"
#include "maileng/CMailEngine.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"

#include <QTemporaryDir>
#include <QTest>
#include <set>

// Runs one real engine profile against a live Dovecot and a test SMTP server, from a queued draft
// and a seeded mailbox to the final folders. The draft goes into the Outbox, a single
// send-and-receive run moves mail both ways, and the case then compares the Inbox, Outbox and Sent
// folders with what the two servers hold. The accounts and the connected state have to be set
// before the run starts, and PumpUntilIdle has to return before the results mean anything. The
// profile is then closed and opened again for a second receive.
class TestCommStore : public QObject
{
    Q_OBJECT

private slots:
    void sendAndReceiveThroughTheStore()
    {
        QTemporaryDir tmp;
        TTestCerts certs;
        QString error;
        QVERIFY2(certs.Make(tmp.path() + "/certs", &error), qPrintable(error));
        CDovecot dovecot;
        QVERIFY2(dovecot.Start(certs.selfSignedCert, certs.selfSignedKey, &error), qPrintable(error));
        CSmtpServer smtp;
        QVERIFY2(smtp.Start({}, &error), qPrintable(error));
        const QString user = dovecot.NewUser();
        QList<QByteArray> seeded;
        // Twelve messages, i from 0 to 11, each with its own sender, subject and body so that none
        // can stand in for another. The line ".dot" starts with a full stop, which POP3 transmits
        // doubled, so the raw comparison further down also shows that the extra one was taken off.
        for (int i = 0; i < 12; ++i)
            seeded << QString("From: s%1@example.org\r\nTo: me@example.org\r\nSubject: "
                              "n%1\r\n\r\n.dot\r\nbody %1\r\n")
                          .arg(i)
                          .toUtf8();
        dovecot.Seed(user, seeded);

        CTestConsumer consumer;
        CMailEngine engine;
        engine.SetWmConsumer(&consumer, WM_MBX_CONSUME_ENGINE_MESSAGES);
        QCOMPARE(engine.OpenProfile("e2e"), OPR_OPEN);
        CMail* mail = engine.GetProfile();
        mail->SetName("me@example.org");
        CMailServer pop = Pop3Account("pop", dovecot.PlainPort(), SEC_NONE, user.toStdString(), "secret");
        // With this off, a received message is deleted from the server, which the check for an
        // empty mailbox after the run depends on.
        pop.SetLeaveMailOnServer(false);
        mail->SetServers({pop});
        // A reference into the profile's settings, so the setters below change the account in
        // place. The SMTP host also goes in through SetIncomingServer, despite that name.
        CMailServer& out = mail->GetOutgoingServer();
        out.SetAccountName("smtp");
        out.SetIncomingServer("127.0.0.1");
        out.SetPortNumber(smtp.Port());
        out.SetSecurity(SEC_NONE);

        CMessageMgr* mgr = engine.GetMessageMgr();
        CMailFolderTree* tree = engine.GetMailFolderTree();
        CMessageInfo record;
        record.SetSender({"Me", "me@example.org"});
        record.SetTo({{"Ann", "ann@example.org"}});
        record.SetBcc({{"", "hidden@example.org"}});
        record.SetSubject("to the outbox");
        MessageID queued = INVALID_MESSAGE_ID;
        QVERIFY(mgr->CreateDraftInFolder(record, "hello", {}, tree->GetOutboxFolderID(), queued));

        CMailCommunicator* comm = engine.GetMailCommunicator();
        comm->SetConnectedState(true);
        comm->SetNetworkTimeout(15);
        QVERIFY(comm->SendAndReceiveNow(true));
        QVERIFY(PumpUntilIdle(*comm));
        // Copied out of the communicator, so the checks below all read one snapshot.
        const TLastCommunicationStatus st = *comm->GetLastCommunicationStatus();
        QVERIFY2(st.sendError == SE_NONE && st.servers.size() == 1 && st.servers[0].error == RE_NONE,
                 qPrintable(StatusText(st)));
        QCOMPARE(st.sent, 1u);
        QCOMPARE(st.receivedTotal, 12u);

        // Received byte-exact into the Inbox, gone from the server.
        mgr->WaitForWorker();
        // A multiset ignores the order in which messages were stored but still counts duplicates,
        // so a message that is lost or stored twice makes the comparison fail.
        std::multiset<std::string> inbox;
        for (MessageID id : mgr->GetMessageIDs(tree->GetInboxFolderID())) {
            std::string raw;
            QVERIFY(mgr->GetRawMessage(tree->GetInboxFolderID(), id, raw));
            inbox.insert(raw);
        }
        std::multiset<std::string> expected;
        for (const QByteArray& m : seeded)
            expected.insert(m.toStdString());
        QVERIFY(inbox == expected);
        QCOMPARE(dovecot.Messages(user).size(), 0);

        // Sent: out of the Outbox into Sent; the server saw every recipient but no Bcc field.
        QVERIFY(mgr->FolderIsEmpty(tree->GetOutboxFolderID()));
        QCOMPARE(mgr->GetMessageIDs(tree->GetSentFolderID()).size(), std::size_t(1));
        const auto got = smtp.Received();
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].to, (QStringList{"ann@example.org", "hidden@example.org"}));
        QCOMPARE(got[0].from, QString("me@example.org"));
        QVERIFY(!got[0].raw.contains("hidden@example.org"));
        QVERIFY(got[0].raw.contains("Subject: to the outbox"));

        // The UIDL state lives in the store: a new engine on the same profile finds nothing new.
        engine.CloseProfile();
        dovecot.Seed(user, {});
        QCOMPARE(engine.OpenProfile("e2e"), OPR_OPEN);
        engine.GetProfile()->SetServers({pop});
        engine.GetMailCommunicator()->SetConnectedState(true);
        QVERIFY(engine.GetMailCommunicator()->ReceiveNow(false, true));
        QVERIFY(PumpUntilIdle(*engine.GetMailCommunicator()));
        QCOMPARE(engine.GetMailCommunicator()->GetLastCommunicationStatus()->receivedTotal, 0u);
        engine.CloseProfile();
        engine.SetWmConsumer(nullptr, 0);
    }
};

QTEST_GUILESS_MAIN(TestCommStore)
#include "tst_commstore.moc"
