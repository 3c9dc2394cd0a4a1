// Faults a real server will not produce on demand, from a scripted loopback server: connections
// dropped mid-message, bad responses, a server that breaks pipelining, cancellation in the middle
// of a transfer, unreachable and unknown hosts.

#include "CommFixtures.h"
#include "CommTestKit.h"
#include "FakeCommStore.h"
#include "ScriptedServer.h"
#include "config/CMail.h"
#include "maileng/CMailEngine.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds the opening of a POP3 script: greeting, capability list, then USER and PASS with the same
// name and password that TRig gives its account. The result stops right after the login, so a test
// appends the rest of the session with +.
QStringList Pop3Login(bool pipelining)
{
    QStringList s{"S: +OK ready", "C: CAPA", "S: +OK", "S: UIDL", "S: USER"};
    // The capability has to go in before the lone dot, which ends the multi-line CAPA answer; a
    // line added after it would be taken as the answer to USER.
    if (pipelining)
        s << "S: PIPELINING";
    s << "S: ."
      << "C: USER bob"
      << "S: +OK"
      << "C: PASS pw"
      << "S: +OK logged in";
    return s;
}

using TListing = QList<std::pair<QString, qint64>>; // UIDL and announced size, by message number

// Scripts the UIDL and LIST exchanges from one list, so both answers agree on the message numbers.
// The number is the position plus one: the first entry is announced as message 1. UIDL comes first
// because the scripts expect the client to ask in that order.
QStringList Pop3ListOf(const TListing& messages)
{
    QStringList s{"C: UIDL", "S: +OK"};
    for (int i = 0; i < messages.size(); ++i)
        s << QString("S: %1 %2").arg(i + 1).arg(messages[i].first);
    s << "S: ."
      << "C: LIST"
      << "S: +OK";
    for (int i = 0; i < messages.size(); ++i)
        s << QString("S: %1 %2").arg(i + 1).arg(messages[i].second);
    s << "S: .";
    return s;
}

// Lists messages with distinct ids and one announced size: a count of 2 gives uid-1 and uid-2 at
// 40 bytes each. The bodies from Pop3Message are shorter (message 1 is 28 bytes), so the tests
// also rely on a message smaller than announced being accepted.
QStringList Pop3List(int count)
{
    TListing m;
    for (int i = 1; i <= count; ++i)
        m.append({QString("uid-%1").arg(i), 40});
    return Pop3ListOf(m);
}

// Gives only the server's answer to a RETR, not the command itself. That lets a pipelined script
// put several RETR lines first and the answers after them.
QStringList Pop3Message(int i)
{
    return {"S: +OK", QString("S: Subject: message %1").arg(i), "S: ", "S: body", "S: ."};
}

// The bytes the store must hold after Pop3Message(i) was received: the +OK line and the closing
// dot are gone and each line ends in CRLF. The two functions have to change together, or the
// comparisons of stored mail fail.
QByteArray Stored(int i)
{
    return QString("Subject: message %1\r\n\r\nbody\r\n").arg(i).toUtf8();
}

} // namespace

// Most tests take the same path: a CScriptedServer gets one script per connection, a TRig points a
// communicator at its port, one run is pumped until idle, and then the status, the fake store and
// the server's own list of failures are compared.
class TestCommFaults : public QObject
{
    Q_OBJECT

    static constexpr std::uint64_t kLargest = 8u << 20;

    // Shared by all tests: the notification queue is given its address in initTestCase and has to
    // be told to drop it before this object goes away.
    CTestConsumer m_consumer;

