// Receiving from a real Dovecot: plain, STLS and POP3S, leave or delete, crash safety, large
// messages, the notify-only mode, certificate trust and the password prompt.

#include "CommFixtures.h"
#include "CommTestKit.h"
#include "FakeCommStore.h"
#include "config/CMail.h"
#include "engine/net/CNetConnection.h"
#include "maileng/CMailEngine.h"

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <unistd.h>

// Drives a CMailCommunicator against one running Dovecot and compares what reaches the fake store,
// the returned status, the recorded window messages and the mailbox on the server. Each test
// creates its own user, seeds that mailbox, wraps an account in a TRig and calls Receive, which
// starts a run and pumps events until it ends. The server, the certificates and the notification
// consumer are shared by the whole class and set up once in initTestCase, so tests stay apart only
// through their separate users and rigs.
Q_DECLARE_METATYPE(EServerSecurity)

namespace {

// The number i goes into the sender, subject, Message-ID and padding, so messages with different
// numbers differ in their bytes and can be told apart by content alone. Tests that search or
// compare by raw bytes depend on this.
QByteArray Message(int i, int bodyBytes = 200)
{
    QByteArray m =
        QString("From: Sender %1 <s%1@example.org>\r\nTo: me@example.org\r\nSubject: message %1\r\n"
                "Message-ID: <m%1@example.org>\r\n\r\n")
            .arg(i)
            .toUtf8();
    // A line that starts with a dot must come back with its dot (the server stuffs it).
    m += ".a line with a leading dot\r\n..two dots\r\n";
    // bodyBytes is a minimum for the whole message, headers included, and whole lines are added
    // until it is reached. Message(1) has 145 bytes before padding and gains 27 per line, so the
    // default of 200 gives 226.
    while (m.size() < bodyBytes)
        m += "body text of message " + QByteArray::number(i) + " \xc3\xa4\r\n";
    return m;
}

// Ignores the order of the messages but keeps duplicates, so a message stored twice makes the
// comparison fail where a plain set would hide it.
std::multiset<std::string> AsSet(const QList<QByteArray>& list)
{
    std::multiset<std::string> s;
    for (const QByteArray& b : list)
        s.insert(b.toStdString());
    return s;
}

} // namespace

class TestPop3Receive : public QObject
{
    Q_OBJECT

    TTestCerts m_certs;
    // Started once for all tests. Its log and its users accumulate over the run, so checks on them
    // must use a user name from NewUser.
    CDovecot m_dovecot;
    // Holds the certificate files Dovecot is started with. The directory is removed when this
    // object is destroyed, which is after cleanupTestCase has stopped the server.
    QTemporaryDir m_tmp;
    CTestConsumer m_consumer;
    // Fingerprint of the certificate Dovecot presents: the pin for accounts that should connect,
    // and the text expected in the error of those that should not.
    std::string m_fingerprint;

