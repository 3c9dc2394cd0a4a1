// maileng's accounts and transfers, run as a process against real Dovecot and SMTP servers, and
// killed at random moments: whatever the moment, no mail is lost and none is stored twice.

#include "CommFixtures.h"
#include "CommTestKit.h"
#include "ScriptedServer.h"
#include "config/SuitePaths.h"
#include "maileng/CMailEngine.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <map>
#include <set>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

const QString kMaileng = QStringLiteral(MB_BINARY_DIR "/bin/maileng");

QProcessEnvironment WithPassword(const QString& password)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MB_TEST_PASSWORD", password);
    return env;
}

QByteArray Message(int i, int bodyBytes)
{
    QByteArray m = QString("From: Sender %1 <s%1@example.org>\r\nTo: me@example.org\r\nSubject: cli %1\r\n"
                           "Message-ID: <c%1@example.org>\r\n\r\n.a dot line\r\n")
                       .arg(i)
                       .toUtf8();
    while (m.size() < bodyBytes)
        m += "line of message " + QByteArray::number(i) + "\r\n";
    return m;
}

// Every raw message of a folder of the profile, read in this process (maileng is not running).
std::multiset<std::string> FolderContents(const std::string& profile, std::uint32_t kind)
{
    std::multiset<std::string> out;
    CMailEngine engine;
    CTestConsumer consumer;
    engine.SetWmConsumer(&consumer, WM_MBX_CONSUME_ENGINE_MESSAGES);
    if (engine.OpenProfile(profile) == OPR_OPEN) {
        CMessageMgr* mgr = engine.GetMessageMgr();
        const FolderID folder = engine.GetMailFolderTree()->GetSpecialFolderID(kind);
        for (MessageID id : mgr->GetMessageIDs(folder)) {
            std::string raw;
            if (mgr->GetRawMessage(folder, id, raw))
                out.insert(raw);
        }
        engine.CloseProfile();
    }
    engine.SetWmConsumer(nullptr, 0);
    CNotificationQueue::Instance().ConsumeMessages();
    return out;
}

std::multiset<std::string> AsSet(const QList<QByteArray>& list)
{
    std::multiset<std::string> s;
    for (const QByteArray& b : list)
        s.insert(b.toStdString());
    return s;
}

// Runs maileng to its end; its exit code, what it printed, and the most memory it ever held
// resident (the kernel's peak, so no moment between samples is missed).
struct TMeasured
{
    int code = -1;
    QByteArray out;
    long peakKb = 0;
};
TMeasured RunMeasured(const QStringList& args, const QProcessEnvironment& env, const QString& outFile)
{
    std::vector<std::string> strings{kMaileng.toStdString()};
    for (const QString& a : args)
        strings.push_back(a.toStdString());
    const std::size_t argc = strings.size();
    for (const QString& k : env.keys())
        strings.push_back((k + "=" + env.value(k)).toStdString());
    std::vector<char*> argv, envp;
    for (std::size_t i = 0; i < strings.size(); ++i)
        (i < argc ? argv : envp).push_back(strings[i].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = outFile.toStdString();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    TMeasured m;
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return m;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return m;
    m.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m.peakKb = usage.ru_maxrss;
    QFile f(outFile);
    if (f.open(QIODevice::ReadOnly))
        m.out = f.readAll();
    return m;
}

// Starts maileng and kills it with SIGKILL after delayMs (or lets it finish first).
void RunAndKill(const QStringList& args, const QProcessEnvironment& env, int delayMs)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(kMaileng, args);
    if (!p.waitForStarted(10000))
        return;
    if (!p.waitForFinished(delayMs))
        p.kill();
    p.waitForFinished(30000);
}

} // namespace

class TestCliTransfer : public QObject
{
    Q_OBJECT

    TTestCerts m_certs;
    CDovecot m_dovecot;
    CSmtpServer m_smtp;
    QTemporaryDir m_tmp;

    // The server's messages once the killed session's server process has finished moving them.
    QList<QByteArray> SettledMessages(const QString& user)
    {
        QList<QByteArray> last = m_dovecot.Messages(user);
        for (int i = 0; i < 50; ++i) {
            QTest::qWait(20);
            QList<QByteArray> now = m_dovecot.Messages(user);
            if (now == last)
                break;
            last = std::move(now);
        }
        return last;
    }

    QStringList AddAccount(const QString& profile, const QString& user, const QStringList& extra = {})
    {
        return AccountAddArgs(profile, user, m_dovecot.PlainPort(),
                              QString("127.0.0.1:%1").arg(m_smtp.Port()), "me@example.org", extra);
    }