    // A communicator with its own store, account data and directory, built anew for each run so
    // that no stored mail or known unique id carries over from one row to the next.
    struct TRig
    {
        // The order of the members matters. The communicator works on the mail settings and the
        // store, so they are declared before it and destroyed after it; the window takes the
        // communicator's address, so it comes later.
        CMail mail;
        CFakeCommStore store;
        CMailCommunicator comm;
        CRecorderWnd wnd{&comm};
        QTemporaryDir dataDir;
        // With deleteAfter left false the mail stays on the server, which is why the plain scripts
        // have no DELE. Tests that pass true also call AnswerDele on the server.
        TRig(const std::string& host, int port, bool deleteAfter = false)
        {
            mail.SetName("me@example.org");
            CMailServer pop(ROLE_INCOMING_POP3);
            pop.SetAccountName("acct");
            pop.SetIncomingServer(host);
            pop.SetPortNumber(port);
            pop.SetSecurity(SEC_NONE);
            pop.SetUserName("bob");
            pop.SetSessionPassword("pw");
            pop.SetLeaveMailOnServer(!deleteAfter);
            mail.SetServers({pop});
            // The SMTP server is a copy that differs only in role and account name. It therefore
            // has the same host and port, and one scripted server can play either part.
            CMailServer smtp = pop;
            smtp.SetRole(ROLE_OUTGOING_SMTP);
            smtp.SetAccountName("smtp");
            mail.SetOutgoingServer(smtp);
            CEngineContext ctx;
            ctx.profileName = "test";
            ctx.dataDir = dataDir.path().toStdString();
            ctx.mail = &mail;
            if (!comm.Open(ctx, &store))
                qFatal("the communicator did not open");
            comm.SetConnectedState(true);
            // Kept short so that scripts ending in STALL do not hold up the test run.
            comm.SetNetworkTimeout(2);
            // Only the largest message is changed and the other limits keep their defaults. The
            // value is 8 << 20, or 8388608 bytes: an announced size of 4000000000 is above it, a
            // body filled with 3000000 is below it.
            CMailCommunicator::TTransferLimits limits;
            limits.largestMessage = kLargest;
            comm.SetTransferLimits(limits);
            if (!comm.RegisterNotificationWnd(&wnd))
                qFatal("the listener was not registered");
        }
        // The body of a destructor runs before the members are destroyed, so the communicator is
        // closed while its window, store and data directory still exist.
        ~TRig() { comm.Close(); }
        // Runs one receive to its end and returns a copy of the final status. If the run does not
        // start, the result is a default status.
        TLastCommunicationStatus Receive()
        {
            if (!comm.ReceiveNow(false, true))
                return {};
            PumpUntilIdle(comm);
            return *comm.GetLastCommunicationStatus();
        }
        // The counterpart of Receive for outgoing mail; messages have to be put in the store
        // before the call.
        TLastCommunicationStatus Send()
        {
            if (!comm.SendNow())
                return {};
            PumpUntilIdle(comm);
            return *comm.GetLastCommunicationStatus();
        }
    };

private slots:
    void initTestCase()
    {
        CNotificationQueue::Instance().SetConsumer(&m_consumer, WM_MBX_CONSUME_ENGINE_MESSAGES);
    }
    // Runs after the last test, while m_consumer still exists, so the queue is not left with a
    // pointer to a destroyed object.
    void cleanupTestCase() { CNotificationQueue::Instance().SetConsumer(nullptr, 0); }