    // One communicator on one account of its own, for each test.
    struct TRig
    {
        // The member order matters: wnd is built from the address of comm, and destruction runs in
        // reverse, so mail and store outlive the communicator that was given pointers to them.
        CMail mail;
        CFakeCommStore store;
        CMailCommunicator comm;
        CRecorderWnd wnd{&comm};
        QTemporaryDir dataDir;
        explicit TRig(const CMailServer& account)
        {
            mail.SetName("me@example.org");
            mail.SetServers({account});
            CEngineContext ctx;
            ctx.profileName = "test";
            ctx.dataDir = dataDir.path().toStdString();
            // The communicator gets a pointer to this mail object, and several tests change
            // rig.mail after construction and expect the next run to see the change.
            ctx.mail = &mail;
            // A QVERIFY here would only leave the constructor and let the test go on with a
            // half-built rig, so a failed setup ends the program instead.
            if (!comm.Open(ctx, &store))
                qFatal("the communicator did not open");
            comm.SetConnectedState(true);
            comm.SetNetworkTimeout(15);
            if (!comm.RegisterNotificationWnd(&wnd))
                qFatal("the listener was not registered");
            // The same recorder serves as listener and as password prompt. Tests that need nobody
            // to answer replace only the prompt with a null pointer.
            comm.SetAskPasswordWnd(&wnd);
        }
        // The destructor body runs before any member is destroyed, so the communicator is closed
        // while its window, store and data directory still exist.
        ~TRig() { comm.Close(); }
        CMailServer& Account() { return mail.GetServers()[0]; }
        // Starts a run and returns only after it has finished. The status is returned by value, so
        // a test can keep one result while it starts another run. A run that is refused at the
        // start gives a default-constructed status.
        TLastCommunicationStatus Receive(bool checkOnly = false, bool user = true)
        {
            if (!comm.ReceiveNow(checkOnly, user))
                return {};
            PumpUntilIdle(comm);
            return *comm.GetLastCommunicationStatus();
        }
    };

private slots:
    // Qt Test runs this once before the tests and skips them all if it fails. The certificates
    // come first because both the server start and the fingerprint need the files.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_certs.Make(m_tmp.path() + "/certs", &error), qPrintable(error));
        QVERIFY2(m_dovecot.Start(m_certs.selfSignedCert, m_certs.selfSignedKey, &error), qPrintable(error));
        m_fingerprint = CertificateFileFingerprint(m_certs.selfSignedCert.toStdString());
        // An empty fingerprint would be found in any error text, and untrustedCertificateIsRefused
        // would then pass without proving anything.
        QVERIFY(!m_fingerprint.empty());
        CNotificationQueue::Instance().SetConsumer(&m_consumer, WM_MBX_CONSUME_ENGINE_MESSAGES);
    }
    void cleanupTestCase()
    {
        // The queue is reached through a global instance and was given the address of a member, so
        // it has to let go before this object is destroyed.
        CNotificationQueue::Instance().SetConsumer(nullptr, 0);
        m_dovecot.Stop();
    }

    void receive_data()
    {
        QTest::addColumn<EServerSecurity>("security");
        QTest::addColumn<bool>("deleteAfter");
        // The security kinds and the delete setting are spread over three rows, not fully crossed.
        // Both encrypted rows need the pin because the server's certificate is self-signed.
        QTest::newRow("plain, leave on server") << SEC_NONE << false;
        QTest::newRow("STLS pinned, delete after download") << SEC_STARTTLS << true;
        QTest::newRow("POP3S pinned, leave on server") << SEC_TLS << false;
    }
    void receive()
    {
        QFETCH(EServerSecurity, security);
        QFETCH(bool, deleteAfter);
        const QString user = m_dovecot.NewUser();
        QList<QByteArray> seeded;
        // The minimum sizes run from 300 bytes for the first message to 300 + 39 * 97 = 4083 for
        // the last, so the downloads differ in length as well as content.
        for (int i = 0; i < 40; ++i)
            seeded << Message(i, 300 + i * 97);
        m_dovecot.Seed(user, seeded);

        // Only POP3S uses the TLS port. STLS begins on the plain port and upgrades the connection
        // there.
        CMailServer account =
            Pop3Account("acct", security == SEC_TLS ? m_dovecot.TlsPort() : m_dovecot.PlainPort(), security,
                        user.toStdString(), "secret");
        account.SetLeaveMailOnServer(!deleteAfter);
        if (security != SEC_NONE)
            account.SetPinnedCertificate(m_fingerprint);
        TRig rig(account);
        const TLastCommunicationStatus st = rig.Receive();
        QCOMPARE(st.kind, std::uint32_t(CK_RECEIVE));
        QVERIFY2(st.servers.size() == 1 && st.servers[0].error == RE_NONE, qPrintable(StatusText(st)));
        // With a single account the total and the per-server count must agree.
        // severalAccountsAreReportedInOrder covers the sum over more than one.
        QCOMPARE(st.receivedTotal, 40u);
        QCOMPARE(st.servers[0].received, 40u);
        QVERIFY(IsRealMailDate(st.startTime));

        QList<QByteArray> got;
        for (const auto& r : rig.store.Received())
            got << QByteArray::fromStdString(r.raw);
        QVERIFY(AsSet(got) == AsSet(seeded)); // byte-exact, dot lines included
        QCOMPARE(rig.store.FiledCount(), std::size_t(40));
        // One notification is expected for each message, not one for each batch or run.
        QCOMPARE(rig.wnd.Count(WM_ME_NEW_MAIL_RECEIVED), 40);
        QCOMPARE(m_dovecot.Messages(user).size(), deleteAfter ? 0 : 40);

        // The last progress notice finds the communicator idle.
        QVERIFY(rig.wnd.states.size() > 2);
        QCOMPARE(rig.wnd.states.back(), std::uint32_t(CS_IDLE));
        QVERIFY(!rig.comm.IsCommunicating());

        // Nothing is new the second time.
        const TLastCommunicationStatus again = rig.Receive();
        QVERIFY2(again.servers.size() == 1 && again.servers[0].error == RE_NONE,
                 qPrintable(StatusText(again)));
        // The rows reach zero in different ways: where mail is left on the server, the 40 messages
        // are still listed and must be recognised as known, while after deletion the mailbox is
        // simply empty.
        QCOMPARE(again.receivedTotal, 0u);
        QCOMPARE(rig.store.Received().size(), std::size_t(40));
    }

    // The run dies after a batch was committed but before QUIT committed its deletion: the next
    // run must neither download those messages again nor leave them on the server.
    void crashBetweenCommitAndDeleteDuplicatesNothing()
    {
        // More than one batch holds, so the cancel after the first commit always leaves some behind.
        constexpr int kSeeded = 300;
        const QString user = m_dovecot.NewUser();
        QList<QByteArray> seeded;
        for (int i = 0; i < kSeeded; ++i)
            seeded << Message(100 + i);
        m_dovecot.Seed(user, seeded);
        CMailServer account =
            Pop3Account("acct", m_dovecot.PlainPort(), SEC_NONE, user.toStdString(), "secret");
        account.SetLeaveMailOnServer(false);
        TRig rig(account);
        // Cancelling from inside the store's hook puts the interruption right after a successful
        // add, which a timer could not hit reliably.
        rig.store.SetAfterAdd([&] {
            rig.comm.CancelCommunication();
            return true;
        });
        TLastCommunicationStatus st = rig.Receive();
        QCOMPARE(st.canceled, 1u);
        // How many messages the first batch holds is not fixed, so the test measures it. The range
        // check makes sure that the run was really cut in the middle.
        const std::size_t first = rig.store.Received().size();
        QVERIFY(first >= 1 && first < std::size_t(kSeeded));
        QCOMPARE(st.receivedTotal, std::uint32_t(first));
        QCOMPARE(m_dovecot.Messages(user).size(), kSeeded); // no QUIT, so no DELE was committed

        // Without this the hook would cancel the second run as well.
        rig.store.SetAfterAdd({});
        st = rig.Receive();
        QVERIFY2(st.servers[0].error == RE_NONE, qPrintable(StatusText(st)));
        // Only the remainder counts as received. If the first run had stored 100 messages, this
        // one must report 200, although all 300 were still on the server when it began.
        QCOMPARE(st.receivedTotal, std::uint32_t(kSeeded - first));
        std::set<std::string> uidls;
        QList<QByteArray> got;
        for (const auto& r : rig.store.Received()) {
            // The store keeps the messages of both runs, and insert reports false for a uidl that
            // is already in the set, so a second download of the same message is caught here.
            QVERIFY2(uidls.insert(r.uidl).second, "a message was stored twice");
            got << QByteArray::fromStdString(r.raw);
        }
        QVERIFY(AsSet(got) == AsSet(seeded));
        // An empty mailbox shows that the second run deleted both the messages it fetched and
        // those the first run had already stored.
        QCOMPARE(m_dovecot.Messages(user).size(), 0);
    }

    void storeFailureKeepsMessageOnServer()
    {
        const QString user = m_dovecot.NewUser();
        m_dovecot.Seed(user, {Message(1), Message(2)});
        CMailServer account =
            Pop3Account("acct", m_dovecot.PlainPort(), SEC_NONE, user.toStdString(), "secret");
        // Deletion is switched on so that the check on the mailbox means something: the messages
        // may survive only because the store refused them.
        account.SetLeaveMailOnServer(false);
        TRig rig(account);
        rig.store.SetFailAdd(true);
        const TLastCommunicationStatus st = rig.Receive();
        // Login and transfer work in this test, so the failure is reported as a download error and
        // not as a session or login error.
        QCOMPARE(st.servers[0].error, std::uint32_t(RE_DOWNLOAD));
        QCOMPARE(st.receivedTotal, 0u);
        QCOMPARE(m_dovecot.Messages(user).size(), 2);
    }

    // The store takes the first batch and refuses the rest (a disk that filled up): the session
    // still ends with QUIT, so the server keeps exactly the messages the store does not have.
    void failedBatchDeletesNothingOfIt()
    {
        constexpr int kSeeded = 300;
        const QString user = m_dovecot.NewUser();
        // More messages than one batch can hold, so a later batch exists to fail however the
        // downloads and the commits happen to interleave.
        QList<QByteArray> seeded;
        for (int i = 0; i < kSeeded; ++i)
            seeded << Message(300 + i);
        m_dovecot.Seed(user, seeded);
        CMailServer account =
            Pop3Account("acct", m_dovecot.PlainPort(), SEC_NONE, user.toStdString(), "secret");
        account.SetLeaveMailOnServer(false);
        TRig rig(account);
        // The first successful add turns failure on for the adds after it, so what the store holds
        // at the end is what that first add brought.
        rig.store.SetAfterAdd([&] {
            rig.store.SetFailAdd(true);
            return true;
        });
        TLastCommunicationStatus st = rig.Receive();
        QCOMPARE(st.servers[0].error, std::uint32_t(RE_DOWNLOAD));
        QList<QByteArray> stored;
        for (const auto& r : rig.store.Received())
            stored << QByteArray::fromStdString(r.raw);
        // Both outcomes must occur in the same run. With nothing stored, or with everything
        // stored, the comparison of the leftovers below would say little.
        QVERIFY(!stored.isEmpty() && stored.size() < kSeeded);
        QCOMPARE(st.receivedTotal, std::uint32_t(stored.size()));
        // The expected remainder is worked out by content, which is sound because the 300 seeded
        // messages all have different numbers.
        QList<QByteArray> expectedLeft;
        for (const QByteArray& m : seeded)
            if (!stored.contains(m))
                expectedLeft << m;
        QVERIFY(AsSet(m_dovecot.Messages(user)) == AsSet(expectedLeft));

        // The hook must go as well as the failure flag, or the next successful add would switch
        // failing on again.
        rig.store.SetAfterAdd({});
        rig.store.SetFailAdd(false);
        st = rig.Receive();
        QVERIFY2(st.servers[0].error == RE_NONE, qPrintable(StatusText(st)));
        QList<QByteArray> got;
        for (const auto& r : rig.store.Received())
            got << QByteArray::fromStdString(r.raw);
        QVERIFY(AsSet(got) == AsSet(seeded));
        QCOMPARE(m_dovecot.Messages(user).size(), 0);
    }

    void largeMessagesAreSkippedUntilAskedFor()
    {
        const QString user = m_dovecot.NewUser();
        // With their padding these are 523, 5005 and 820 bytes, so only the second exceeds the 1
        // KB limit set below.
        m_dovecot.Seed(user, {Message(1, 500), Message(2, 5000), Message(3, 800)});
        CMailServer account =
            Pop3Account("acct", m_dovecot.PlainPort(), SEC_NONE, user.toStdString(), "secret");
        account.SetSkipLargerThanKB(1);
        TRig rig(account);
        TLastCommunicationStatus st = rig.Receive();
        QCOMPARE(st.receivedTotal, 2u);
        QCOMPARE(st.skippedTotal, 1u);
        QCOMPARE(st.servers[0].skipped, 1u);

        // Skipped again by an ordinary run, fetched by the explicit one.
        st = rig.Receive();
        // The two small messages are already known and are not fetched again, but the large one is
        // still on the server and is counted as skipped in every ordinary run.
        QCOMPARE(st.receivedTotal, 0u);
        QCOMPARE(st.skippedTotal, 1u);
        // This starts a run without going through TRig::Receive, so the test has to pump events
        // and read the status itself.
        QVERIFY(rig.comm.ReceiveSkippedLargeMessagesNow(false));
        PumpUntilIdle(rig.comm);
        st = *rig.comm.GetLastCommunicationStatus();
        QCOMPARE(st.receivedTotal, 1u);
        QCOMPARE(st.skippedTotal, 0u);
        // Messages are appended as they arrive, so the last one must be the 5005-byte message,
        // whole and not cut at the limit.
        QVERIFY(rig.store.Received().back().raw.size() >= 5000);
    }

    void notifyOnlyModeReportsThenDownloadsOnRequest()
    {
        const QString user = m_dovecot.NewUser();
        m_dovecot.Seed(user, {Message(1), Message(2), Message(3)});
        TRig rig(Pop3Account("acct", m_dovecot.PlainPort(), SEC_NONE, user.toStdString(), "secret"));
        // Set after the rig is built; it takes effect because the communicator works on the rig's
        // own mail object.
        rig.mail.SetNotifyOnly(true);

        TLastCommunicationStatus st = rig.Receive(false, false); // an automatic check
        QCOMPARE(st.availableTotal, 3u);
        QCOMPARE(st.servers[0].available, 3u);
        QCOMPARE(st.receivedTotal, 0u);
        QCOMPARE(rig.store.Received().size(), std::size_t(0));
        // One notice covers the whole check, even though three messages are waiting.
        QCOMPARE(rig.wnd.Count(WM_ME_NEW_MAIL_ON_SERVER), 1);

        // The same call with the user flag set downloads in spite of the notify-only setting. It
        // also brings the available count back to zero and withdraws the earlier notice.
        st = rig.Receive(false, true); // the user asks
        QCOMPARE(st.receivedTotal, 3u);
        QCOMPARE(st.availableTotal, 0u);
        QCOMPARE(rig.wnd.Count(WM_ME_SERVER_NOTICE_CLEARED), 1);
    }

    void untrustedCertificateIsRefused_data()
    {
        QTest::addColumn<EServerSecurity>("security");
        // The TLS handshake comes at a different point in each row: at once on the POP3S port, and
        // after a plain-text greeting with STLS.
        QTest::newRow("POP3S") << SEC_TLS;
        QTest::newRow("STLS") << SEC_STARTTLS;
    }
    void untrustedCertificateIsRefused()
    {
        QFETCH(EServerSecurity, security);
        const QString user = m_dovecot.NewUser();
        m_dovecot.Seed(user, {Message(1)});
        CMailServer account =
            Pop3Account("acct", security == SEC_TLS ? m_dovecot.TlsPort() : m_dovecot.PlainPort(), security,
                        user.toStdString(), "secret");
        account.SetPinnedCertificate(std::string(64, 'a')); // some other certificate
        TRig rig(account);
        const TLastCommunicationStatus st = rig.Receive();
        // A session error rather than a login error shows that the run stopped at the certificate.
        QCOMPARE(st.servers[0].error, std::uint32_t(RE_SESSION));
        // The reason names the certificate so the user can decide to trust it.
        QVERIFY2(st.servers[0].errorText.find(m_fingerprint) != std::string::npos,
                 st.servers[0].errorText.c_str());
        QCOMPARE(st.receivedTotal, 0u);
        // The log covers all tests so far, but the user name is new, so a match could only come
        // from this run.
        QVERIFY(!m_dovecot.Log().contains("Login: user=<" + user + ">"));
    }

    void refusedPasswordAsksTheUser_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<bool>("window");
        QTest::addColumn<std::uint32_t>("error");
        QTest::addColumn<int>("asked");
        // The columns are the answers the prompt will give, whether there is a prompt window at
        // all, the expected error, and how often the prompt must appear.
        QTest::newRow("typed right") << QStringList{"secret"} << true << std::uint32_t(RE_NONE) << 1;
        QTest::newRow("wrong, then right")
            << QStringList{"nope", "secret"} << true << std::uint32_t(RE_NONE) << 2;
        // A prompt that has no answer left counts as cancelled, which gives a different error from
        // having no window to ask, as in the row below.
        QTest::newRow("cancelled") << QStringList{} << true << std::uint32_t(RE_LOGIN_CANCELED) << 1;
        QTest::newRow("nobody to ask") << QStringList{} << false << std::uint32_t(RE_LOGIN) << 0;
    }
    void refusedPasswordAsksTheUser()
    {
        QFETCH(QStringList, typed);
        QFETCH(bool, window);
        QFETCH(std::uint32_t, error);
        QFETCH(int, asked);
        const QString user = m_dovecot.NewUser();
        m_dovecot.Seed(user, {Message(1)});
        // The stored password (in the Secret Service) is wrong.
        CMailServer account = Pop3Account("acct-" + user.toStdString(), m_dovecot.PlainPort(), SEC_NONE,
                                          user.toStdString(), "");
        std::string why;
        // The account name contains the fresh user name, so the rows do not share a stored
        // password. The first argument is the same name that TRig uses as its profile.
        QVERIFY2(account.SetAccountPassword("test", "stale-password", &why), why.c_str());
        TRig rig(account);
        if (!window)
            rig.comm.SetAskPasswordWnd(nullptr);
        // The answers are used in order, one for each prompt, so "nope" followed by "secret" takes
        // two prompts.
        for (const QString& t : typed)
            rig.wnd.answers.push_back(t.toStdString());
        const TLastCommunicationStatus st = rig.Receive();
        QCOMPARE(st.servers[0].error, error);
        QCOMPARE(static_cast<int>(rig.wnd.askedFor.size()), asked);
        // The prompt is labelled with server and user, not with the account name. The guard is
        // needed because nothing is recorded when nobody was asked.
        if (asked > 0)
            QCOMPARE(rig.wnd.askedFor[0], "127.0.0.1/" + user.toStdString());
        QCOMPARE(st.receivedTotal, error == RE_NONE ? 1u : 0u);
        // Only a typed password that worked is reported as changed. In the failing rows the flag
        // stays 0.
        QCOMPARE(st.servers[0].passwordChanged, error == RE_NONE ? 1u : 0u);
        if (error == RE_NONE) {
            QCOMPARE(st.servers[0].password, std::string("secret"));
            // The typed password serves the rest of the session without asking again.
            m_dovecot.Seed(user, {Message(2)});
            const TLastCommunicationStatus again = rig.Receive();
            QCOMPARE(again.receivedTotal, 1u);
            QCOMPARE(static_cast<int>(rig.wnd.askedFor.size()), asked);
        }
    }

    void secondInstanceCannotReceiveInParallel()
    {
        const QString user = m_dovecot.NewUser();
        m_dovecot.Seed(user, {Message(1)});
        TRig rig(Pop3Account("acct", m_dovecot.PlainPort(), SEC_NONE, user.toStdString(), "secret"));
        const QByteArray lockPath = (rig.dataDir.path() + "/receive.lock").toLocal8Bit();
        // A flock lock belongs to the open file description, so this separate descriptor conflicts
        // with the communicator just as one in another process would.
        const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT, 0600);
        // The rig is already open here, so getting the lock without waiting also shows that an
        // idle communicator does not hold it.
        QVERIFY(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0);
        TLastCommunicationStatus st = rig.Receive();
        QCOMPARE(st.servers[0].error, std::uint32_t(RE_ERROR));
        QCOMPARE(st.receivedTotal, 0u);
        ::close(fd);
        // Closing the only descriptor released the lock, so the same communicator can receive now
        // without being reopened.
        st = rig.Receive();
        QCOMPARE(st.receivedTotal, 1u);
    }

    void severalAccountsAreReportedInOrder()
    {
        const QString a = m_dovecot.NewUser(), b = m_dovecot.NewUser();
        m_dovecot.Seed(a, {Message(1), Message(2)});
        m_dovecot.Seed(b, {Message(3)});
        TRig rig(Pop3Account("first", m_dovecot.PlainPort(), SEC_NONE, a.toStdString(), "secret"));
        // This account and the third share one mailbox and differ in the password, so the third
        // can still find its message only if the failed login left the mailbox alone.
        rig.mail.GetServers().push_back(
            Pop3Account("second", m_dovecot.PlainPort(), SEC_NONE, b.toStdString(), "bad"));
        rig.mail.GetServers().push_back(
            Pop3Account("third", m_dovecot.PlainPort(), SEC_NONE, b.toStdString(), "secret"));
        // With the recorder still in place, the unanswered prompt would turn the expected RE_LOGIN
        // into RE_LOGIN_CANCELED.
        rig.comm.SetAskPasswordWnd(nullptr);
        const TLastCommunicationStatus st = rig.Receive();
        QCOMPARE(st.servers.size(), std::size_t(3));
        QCOMPARE(st.servers[0].accountName, std::string("first"));
        QCOMPARE(st.servers[0].received, 2u);
        QCOMPARE(st.servers[1].error, std::uint32_t(RE_LOGIN)); // one refused login stops only its account
        QCOMPARE(st.servers[2].received, 1u);
        QCOMPARE(st.servers[2].port, std::uint32_t(m_dovecot.PlainPort()));
        // The total is 2 from the first account, none from the refused one and 1 from the third.
        QCOMPARE(st.receivedTotal, 3u);
    }
};

// Creates an application object without a GUI, so the tests have an event loop but need no
// display.
QTEST_GUILESS_MAIN(TestPop3Receive)
#include "tst_pop3receive.moc"
