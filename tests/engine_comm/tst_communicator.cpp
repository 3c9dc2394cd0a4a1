// The communicator's state rules, which the UI's command states and shutdown rely on.

#include "CommFixtures.h"
#include "CommTestKit.h"
#include "FakeCommStore.h"
#include "ScriptedServer.h"
#include "config/CMail.h"
#include "maileng/CMailEngine.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

// Checks when a communicator may start, refuse, cancel or close a run, using a fake store and
// scripted servers in place of a real profile. Each case builds its own CMail, store and
// communicator, opens the communicator on them and then sets the connected state. The busy cases
// hold a receive open against a server that stops answering, so the state in mid-run can be
// examined without a race. PumpUntilIdle lets a run come to its end before the case goes on.
class TestCommunicator : public QObject
{
    Q_OBJECT

private slots:
    // Without a successful Open there is no account or store to work with, so the start calls
    // return false even though the connected state was set. Cancelling, disabling and asking for
    // the state must still be harmless, because callers may do so at any time.
    void beforeOpenNothingStarts()
    {
        CMailCommunicator comm;
        comm.SetConnectedState(true);
        QVERIFY(!comm.IsConnectedToInternet());
        QVERIFY(!comm.IsCommunicating());
        QVERIFY(!comm.CanSendNow());
        QVERIFY(!comm.CanConnectAndSendAndReceiveNow());
        QVERIFY(!comm.SendNow());
        QVERIFY(!comm.ReceiveNow(false, true));
        QVERIFY(!comm.SendWhenAvailable());
        comm.CancelCommunication();
        QVERIFY(comm.DisableCommunication());
        comm.EnableCommunication();
        // The 99 is there to be overwritten: the later comparison with CS_IDLE shows that the call
        // filled in the state even before Open.
        std::uint32_t state = 99, n, count, bytes, size;
        std::string server, second;
        comm.GetCommunicationState(state, n, count, server, second, bytes, size);
        QCOMPARE(state, std::uint32_t(CS_IDLE));
        QCOMPARE(comm.GetLastCommunicationStatus()->startTime, INVALID_MAIL_DATE);
        QVERIFY(!comm.Open(CEngineContext{}, nullptr));
    }

    // Each digit of the expected string is one Can... answer. Without an outgoing server the
    // result is 011011: the two send-only answers turn to 0, while the combined ones stay 1
    // because receiving is still possible. Without a connection only the last three digits stay 1,
    // since those actions connect first.
    void canTests_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<bool>("incoming");
        // send, receive, both, connect+send, connect+receive, connect+both
        QTest::addColumn<QString>("expected");
        QTest::newRow("all set") << true << true << true << true << "111111";
        QTest::newRow("not connected") << false << true << true << true << "000111";
        QTest::newRow("disabled") << true << false << true << true << "000000";
        QTest::newRow("no outgoing server") << true << true << false << true << "011011";
        QTest::newRow("no incoming server") << true << true << true << false << "101101";
        QTest::newRow("nothing configured") << true << true << false << false << "000000";
    }
    void canTests()
    {
        QFETCH(bool, connected);
        QFETCH(bool, enabled);
        QFETCH(bool, outgoing);
        QFETCH(bool, incoming);
        QFETCH(QString, expected);
        CMail mail;
        // A host name is what makes the outgoing server count as configured; without one, the
        // default server in CMail is left as it is.
        if (outgoing)
            mail.GetOutgoingServer().SetIncomingServer("smtp.example.org");
        if (incoming)
            mail.SetServers({Pop3Account("a", 110, SEC_NONE, "u", "p")});
        // The store and the CMail are declared before the communicator, which gets pointers to
        // them, so they are destroyed after it.
        CFakeCommStore store;
        CMailCommunicator comm;
        CEngineContext ctx;
        ctx.mail = &mail;
        QVERIFY(comm.Open(ctx, &store));
        comm.SetConnectedState(connected);
        if (!enabled)
            QVERIFY(comm.DisableCommunication());
        const QString got = QString("%1%2%3%4%5%6")
                                .arg(int(comm.CanSendNow()))
                                .arg(int(comm.CanReceiveNow()))
                                .arg(int(comm.CanSendAndReceiveNow()))
                                .arg(int(comm.CanConnectAndSendNow()))
                                .arg(int(comm.CanConnectAndReceiveNow()))
                                .arg(int(comm.CanConnectAndSendAndReceiveNow()));
        QCOMPARE(got, expected);
        // The real start must agree with its Can... answer, here the first digit.
        QCOMPARE(comm.SendNow(), expected[0] == '1');
        PumpUntilIdle(comm);
    }

    // While a run is in the middle of a transfer: no second run, no disabling, cancel works.
    void busyRules()
    {
        // The server sends its greeting and then goes quiet, so the receive cannot finish by
        // itself and the checks below meet a run that is certainly still active.
        CScriptedServer server({QStringList{"S: +OK", "STALL"}});
        CMail mail;
        mail.SetServers({Pop3Account("a", server.Port(), SEC_NONE, "u", "p")});
        CFakeCommStore store;
        CMailCommunicator comm;
        QTemporaryDir dir;
        CEngineContext ctx;
        ctx.mail = &mail;
        ctx.dataDir = dir.path().toStdString();
        QVERIFY(comm.Open(ctx, &store));
        comm.SetConnectedState(true);
        QVERIFY(comm.ReceiveNow(false, true));
        QVERIFY(comm.IsCommunicating());
        QVERIFY(!comm.CanReceiveNow());
        QVERIFY(!comm.ReceiveNow(false, true));
        QVERIFY(!comm.DisableCommunication());
        comm.CancelCommunication();
        QVERIFY(PumpUntilIdle(comm, 2000));
        QCOMPARE(comm.GetLastCommunicationStatus()->canceled, 1u);
        QVERIFY(comm.DisableCommunication());
        QVERIFY(!comm.ReceiveNow(false, true));
        comm.EnableCommunication();
        QVERIFY(comm.CanReceiveNow());
    }

    // Close in the middle of a run returns promptly and leaves nothing running.
    void closeCancelsAndJoins()
    {
        CScriptedServer server({QStringList{"S: +OK", "STALL"}});
        CMail mail;
        mail.SetServers({Pop3Account("a", server.Port(), SEC_NONE, "u", "p")});
        CFakeCommStore store;
        auto comm = std::make_unique<CMailCommunicator>();
        CEngineContext ctx;
        ctx.mail = &mail;
        QVERIFY(comm->Open(ctx, &store));
        comm->SetConnectedState(true);
        QVERIFY(comm->ReceiveNow(false, true));
        QElapsedTimer t;
        // Started only after the run is under way, so the limit measures Close alone, including
        // its wait for the stalled transfer to be dropped.
        t.start();
        comm->Close();
        QVERIFY(t.elapsed() < 1000);
        QVERIFY(!comm->IsCommunicating());
        comm.reset();
    }
};

QTEST_GUILESS_MAIN(TestCommunicator)
#include "tst_communicator.moc"