    // The number in "stored" is checked twice, against the messages in the store and against the
    // total in the status, so a partly received message may count in neither.
    void pop3Faults_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<std::uint32_t>("error");
        QTest::addColumn<int>("stored");
        // Message 1 is complete and stays stored; message 2 breaks off before its closing dot and
        // must leave nothing behind, hence 1. The doubled backslashes put the escapes themselves
        // into the script text, not real line ends.
        QTest::newRow("connection dropped mid-message")
            << (Pop3Login(false) + Pop3List(2) + QStringList{"C: RETR 1"} + Pop3Message(1) +
                QStringList{"C: RETR 2", "S: +OK", "S+ Subject: message 2\\r\\n\\r\\nhalf a bo", "CLOSE"})
            << std::uint32_t(RE_CONNECTION_LOST) << 1;
        // An answer that is neither +OK nor -ERR leaves no way to tell where the next answer
        // starts, so the script expects no further command, not even QUIT.
        QTest::newRow("bad response to RETR")
            << (Pop3Login(false) + Pop3List(1) + QStringList{"C: RETR 1", "S: HELLO?"})
            << std::uint32_t(RE_DOWNLOAD) << 0;
        // A proper -ERR keeps the session in step: message 2 is still fetched and QUIT is sent,
        // yet the run reports the failed download.
        QTest::newRow("-ERR to RETR skips that message only")
            << (Pop3Login(false) + Pop3List(2) + QStringList{"C: RETR 1", "S: -ERR gone"} +
                QStringList{"C: RETR 2"} + Pop3Message(2) + QStringList{"C: QUIT", "S: +OK"})
            << std::uint32_t(RE_DOWNLOAD) << 1;
        QTest::newRow("not a POP3 server")
            << QStringList{"S: * OK IMAP4rev1 ready", "STALL"} << std::uint32_t(RE_SESSION) << 0;
        // The refused CAPA does not end the session, since the script goes on to USER; the error
        // comes from the answer to PASS.
        QTest::newRow("login refused, no window") << QStringList{"S: +OK",
                                                                 "C: CAPA",
                                                                 "S: -ERR what",
                                                                 "C: USER bob",
                                                                 "S: +OK",
                                                                 "C: PASS pw",
                                                                 "S: -ERR [AUTH] wrong password"}
                                                  << std::uint32_t(RE_LOGIN) << 0;
        QTest::newRow("mailbox in use is not a wrong password")
            << QStringList{"S: +OK", "C: CAPA",    "S: -ERR what",           "C: USER bob",
                           "S: +OK", "C: PASS pw", "S: -ERR [IN-USE] locked"}
            << std::uint32_t(RE_LOGIN) << 0;
        // When UIDL is refused the client asks for neither LIST nor a message and leaves with
        // QUIT.
        QTest::newRow("no UIDL") << (Pop3Login(false) +
                                     QStringList{"C: UIDL", "S: -ERR unknown command", "C: QUIT", "S: +OK"})
                                 << std::uint32_t(RE_ERROR) << 0;
        // "one two" has no message number in front. The client still reads both listings to their
        // dots and ends with QUIT, but the run must not pass for an empty mailbox.
        QTest::newRow("malformed listing")
            << (Pop3Login(false) + QStringList{"C: UIDL", "S: +OK", "S: one two", "S: .", "C: LIST", "S: +OK",
                                               "S: .", "C: QUIT", "S: +OK"})
            << std::uint32_t(RE_DOWNLOAD) << 0;
    }
    void pop3Faults()
    {
        QFETCH(QStringList, script);
        QFETCH(std::uint32_t, error);
        QFETCH(int, stored);
        CScriptedServer server({script});
        TRig rig("127.0.0.1", server.Port());
        const TLastCommunicationStatus st = rig.Receive();
        // Checked first because the next line indexes the list.
        QCOMPARE(st.servers.size(), std::size_t(1));
        QVERIFY2(st.servers[0].error == error, qPrintable(StatusText(st)));
        QCOMPARE(static_cast<int>(rig.store.Received().size()), stored);
        QCOMPARE(static_cast<int>(st.receivedTotal), stored);
        // The stored text has to begin with the header; a status line such as +OK at the front
        // would mean that the protocol got into the mail.
        for (const auto& r : rig.store.Received())
            QVERIFY(QByteArray::fromStdString(r.raw).startsWith("Subject: message"));
        QVERIFY2(server.Failures().isEmpty(), qPrintable(server.Failures().join('\n')));
    }

    // A server that offers PIPELINING but drops commands sent together: the session is redone one
    // command at a time, without losing or repeating a message.
    void brokenPipeliningFallsBack()
    {
        // The server answers the first RETR, discards what else has arrived and then stays silent,
        // so the answers to the other commands never come.
        const QStringList first = Pop3Login(true) + Pop3List(3) + QStringList{"C: RETR 1"} + Pop3Message(1) +
                                  QStringList{"DROP-INPUT", "STALL"};
        // The second connection starts with RETR 2, because message 1 was already stored on the
        // first. Each answer stands before the next RETR, although the server offers PIPELINING
        // again.
        const QStringList second = Pop3Login(true) + Pop3List(3) + QStringList{"C: RETR 2"} + Pop3Message(2) +
                                   QStringList{"C: RETR 3"} + Pop3Message(3) +
                                   QStringList{"C: QUIT", "S: +OK"};
        CScriptedServer server({first, second});
        TRig rig("127.0.0.1", server.Port());
        const TLastCommunicationStatus st = rig.Receive();
        // The fallback is not reported as an error, as all mail arrived in the end.
        QVERIFY2(st.servers[0].error == RE_NONE, qPrintable(StatusText(st)));
        QCOMPARE(st.receivedTotal, 3u);
        QCOMPARE(server.Connections(), 2);
        const auto got = rig.store.Received();
        QCOMPARE(got.size(), std::size_t(3));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(QByteArray::fromStdString(got[static_cast<std::size_t>(i)].raw), Stored(i + 1));
        QVERIFY2(server.Failures().isEmpty(), qPrintable(server.Failures().join('\n')));
    }

    // One bad message is that message's problem: it is left on the server with an error naming
    // it, the others arrive, and what was stored is deleted before QUIT.
    void perMessageFaults_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QList<int>>("stored");
        QTest::addColumn<QList<int>>("deleted");
        QTest::addColumn<QString>("named"); // what the error names
        const QStringList quit{"C: QUIT", "S: +OK"};
        // Message 2 is announced with 1000 bytes but carries a filling of 3000000. It stays under
        // the largest accepted size and ends with its dot, so the session can go on to message 3.
        QTest::newRow("message larger than announced")
            << (Pop3Login(false) + Pop3ListOf({{"uid-1", 40}, {"uid-2", 1000}, {"uid-3", 40}}) +
                QStringList{"C: RETR 1"} + Pop3Message(1) +
                QStringList{"C: RETR 2", "S: +OK", "S: Subject: message 2", "S: ", "FILL 3000000", "S: ."} +
                QStringList{"C: RETR 3"} + Pop3Message(3) + quit)
            << QList<int>{1, 3} << QList<int>{1, 3} << "Message 2 on the server (unique id uid-2)";
        // The size is known from LIST, so the script has no RETR 1 at all. The value does not fit
        // a signed 32-bit integer, which is why the listing uses qint64.
        QTest::newRow("announced larger than the largest message accepted")
            << (Pop3Login(false) + Pop3ListOf({{"uid-1", 4000000000}, {"uid-2", 40}}) +
                QStringList{"C: RETR 2"} + Pop3Message(2) + quit)
            << QList<int>{2} << QList<int>{2} << "Message 1 on the server (unique id uid-1)";
        // The filling goes far beyond the 8388608 bytes accepted and no closing dot follows. The
        // client has to give up by itself, and the script expects no QUIT.
        QTest::newRow("a message that never ends")
            << (Pop3Login(false) + Pop3ListOf({{"uid-1", 1000}}) +
                QStringList{"C: RETR 1", "S: +OK", "S: Subject: message 1", "S: ", "FILL 100000000", "STALL"})
            << QList<int>{} << QList<int>{} << "Message 1 on the server (unique id uid-1)";
    }
    void perMessageFaults()
    {
        QFETCH(QStringList, script);
        QFETCH(QList<int>, stored);
        QFETCH(QList<int>, deleted);
        QFETCH(QString, named);
        CScriptedServer server({script});
        // The scripts hold no DELE lines; the server answers these by itself and records the
        // numbers, which are compared through Deleted().
        server.AnswerDele(true);
        TRig rig("127.0.0.1", server.Port(), true);
        const TLastCommunicationStatus st = rig.Receive();
        QVERIFY2(st.servers[0].error == RE_DOWNLOAD, qPrintable(StatusText(st)));
        QVERIFY2(QString::fromStdString(st.servers[0].errorText).startsWith(named),
                 qPrintable(StatusText(st)));
        QList<QByteArray> got;
        for (const auto& r : rig.store.Received())
            got << QByteArray::fromStdString(r.raw);
        QList<QByteArray> want;
        for (int i : stored)
            want << Stored(i);
        QCOMPARE(got, want);
        QCOMPARE(static_cast<int>(st.receivedTotal), stored.size());
        // The client may be idle before the server has finished, so the test waits for the server
        // before it reads the deleted numbers.
        QVERIFY(server.WaitDone());
        QCOMPARE(server.Deleted(), deleted);
        QVERIFY2(server.Failures().isEmpty(), qPrintable(server.Failures().join('\n')));
    }

    // A server that gives one UIDL to several messages: no message is ever deleted unless its
    // bytes were committed in this session or its UIDL was stored from it (same size at least).
    void repeatedUidls_data()
    {
        QTest::addColumn<qint64>("storedSize"); // of "same", stored by an earlier run; -1: none
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QList<int>>("stored");
        QTest::addColumn<QList<int>>("deleted");
        QTest::addColumn<int>("left");
        const QStringList quit{"C: QUIT", "S: +OK"};
        // One id for three messages must not make the client treat the second and third as copies
        // of the first: each is fetched, and only then deleted.
        QTest::newRow("none stored yet: each fetched, deleted once committed")
            << qint64(-1)
            << (Pop3Login(false) + Pop3ListOf({{"same", 40}, {"same", 40}, {"same", 40}}) +
                QStringList{"C: RETR 1"} + Pop3Message(1) + QStringList{"C: RETR 2"} + Pop3Message(2) +
                QStringList{"C: RETR 3"} + Pop3Message(3) + quit)
            << QList<int>{1, 2, 3} << QList<int>{1, 2, 3} << 0;
        // The stored id and size fit both messages, so nothing shows which of them was stored.
        // Neither is fetched or deleted, and both are counted as left.
        QTest::newRow("stored before: none of the repeats deleted unseen")
            << qint64(40) << (Pop3Login(false) + Pop3ListOf({{"same", 40}, {"same", 40}}) + quit)
            << QList<int>{} << QList<int>{} << 2;
        // The id is known with 999 bytes but the server announces 40, so the message counts as new
        // and is fetched before it is deleted.
        QTest::newRow("stored from a message of another size: new mail")
            << qint64(999)
            << (Pop3Login(false) + Pop3ListOf({{"same", 40}}) + QStringList{"C: RETR 1"} + Pop3Message(1) +
                quit)
            << QList<int>{1} << QList<int>{1} << 0;
        // Here the id is unique in the listing and the size matches too, so the message is deleted
        // without a RETR.
        QTest::newRow("stored from this very message: deleted as stored")
            << qint64(40) << (Pop3Login(false) + Pop3ListOf({{"same", 40}}) + quit) << QList<int>{}
            << QList<int>{1} << 0;
    }
    void repeatedUidls()
    {
        QFETCH(qint64, storedSize);
        QFETCH(QStringList, script);
        QFETCH(QList<int>, stored);
        QFETCH(QList<int>, deleted);
        QFETCH(int, left);
        CScriptedServer server({script});
        server.AnswerDele(true);
        TRig rig("127.0.0.1", server.Port(), true);
        // A size of -1 adds nothing. The first argument has to match the account name set in TRig.
        if (storedSize >= 0)
            rig.store.AddKnownUidl("acct", "same", static_cast<std::uint64_t>(storedSize));
        const TLastCommunicationStatus st = rig.Receive();
        // Mail left behind because of a shared id is not an error: the code stays RE_NONE even in
        // the row where the text explains it.
        QVERIFY2(st.servers[0].error == RE_NONE, qPrintable(StatusText(st)));
        QList<QByteArray> got;
        for (const auto& r : rig.store.Received())
            got << QByteArray::fromStdString(r.raw);
        QList<QByteArray> want;
        for (int i : stored)
            want << Stored(i);
        QCOMPARE(got, want);
        QVERIFY(server.WaitDone());
        QCOMPARE(server.Deleted(), deleted);
        QCOMPARE(static_cast<int>(st.servers[0].repeatedUidls), left);
        // The run says why mail stays on the server.
        QCOMPARE(st.servers[0].errorText.find("share their unique id") != std::string::npos, left > 0);
        QVERIFY2(server.Failures().isEmpty(), qPrintable(server.Failures().join('\n')));
    }

    // A line the server sends unasked, read as the answer to the next RETR, would be stored as
    // the start of a message: the pipelined session ends there and is redone one command at a
    // time, nothing of the stray line stored.
    void strayLineEndsThePipeline()
    {
        // All three RETR commands arrive before the first answer. Taken at face value, "+OK
        // injected" would answer RETR 2, and the real +OK would become the first line of message
        // 2.
        const QStringList first = Pop3Login(true) + Pop3List(3) +
                                  QStringList{"C: RETR 1", "C: RETR 2", "C: RETR 3"} + Pop3Message(1) +
                                  QStringList{"S: +OK injected"} + Pop3Message(2) + Pop3Message(3) +
                                  QStringList{"STALL"};
        // Only message 1 came before the stray line, so the second session resumes at RETR 2.
        const QStringList second = Pop3Login(true) + Pop3List(3) + QStringList{"C: RETR 2"} + Pop3Message(2) +
                                   QStringList{"C: RETR 3"} + Pop3Message(3) +
                                   QStringList{"C: QUIT", "S: +OK"};
        CScriptedServer server({first, second});
        TRig rig("127.0.0.1", server.Port());
        const TLastCommunicationStatus st = rig.Receive();
        QVERIFY2(st.servers[0].error == RE_NONE, qPrintable(StatusText(st)));
        QCOMPARE(server.Connections(), 2);
        QList<QByteArray> got;
        for (const auto& r : rig.store.Received())
            got << QByteArray::fromStdString(r.raw);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(got, (QList<QByteArray>{Stored(1), Stored(2), Stored(3)}));
        QVERIFY2(server.Failures().isEmpty(), qPrintable(server.Failures().join('\n')));
    }

    // A byte now and then restarts the stall timeout forever; the least rate ends the run by
    // itself, for receive and send alike (they share the connection).
    void tricklingServerEndsTheRun_data()
    {
        QTest::addColumn<bool>("send");
        QTest::addColumn<QStringList>("script");
        QTest::newRow("POP3 message")
            << false
            << (Pop3Login(false) + Pop3List(1) +
                QStringList{"C: RETR 1", "S: +OK", "S: Subject: x", "S: ", "DRIP 100 100"});
        // The greeting is started but its line is never finished, so the send is still waiting for
        // a first answer when the rate limit ends it.
        QTest::newRow("SMTP greeting") << true << QStringList{"S+ 220 ", "DRIP 100 100"};
    }
    void tricklingServerEndsTheRun()
    {
        QFETCH(bool, send);
        QFETCH(QStringList, script);
        CScriptedServer server({script});
        TRig rig("127.0.0.1", server.Port());
        // The limits are read back and only the window is changed, so the largest message set in
        // TRig stays in force.
        CMailCommunicator::TTransferLimits limits = rig.comm.GetTransferLimits();
        limits.rateWindowMs = 1500;
        rig.comm.SetTransferLimits(limits);
        QElapsedTimer t;
        t.start();
        std::string error;
        if (send) {
            rig.store.AddOutgoing("Subject: x\r\n\r\nx\r\n", {"a@example.org"});
            const TLastCommunicationStatus st = rig.Send();
            QVERIFY2(st.sendError != SE_NONE, qPrintable(StatusText(st)));
            error = st.sendErrorText;
        } else {
            const TLastCommunicationStatus st = rig.Receive();
            QVERIFY2(st.servers[0].error == RE_CONNECTION_LOST, qPrintable(StatusText(st)));
            QVERIFY(rig.store.Received().empty());
            error = st.servers[0].errorText;
        }
        // The drip would go on for 10 s; the window is 1.5 s.
        QVERIFY2(t.elapsed() < 6000, qPrintable(QString::number(t.elapsed())));
        // A dropped connection also gives RE_CONNECTION_LOST, so the code alone would not show
        // that the least rate ended the run; the text does.
        QVERIFY2(error.find("slower than the least rate") != std::string::npos, error.c_str());
    }

    void cancelStopsWithinASecondMidMessage()
    {
        CScriptedServer server(
            {Pop3Login(false) + Pop3List(1) +
             QStringList{"C: RETR 1", "S: +OK", "S+ Subject: message 1\\r\\n\\r\\nstart", "STALL"}});
        TRig rig("127.0.0.1", server.Port());
        // Raised from the 2 set in TRig, so that a network timeout cannot be what ends the run.
        rig.comm.SetNetworkTimeout(60);
        // Started directly because rig.Receive would pump until idle and leave no chance to
        // cancel.
        QVERIFY(rig.comm.ReceiveNow(false, true));
        // True only while the first of one message is being received; the size of 40 is the one
        // Pop3List announces.
        const auto inTransfer = [&] {
            std::uint32_t state, n, count, bytes, size;
            std::string srv, second;
            rig.comm.GetCommunicationState(state, n, count, srv, second, bytes, size);
            return state == CS_RECEIVING_MESSAGE && n == 1 && count == 1 && size == 40;
        };
        // Waits, with events still being processed, until the transfer is really under way. A
        // cancel sent earlier could hit the login instead and test something else.
        QTRY_VERIFY_WITH_TIMEOUT(inTransfer(), 5000);
        QElapsedTimer t;
        t.start();
        rig.comm.CancelCommunication();
        QVERIFY(PumpUntilIdle(rig.comm, 5000));
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
        const TLastCommunicationStatus st = *rig.comm.GetLastCommunicationStatus();
        // The cancel has to show in the whole run and in the server's own entry, and the part
        // already received must not be counted or stored.
        QCOMPARE(st.canceled, 1u);
        QCOMPARE(st.servers[0].canceled, 1u);
        QCOMPARE(st.receivedTotal, 0u);
        QVERIFY(rig.store.Received().empty());
    }

    void unreachable_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<std::uint32_t>("receiveError");
        QTest::addColumn<std::uint32_t>("sendError");
        QTest::newRow("connection refused")
            << "127.0.0.1" << std::uint32_t(RE_CONNECT) << std::uint32_t(SE_CONNECT);
        // The .invalid domain is reserved and never resolves. Sending has its own code for a
        // failed lookup, while receiving reports the same code as for a refused connection.
        QTest::newRow("unknown host")
            << "no-such-host.invalid" << std::uint32_t(RE_CONNECT) << std::uint32_t(SE_RESOLVE);
    }
    void unreachable()
    {
        QFETCH(QString, host);
        QFETCH(std::uint32_t, receiveError);
        QFETCH(std::uint32_t, sendError);
        // No server is started in this test, so nothing is expected to listen on the port.
        TRig rig(host.toStdString(), FreePort());
        const MessageID id = rig.store.AddOutgoing("Subject: x\r\n\r\nx\r\n", {"a@example.org"});
        QVERIFY(rig.comm.SendAndReceiveNow(true));
        PumpUntilIdle(rig.comm);
        const TLastCommunicationStatus st = *rig.comm.GetLastCommunicationStatus();
        QCOMPARE(st.kind, std::uint32_t(CK_SEND_AND_RECEIVE));
        QCOMPARE(st.sendError, sendError);
        QCOMPARE(st.servers[0].error, receiveError);
        // A failed connection must not use up the message: it keeps waiting for a later run.
        QCOMPARE(rig.store.Outgoing(id).state, MS_WAITING);
    }

    void smtpFaults_data()
    {
        // The hyphen in "250-test" marks a line that is continued, and "250 PIPELINING" ends the
        // answer. As pipelining is offered, the rows below expect MAIL and both RCPT commands
        // before the first of their three answers.
        const QStringList hello{"S: 220 ready", "C: EHLO *", "S: 250-test", "S: 250 PIPELINING"};
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<std::uint32_t>("error");
        QTest::addColumn<bool>("perMessage"); // the message itself carries the error
        // The connection closes after the first line of the text, so no final answer arrives and
        // the message must not be taken as sent.
        QTest::newRow("connection dropped during DATA")
            << (hello + QStringList{"C: MAIL FROM:<me@example.org>", "C: RCPT TO:<a@example.org>",
                                    "C: RCPT TO:<b@example.org>", "S: 250 ok", "S: 250 ok", "S: 250 ok",
                                    "C: DATA", "S: 354 go", "C: Subject: x", "CLOSE"})
            << std::uint32_t(SE_BAD_RESPONSE) << true;
        // One refused recipient holds back the whole message: no DATA follows although the first
        // address was accepted, and RSET clears the envelope before QUIT.
        QTest::newRow("pipelined envelope, second recipient refused")
            << (hello + QStringList{"C: MAIL FROM:<me@example.org>", "C: RCPT TO:<a@example.org>",
                                    "C: RCPT TO:<b@example.org>", "S: 250 ok", "S: 250 ok",
                                    "S: 550 no such user", "C: RSET", "S: 250 ok", "C: QUIT", "S: 221 bye"})
            << std::uint32_t(SE_RECIPIENT_REFUSED) << true;
        // The lines after 354 are the text queued in smtpFaults, closed by the dot. The refusal
        // comes only after all of it, and the session is still reset and ended in order.
        QTest::newRow("message refused after DATA")
            << (hello + QStringList{"C: MAIL FROM:<me@example.org>", "C: RCPT TO:<a@example.org>",
                                    "C: RCPT TO:<b@example.org>", "S: 250 ok", "S: 250 ok", "S: 250 ok",
                                    "C: DATA", "S: 354 go", "C: Subject: x", "C: ", "C: x", "C: .",
                                    "S: 554 spam", "C: RSET", "S: 250 ok", "C: QUIT", "S: 221 bye"})
            << std::uint32_t(SE_ERROR) << true;
        // In this row and the next the session fails before any envelope, so the error belongs to
        // the run and the message carries none.
        QTest::newRow("not an SMTP server")
            << QStringList{"S: +OK POP3 ready", "STALL"} << std::uint32_t(SE_BAD_RESPONSE) << false;
        QTest::newRow("greeting refuses service")
            << QStringList{"S: 554 go away", "STALL"} << std::uint32_t(SE_SESSION) << false;
    }
    void smtpFaults()
    {
        QFETCH(QStringList, script);
        QFETCH(std::uint32_t, error);
        QFETCH(bool, perMessage);
        CScriptedServer server({script});
        TRig rig("127.0.0.1", server.Port());
        // The recipients have to stand in the same order as the RCPT lines in the scripts.
        const MessageID id =
            rig.store.AddOutgoing("Subject: x\r\n\r\nx\r\n", {"a@example.org", "b@example.org"});
        const TLastCommunicationStatus st = rig.Send();
        QVERIFY2(st.sendError == error, qPrintable(StatusText(st)));
        QCOMPARE(st.sent, 0u);
        const auto item = rig.store.Outgoing(id);
        QCOMPARE(item.state, MS_WAITING);
        QVERIFY(!item.sent);
        // The message has an error text exactly in the rows marked perMessage.
        QCOMPARE(!item.error.empty(), perMessage);
        QVERIFY2(server.Failures().isEmpty(), qPrintable(server.Failures().join('\n')));
    }
};

// The tests need an event loop but no GUI. As the class with Q_OBJECT is defined in a .cpp file,
// the generated .moc has to be included below it.
QTEST_GUILESS_MAIN(TestCommFaults)
#include "tst_commfaults.moc"