    // Queues n messages in the profile's Outbox, each with its number in the subject.
    static void Queue(const std::string& profile, int n)
    {
        CMailEngine engine;
        CTestConsumer consumer;
        engine.SetWmConsumer(&consumer, WM_MBX_CONSUME_ENGINE_MESSAGES);
        QCOMPARE(engine.OpenProfile(profile), OPR_OPEN);
        for (int i = 0; i < n; ++i) {
            CMessageInfo record;
            record.SetSender({"Me", "me@example.org"});
            record.SetTo({{"Ann", "ann@example.org"}});
            record.SetSubject("queued " + std::to_string(i));
            MessageID id = INVALID_MESSAGE_ID;
            QVERIFY(engine.GetMessageMgr()->CreateDraftInFolder(
                record, "body " + std::to_string(i), {}, engine.GetMailFolderTree()->GetOutboxFolderID(),
                id));
        }
        engine.CloseProfile();
        engine.SetWmConsumer(nullptr, 0);
        CNotificationQueue::Instance().ConsumeMessages();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_certs.Make(m_tmp.path() + "/certs", &error), qPrintable(error));
        QVERIFY2(m_dovecot.Start(m_certs.selfSignedCert, m_certs.selfSignedKey, &error), qPrintable(error));
        CSmtpServer::TOptions smtp;
        smtp.user = "sender";
        smtp.password = "secret";
        QVERIFY2(m_smtp.Start(smtp, &error), qPrintable(error));
    }

    // An account added with its password in the keyring: receive takes it from there, deletes
    // what it stored, and a second run finds nothing new.
    void accountReceiveAndList()
    {
        const QString user = m_dovecot.NewUser();
        QList<QByteArray> seeded;
        for (int i = 0; i < 30; ++i)
            seeded << Message(i, 200 + i * 300);
        m_dovecot.Seed(user, seeded);

        TRun r =
            RunMaileng(AddAccount("acc", user, {"--delete-after-download", "--password-stdin"}), "secret\n");
        QVERIFY2(r.code == 0, r.err.constData());
        r = RunMaileng({"--profile", "acc", "account", "list"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString("main\t127.0.0.1:%1\t127.0.0.1:%2\tnone\t%3\tdelete\n")
                            .arg(m_dovecot.PlainPort())
                            .arg(m_smtp.Port())
                            .arg(user)
                            .toUtf8());
        QCOMPARE(RunMaileng(AddAccount("acc", user)).code, 1); // the name is taken

        r = RunMaileng({"--profile", "acc", "receive"});
        QVERIFY2(r.code == 0, r.err.constData());
        QCOMPARE(r.out, QString("main\t127.0.0.1\t30\t0\t0\t\n30 message(s) received\n").toUtf8());
        QVERIFY(FolderContents("acc", FK_INBOX) == AsSet(seeded));
        QCOMPARE(m_dovecot.Messages(user).size(), 0);

        r = RunMaileng({"--profile", "acc", "receive"});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.endsWith("\nNo new messages\n"));

        QCOMPARE(RunMaileng({"--profile", "acc", "account", "remove", "main"}).code, 0);
        QCOMPARE(RunMaileng({"--profile", "acc", "account", "list"}).out, QByteArray());
        QCOMPARE(RunMaileng({"--profile", "acc", "account", "remove", "main"}).code, 4);
        // The password went with the account: the same name added again has none to log in with.
        m_dovecot.Seed(user, {Message(100, 300)});
        QCOMPARE(RunMaileng(AddAccount("acc", user)).code, 0);
        r = RunMaileng({"--profile", "acc", "receive"});
        QVERIFY2(r.code == 1, r.out.constData());
        QCOMPARE(m_dovecot.Messages(user).size(), 1);
    }

    void failuresGiveNonZeroExit_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        QTest::newRow("wrong password") << QStringList{"receive", "--password-from-env", "MB_TEST_PASSWORD"}
                                        << "wrong" << 1 << "Error: Could not login to server";
        QTest::newRow("variable not set") << QStringList{"receive", "--password-from-env", "MB_NOT_SET"}
                                          << "secret" << 1 << "MB_NOT_SET is not set";
        QTest::newRow("password on the command line") << QStringList{"receive", "--password", "secret"}
                                                      << "secret" << 2 << "unknown argument --password";
        QTest::newRow("check sends and receives, mail left on the server")
            << QStringList{"check", "--password-from-env", "MB_TEST_PASSWORD"} << "secret" << 0
            << "2 message(s) received";
    }
    void failuresGiveNonZeroExit()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, password);
        QFETCH(int, code);
        QFETCH(QString, says);
        const QString user = m_dovecot.NewUser();
        m_dovecot.Seed(user, {Message(1, 300), Message(2, 300)});
        const QString profile = "fail" + QString::number(QRandomGenerator::global()->bounded(1 << 30));
        QCOMPARE(RunMaileng(AddAccount(profile, user)).code, 0);
        const TRun r = RunMaileng(QStringList{"--profile", profile} + args, {}, WithPassword(password));
        QVERIFY2(r.code == code, (r.out + r.err).constData());
        QVERIFY2((r.out + r.err).contains(says.toUtf8()), (r.out + r.err).constData());
        QCOMPARE(m_dovecot.Messages(user).size(), 2);
    }

    // A receive streams each message to the disk: its memory stays bounded whatever the server
    // announces or sends, a message far larger than announced is skipped and the run goes on, and
    // one that never ends is cut off at the largest size accepted.
    void receiveMemoryIsBoundedWhateverTheServerSends()
    {
        // Message i of a script is "Subject: <tag><i>", its UIDL the same tag and number.
        const auto script = [](const QString& tag, const QList<std::pair<qint64, QStringList>>& messages) {
            QStringList s{"S: +OK ready", "C: CAPA", "S: +OK",     "S: UIDL", "S: USER", "S: .",
                          "C: USER bob",  "S: +OK",  "C: PASS pw", "S: +OK",  "C: UIDL", "S: +OK"};
            for (int i = 0; i < messages.size(); ++i)
                s << QString("S: %1 %2").arg(i + 1).arg(tag + QString::number(i + 1));
            s << "S: ."
              << "C: LIST"
              << "S: +OK";
            for (int i = 0; i < messages.size(); ++i)
                s << QString("S: %1 %2").arg(i + 1).arg(messages[i].first);
            s << "S: .";
            for (int i = 0; i < messages.size(); ++i)
                s << QString("C: RETR %1").arg(i + 1) << "S: +OK"
                  << QString("S: Subject: %1%2").arg(tag).arg(i + 1) << "S: " << messages[i].second;
            return s;
        };
        const QStringList small{"S: small", "S: ."};
        CScriptedServer server({script("a", {{40, small}}) + QStringList{"C: QUIT", "S: +OK"},
                                script("b", {{200'000'100, {"FILL 200000000", "S: ."}},
                                             {1000, {"FILL 3000000", "S: ."}},
                                             {40, small},
                                             {1000, {"FILL 2000000000", "STALL"}}})});
        QProcessEnvironment env = WithPassword("pw");
        // Freed blocks the address sanitizer holds back would count as the process's own.
        env.insert("ASAN_OPTIONS",
                   env.value("ASAN_OPTIONS") + ":quarantine_size_mb=4:thread_local_quarantine_size_kb=64");
        const QString profile = "memory" + QString::number(QRandomGenerator::global()->bounded(1 << 30));
        QCOMPARE(RunMaileng({"--profile", profile, "account", "add", "main", "--pop3",
                             QString("127.0.0.1:%1").arg(server.Port()), "--smtp", "127.0.0.1:1",
                             "--security", "none", "--user", "bob", "--address", "me@example.org"})
                     .code,
                 0);
        const QStringList receive{"--profile", profile, "receive", "--password-from-env", "MB_TEST_PASSWORD"};
        const TMeasured baseline = RunMeasured(receive, env, m_tmp.path() + "/baseline.out");
        QVERIFY2(baseline.code == 0, baseline.out.constData());
        const TMeasured big = RunMeasured(receive, env, m_tmp.path() + "/big.out");
        QVERIFY2(big.code == 1, big.out.constData());
        QVERIFY2(big.out.contains(
                     "Message 4 on the server (unique id b4) is larger than the largest message accepted"),
                 big.out.constData());
        // Peak memory of this receive beyond that of a receive of one small message.
        qInfo("peak resident memory: %ld KB, of a one-message receive %ld KB", big.peakKb, baseline.peakKb);
        QVERIFY2(big.peakKb - baseline.peakKb < 64L * 1024,
                 qPrintable(QString("%1 KB against %2 KB").arg(big.peakKb).arg(baseline.peakKb)));
        QVERIFY2(server.Failures().isEmpty(), qPrintable(server.Failures().join('\n')));

        // By subject line: the message itself, or the size of a large one.
        std::map<std::string, std::string> stored;
        for (const std::string& raw : FolderContents(profile.toStdString(), FK_INBOX))
            stored[raw.substr(0, raw.find('\r'))] = raw.size() > 1000 ? std::to_string(raw.size()) : raw;
        // b2 sent far more than it announced, b4 never ended: both left on the server. b3 went
        // into the pack b2 had begun, after b2 was cut off again.
        QCOMPARE(stored,
                 (std::map<std::string, std::string>{{"Subject: a1", "Subject: a1\r\n\r\nsmall\r\n"},
                                                     {"Subject: b1", std::to_string(15 + 200'000'000)},
                                                     {"Subject: b3", "Subject: b3\r\n\r\nsmall\r\n"}}));
    }

    void noAccountIsAnError()
    {
        const TRun r = RunMaileng({"--profile", "empty", "receive"});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains("no incoming account"));
        QCOMPARE(RunMaileng({"--profile", "empty", "send"}).code, 1);
    }

    // The server deleted the mail once it was stored, so the packs hold its only copy. A store
    // database lost (emptied, removed) opens as damaged with a non-zero exit and touches nothing;
    // one older than its packs (copied without its log) opens, keeps the packs it does not know
    // and verify reports them.
    void lostStoreNeverSweepsThePacks_data()
    {
        QTest::addColumn<QString>("loss");
        QTest::newRow("emptied") << "empty";
        QTest::newRow("removed") << "remove";
        QTest::newRow("older than its packs") << "older";
    }
    void lostStoreNeverSweepsThePacks()
    {
        QFETCH(QString, loss);
        const QString profile = "lost-" + loss;
        const QString user = m_dovecot.NewUser();
        QList<QByteArray> seeded;
        for (int i = 0; i < 20; ++i)
            seeded << Message(300 + i, 200 * 1024);
        m_dovecot.Seed(user, seeded);
        QCOMPARE(RunMaileng(AddAccount(profile, user, {"--delete-after-download"})).code, 0);
        const QString dataDir = QString::fromStdString(SuitePaths::ProfileDataDir(profile.toStdString()));
        const QString db = dataDir + "/mailstore.db";
        QCOMPARE(RunMaileng({"--profile", profile, "folders"}).code, 0);
        QFile::remove(db + ".before");
        QVERIFY(QFile::copy(db, db + ".before"));
        const QProcessEnvironment env = WithPassword("secret");
        QCOMPARE(
            RunMaileng({"--profile", profile, "receive", "--password-from-env", "MB_TEST_PASSWORD"}, {}, env)
                .code,
            0);
        QCOMPARE(m_dovecot.Messages(user).size(), 0);
        const auto packs = [&] {
            QStringList out;
            for (const QFileInfo& f :
                 QDir(dataDir + "/packs").entryInfoList({"*.pack"}, QDir::Files, QDir::Name))
                out << f.fileName() + " " + QString::number(f.size());
            return out;
        };
        const QStringList before = packs();
        QVERIFY(!before.isEmpty());

        if (loss == "empty")
            QVERIFY(QFile(db).resize(0));
        else
            QVERIFY(QFile::remove(db));
        if (loss == "older")
            QVERIFY(QFile::rename(db + ".before", db));
        const TRun r = RunMaileng({"--profile", profile, "folders"});
        QCOMPARE(packs(), before);
        if (loss == "older") {
            QCOMPARE(r.code, 0);
            const TRun v = RunMaileng({"--profile", profile, "verify"});
            QCOMPARE(v.code, 1);
            for (const QString& p : before)
                QVERIFY2(v.out.contains(("unknown pack\tpacks/" + p.section(' ', 0, 0) + "\n").toUtf8()),
                         v.out.constData());
        } else {
            QCOMPARE(r.code, 3);
            QVERIFY2(r.err.contains("damaged"), r.err.constData());
            QCOMPARE(QFileInfo::exists(db), loss == "empty");
            QCOMPARE(QFileInfo(db).size(), 0);
        }
        QCOMPARE(packs(), before);
    }

    // Killed anywhere in a receive with deletion: afterwards each message is on the server or in
    // the store, never in both once a later run has finished, and never twice in the store.
    void killedReceiveLosesAndDuplicatesNothing()
    {
        QList<QByteArray> seeded;
        QRandomGenerator rng(7);
        for (int i = 0; i < 1500; ++i)
            seeded << Message(1000 + i, 500 + static_cast<int>(rng.bounded(40000)));
        const QProcessEnvironment env = WithPassword("secret");
        const auto account = [&](const QString& profile) {
            QString user = m_dovecot.NewUser();
            m_dovecot.Seed(user, seeded);
            if (RunMaileng(AddAccount(profile, user, {"--delete-after-download"})).code != 0)
                return QString();
            return user;
        };

        // How long a whole run takes here, so that the kills spread over all of it.
        QVERIFY(!account("calibrate").isEmpty());
        QElapsedTimer t;
        t.start();
        QCOMPARE(RunMaileng({"--profile", "calibrate", "receive", "--password-from-env", "MB_TEST_PASSWORD"},
                            {}, env)
                     .code,
                 0);
        const int fullMs = std::max<int>(50, static_cast<int>(t.elapsed()));

        const QString user = account("crash");
        QVERIFY(!user.isEmpty());
        const QStringList receive{"--profile", "crash", "receive", "--password-from-env", "MB_TEST_PASSWORD"};
        std::multiset<std::string> all = AsSet(seeded);
        for (int kill = 0; kill < 20; ++kill) {
            // New mail arrives between the runs, so every run has work when it is killed.
            QList<QByteArray> more;
            for (int i = 0; i < 100; ++i)
                more << Message(5000 + kill * 100 + i, 500 + static_cast<int>(rng.bounded(40000)));
            m_dovecot.Seed(user, more);
            for (const QByteArray& m : more)
                all.insert(m.toStdString());
            RunAndKill(receive, env, static_cast<int>(rng.bounded(fullMs / 2 + 1)));
            const std::multiset<std::string> stored = FolderContents("crash", FK_INBOX);
            const std::set<std::string> unique(stored.begin(), stored.end());
            QVERIFY2(unique.size() == stored.size(),
                     qPrintable(QString("kill %1: a message stored twice").arg(kill)));
            std::multiset<std::string> together = stored;
            for (const QByteArray& m : SettledMessages(user))
                together.insert(m.toStdString());
            for (const std::string& m : all)
                QVERIFY2(together.count(m) >= 1,
                         qPrintable(QString("kill %1: a message was lost").arg(kill)));
        }
        const TRun last = RunMaileng(receive, {}, env);
        QVERIFY2(last.code == 0, (last.out + last.err).constData());
        QVERIFY(FolderContents("crash", FK_INBOX) == all);
        QCOMPARE(m_dovecot.Messages(user).size(), 0);
    }

    // Killed anywhere in sending: nothing is lost, and only a message that was in flight at a kill
    // may reach the server twice; none stays locked in the Outbox.
    void killedSendLosesNothing()
    {
        const int n = 300;
        const QProcessEnvironment env = WithPassword("secret");
        const auto queued = [&](const QString& profile) {
            if (RunMaileng(AddAccount(profile, "sender")).code != 0)
                return false;
            Queue(profile.toStdString(), n);
            return !QTest::currentTestFailed();
        };
        // How long sending them all takes here, so that the kills spread over all of it.
        QVERIFY(queued("sendcalibrate"));
        QElapsedTimer t;
        t.start();
        QCOMPARE(RunMaileng({"--profile", "sendcalibrate", "send", "--password-from-env", "MB_TEST_PASSWORD"},
                            {}, env)
                     .code,
                 0);
        const int fullMs = std::max<int>(50, static_cast<int>(t.elapsed()));

        QVERIFY(queued("sendcrash"));
        const qsizetype before = m_smtp.Received().size();
        const QStringList send{"--profile", "sendcrash", "send", "--password-from-env", "MB_TEST_PASSWORD"};
        QRandomGenerator rng(11);
        const int kills = 10;
        for (int kill = 0; kill < kills; ++kill)
            RunAndKill(send, env, static_cast<int>(rng.bounded(fullMs / 2 + 1)));
        const TRun last = RunMaileng(send, {}, env);
        QVERIFY2(last.code == 0, (last.out + last.err).constData());
        QVERIFY(FolderContents("sendcrash", FK_OUTBOX).empty());
        QCOMPARE(FolderContents("sendcrash", FK_SENT).size(), std::size_t(n));

        std::map<QString, int> arrivals;
        const auto got = m_smtp.Received();
        for (qsizetype i = before; i < got.size(); ++i) {
            const qsizetype at = got[i].raw.indexOf("Subject: queued ");
            QVERIFY(at >= 0);
            const qsizetype end = got[i].raw.indexOf('\r', at);
            ++arrivals[QString::fromUtf8(got[i].raw.mid(at + 16, end - at - 16))];
        }
        QCOMPARE(static_cast<int>(arrivals.size()), n);
        int repeats = 0;
        for (const auto& [subject, count] : arrivals)
            repeats += count - 1;
        QVERIFY2(repeats <= kills, qPrintable(QString("%1 repeats after %2 kills").arg(repeats).arg(kills)));
    }
};

QTEST_GUILESS_MAIN(TestCliTransfer)
#include "tst_clitransfer.moc"
