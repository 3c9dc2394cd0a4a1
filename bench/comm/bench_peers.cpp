// maileng against the usual command-line peers, side by side on the same local servers:
//   receive: one seeded Dovecot maildir per contender (the same messages), delete after download:
//            a raw pipelined read (the ceiling), `maileng receive`, fetchmail, getmail6;
//   send:    the same messages from `maileng send` (one session for the Outbox) and from msmtp
//            (one process and connection per message) to one SMTP server.
// Run through bench/comm/run.sh, which builds what it needs and installs the peers.
// MB_BENCH_VERBOSE=1 shows what the programs print.

#include "BenchKit.h"
#include "CommFixtures.h"
#include "engine/notify/NotificationQueue.h"
#include "maileng/CEngineWnd.h"
#include "maileng/CMailEngine.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "maileng/Notifications.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

const QString kMaileng = QStringLiteral(MB_BINARY_DIR "/bin/maileng");
// maileng is given this name on its command line and reads the password from the environment that
// BenchEnv prepares.
const char kPasswordVar[] = "MB_BENCH_PASSWORD";

class CSink : public CEngineWnd
{
public:
    std::intptr_t OnEngineMessage(std::uint32_t, std::uintptr_t, std::intptr_t) override { return 0; }
};

struct TResult
{
    QString name;
    double seconds = -1; // < 0: not run or failed
    QString note;
};

// Runs a program to its end; the seconds it took, or -1 when it failed (its output is shown).
double Timed(const QString& program, const QStringList& args, const QProcessEnvironment& env = {},
             const QByteArray& input = {})
{
    QProcess p;
    // An empty env stands for this process's own, which main has already pointed at the temporary
    // home.
    p.setProcessEnvironment(env.isEmpty() ? QProcessEnvironment::systemEnvironment() : env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    // The clock starts before the process does, so program start-up, opening a profile and
    // shutting down count towards each contender's time.
    t.start();
    p.start(program, args);
    if (!input.isEmpty())
        p.write(input);
    // A program that reads its message from standard input, as msmtp does, goes on only at end of
    // file; Qt closes the channel after the pending data is written.
    p.closeWriteChannel();
    // Also false when the program could not be started. After 30 minutes the run counts as failed,
    // and the destructor of p kills what is still running.
    const bool finished = p.waitForFinished(30 * 60 * 1000);
    const double s = t.elapsed() / 1000.0;
    // peek leaves the output in the buffer, so a failed run can still show its last 2,000 bytes
    // below.
    if (qEnvironmentVariableIsSet("MB_BENCH_VERBOSE"))
        std::fprintf(stderr, "%s", p.peek(1 << 20).constData());
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed (exit %d):\n%s\n", qPrintable(program), p.exitCode(),
                     p.readAll().right(2000).constData());
        return -1;
    }
    return s;
}

QProcessEnvironment BenchEnv()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kPasswordVar, "secret");
    return env;
}

bool WriteFile(const QString& path, const QByteArray& data, QFile::Permissions perms = {})
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        return false;
    f.close();
    return perms == QFile::Permissions() || f.setPermissions(perms);
}

// Messages of a profile's folder, read in this process once maileng has ended.
std::size_t CountIn(const std::string& profile, std::uint32_t kind)
{
    CSink sink;
    CMailEngine engine;
    engine.SetWmConsumer(&sink, WM_MBX_CONSUME_ENGINE_MESSAGES);
    std::size_t n = 0;
    if (engine.OpenProfile(profile) == OPR_OPEN) {
        n = engine.GetMessageMgr()
                ->GetMessageIDs(engine.GetMailFolderTree()->GetSpecialFolderID(kind))
                .size();
        engine.CloseProfile();
    }
    // The consumer is detached and the queue emptied while sink and engine both still exist; main
    // gets here once per round, so nothing should be left over for the next engine.
    engine.SetWmConsumer(nullptr, 0);
    CNotificationQueue::Instance().ConsumeMessages();
    return n;
}

// Gives the time of the receive step alone, or -1: adding the account runs in a process of its own
// beforehand, and the result is checked afterwards. The profile must be new, because the stored
// count covers the whole inbox. With 5,000 messages, a second round in the same profile would find
// 10,000 and be rejected.
double MailengReceive(CDovecot& dovecot, const QList<QByteArray>& messages, const QString& profile)
{
    const QString user = dovecot.NewUser();
    dovecot.Seed(user, messages);
    if (Timed(kMaileng, {"--profile", profile, "account", "add", "bench", "--pop3",
                         QString("127.0.0.1:%1").arg(dovecot.PlainPort()), "--security", "none", "--user",
                         user, "--delete-after-download"}) < 0)
        return -1;
    const double s =
        Timed(kMaileng, {"--profile", profile, "receive", "--password-from-env", kPasswordVar}, BenchEnv());
    const std::size_t stored = CountIn(profile.toStdString(), FK_INBOX);
    const qsizetype left = dovecot.Messages(user).size();
    if (stored != static_cast<std::size_t>(messages.size()) || left != 0) {
        std::fprintf(stderr, "maileng receive: %zu stored, %lld left on the server\n", stored,
                     static_cast<long long>(left));
        return -1;
    }
    return s;
}

double Raw(CDovecot& dovecot, const QList<QByteArray>& messages)
{
    const QString user = dovecot.NewUser();
    dovecot.Seed(user, messages);
    double s = -1;
    std::string error;
    // The return value decides, not s, since RawPipelinedRead also fills in the seconds when QUIT
    // is not confirmed.
    if (!RawPipelinedRead(dovecot.PlainPort(), user.toStdString(), "secret", s, error)) {
        std::fprintf(stderr, "raw read: %s\n", error.c_str());
        return -1;
    }
    return s;
}

// fetchmail writes what it fetches into one BSMTP file: no delivery program is started per
// message, the fastest way it stores mail (and the kindest comparison for it).
double Fetchmail(CDovecot& dovecot, const QList<QByteArray>& messages, const QString& dir, QString& note)
{
    const QString user = dovecot.NewUser();
    dovecot.Seed(user, messages);
    QDir().mkpath(dir);
    const QString rc = dir + "/fetchmailrc";
    const QString out = dir + "/fetched.bsmtp";
    // The port replaces %1 first; the two-argument arg() then fills %2 and %3 in one pass, so a
    // percent sign in the path is not taken for a place marker. The options "no keep" and
    // "fetchall" make fetchmail take and delete the whole mailbox, like the other contenders.
    const QByteArray conf = QString("set no syslog\nset no bouncemail\n"
                                    "poll 127.0.0.1 with proto POP3 and port %1:\n"
                                    "  user \"%2\" there with password \"secret\" is \"root\" here\n"
                                    "  options no keep fetchall no rewrite sslproto ''\n"
                                    "  bsmtp \"%3\"\n")
                                .arg(dovecot.PlainPort())
                                .arg(user, out)
                                .toUtf8();
    // fetchmail refuses a control file that other users can access, hence the owner-only rights.
    if (!WriteFile(rc, conf, QFile::ReadOwner | QFile::WriteOwner))
        return -1;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir);
    env.insert("FETCHMAILHOME", dir);
    const double s = Timed("fetchmail", {"-f", rc, "--nodetach", "--nosyslog", "--silent"}, env);
    const qsizetype left = dovecot.Messages(user).size();
    note = QString("BSMTP file of %1 MB, %2 left on the server")
               .arg(QFileInfo(out).size() / 1e6, 0, 'f', 1)
               .arg(left);
    return left == 0 ? s : -1;
}

// getmail6 delivers into a Maildir, which it refuses to do as root: it runs as nobody then.
double Getmail(CDovecot& dovecot, const QList<QByteArray>& messages, const QString& dir, QString& note)
{
    const QString user = dovecot.NewUser();
    dovecot.Seed(user, messages);
    // getmail does not create a Maildir; it expects these three directories to exist.
    for (const char* sub : {"cur", "new", "tmp"})
        QDir().mkpath(dir + "/Maildir/" + sub);
    const QString rc = dir + "/getmailrc";
    const QByteArray conf = QString("[retriever]\ntype = SimplePOP3Retriever\nserver = 127.0.0.1\nport = %1\n"
                                    "username = %2\npassword = secret\n\n"
                                    "[destination]\ntype = Maildir\npath = %3/Maildir/\n\n"
                                    "[options]\ndelete = true\nread_all = true\nverbose = 0\n"
                                    "message_log_syslog = false\n")
                                .arg(dovecot.PlainPort())
                                .arg(user, dir)
                                .toUtf8();
    if (!WriteFile(rc, conf, QFile::ReadOwner | QFile::WriteOwner))
        return -1;
    QString program = "getmail";
    QStringList args{"--rcfile=" + rc, "--getmaildir=" + dir};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir);
    // The files written so far belong to root, and the configuration is readable by its owner
    // only, so the whole directory changes hands before getmail starts without root's rights.
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody)
            return -1;
        QProcess::execute("chown", {"-R", QString("%1:%2").arg(nobody->pw_uid).arg(nobody->pw_gid), dir});
        // setpriv takes its own options first, then the command and that command's arguments, so
        // getmail and its two options go at the end. The list must be built before program is
        // changed to setpriv, since it takes the old value.
        args = QStringList{QString("--reuid=%1").arg(nobody->pw_uid),
                           QString("--regid=%1").arg(nobody->pw_gid), "--clear-groups", program} +
               args;
        program = "setpriv";
    }
    const double s = Timed(program, args, env);
    const qsizetype delivered = QDir(dir + "/Maildir/new").entryList(QDir::Files).size();
    const qsizetype left = dovecot.Messages(user).size();
    note = QString("%1 delivered into a Maildir, %2 left on the server").arg(delivered).arg(left);
    return delivered == messages.size() && left == 0 ? s : -1;
}

// Puts n messages into the profile's Outbox and gives their raw sources (for msmtp).
QList<QByteArray> QueueOutgoing(const std::string& profile, int n)
{
    // Comes back short, or empty, when the profile or a draft fails; the caller then sees fewer
    // messages arrive than it asked for.
    QList<QByteArray> raws;
    CSink sink;
    CMailEngine engine;
    engine.SetWmConsumer(&sink, WM_MBX_CONSUME_ENGINE_MESSAGES);
    if (engine.OpenProfile(profile) != OPR_OPEN)
        return raws;
    CMessageMgr* mgr = engine.GetMessageMgr();
    const FolderID outbox = engine.GetMailFolderTree()->GetOutboxFolderID();
    for (int i = 0; i < n; ++i) {
        CMessageInfo record;
        record.SetSender({"Me", "me@example.org"});
        record.SetTo({{"Ann", "ann@example.org"}});
        record.SetSubject("outgoing " + std::to_string(i));
        std::string body = "Hello Ann,\n\n";
        // Spreads the target sizes from 1,000 to 30,999 bytes without a random generator: i = 1
        // gives 8,919, and i = 4 gives 31,676 % 30,000 + 1,000 = 2,676. The loop below may pass
        // the target by part of a line.
        const std::size_t want = 1000 + static_cast<std::size_t>((i * 7919) % 30000);
        while (body.size() < want)
            body += "a line of an ordinary letter, number " + std::to_string(i) + "\n";
        MessageID id = INVALID_MESSAGE_ID;
        if (!mgr->CreateDraftInFolder(record, body, {}, outbox, id))
            break;
        std::string raw;
        if (!mgr->GetRawMessage(outbox, id, raw))
            qFatal("draft %u cannot be read back", static_cast<unsigned>(id));
        raws << QByteArray::fromStdString(raw);
    }
    // Closed before returning, because the separate maileng process opens the same profile next.
    engine.CloseProfile();
    engine.SetWmConsumer(nullptr, 0);
    CNotificationQueue::Instance().ConsumeMessages();
    return raws;
}

// Works on its own copy, so the caller's rounds stay in order. Failed rounds drop out first: 4.0,
// -1 and 6.0 leave two values, whose median is 5.0. With no good round it gives -1, which Row
// prints as failed.
double Median(std::vector<double> v)
{
    std::erase_if(v, [](double x) { return x < 0; });
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void Row(const char* name, double seconds, int n, double mb, const QString& note)
{
    if (seconds < 0) {
        std::printf("  %-34s  failed  %s\n", name, qPrintable(note));
        return;
    }
    std::printf("  %-34s %7.2f s %8.0f msg/s %7.1f MB/s  %s\n", name, seconds, n / seconds, mb / seconds,
                qPrintable(note));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int n = 5000, sendCount = 1000, rounds = 3;
    bool peers = true;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        // An option that needs a value but comes last matches no branch and ends in the usage
        // text. toInt gives 0 for text that is no number, which for --send leaves out the send
        // part.
        if (args[i] == "--messages" && i + 1 < args.size())
            n = args[++i].toInt();
        else if (args[i] == "--send" && i + 1 < args.size())
            sendCount = args[++i].toInt();
        else if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == "--no-peers")
            peers = false;
        else {
            std::fprintf(stderr,
                         "usage: bench_comm_peers [--messages N] [--send N] [--rounds R] [--no-peers]\n");
            return 2;
        }
    }
    // Declared before the servers, so it is destroyed after them and their certificate files
    // outlive them.
    QTemporaryDir home;
    // Child processes inherit these, so maileng and the engine in this process find the same
    // profiles, and the user's real ones are left alone. They have to be set before the first
    // profile is opened.
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(v, (home.path() + "/" + v).toLocal8Bit());
    TTestCerts certs;
    QString error;
    CDovecot dovecot;
    CSmtpServer smtp;
    CSmtpServer::TOptions smtpOptions;
    smtpOptions.user = "sender";
    smtpOptions.password = "secret";
    // The order matters: Dovecot starts with the certificate and key that Make has written, and
    // the first failure stops the chain with its reason in error.
    if (!certs.Make(home.path() + "/certs", &error) ||
        !dovecot.Start(certs.selfSignedCert, certs.selfSignedKey, &error) ||
        !smtp.Start(smtpOptions, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    qint64 bytes = 0;
    const QList<QByteArray> messages = BenchMessages(n, bytes);
    const double mb = bytes / 1e6;
    std::printf("receive: %d messages, %.1f MB, delete after download, Dovecot on 127.0.0.1\n", n, mb);
    std::fflush(stdout);

    // The ceiling and maileng alternate, so that both meet the same moods of a shared machine.
    std::vector<double> raw, engine;
    for (int r = 0; r < rounds; ++r) {
        raw.push_back(Raw(dovecot, messages));
        engine.push_back(MailengReceive(dovecot, messages, QString("recv%1").arg(r)));
        std::printf("  round %d: raw %.2f s, maileng %.2f s\n", r + 1, raw.back(), engine.back());
        std::fflush(stdout);
    }
    const double rawS = Median(raw), engineS = Median(engine);
    double fetchS = -1, getS = -1;
    QString fetchNote, getNote;
    if (peers) {
        fetchS = Fetchmail(dovecot, messages, home.path() + "/fetchmail", fetchNote);
        // Not below home: a QTemporaryDir is open to its owner only, and getmail may run as
        // nobody. Being outside, the directory needs its own removal.
        getS = Getmail(dovecot, messages, "/tmp/mbbench-getmail-" + QString::number(::getpid()), getNote);
        QDir("/tmp/mbbench-getmail-" + QString::number(::getpid())).removeRecursively();
    }
    std::printf("\n");
    Row("raw pipelined read (median)", rawS, n, mb, "nothing stored");
    Row("maileng receive (median)", engineS, n, mb, "every message durably committed before its DELE");
    if (peers) {
        Row("fetchmail", fetchS, n, mb, fetchNote);
        Row("getmail6", getS, n, mb, getNote);
    }
    // A failed side is -1, so a ratio is printed only when both times exist. Here lower is better;
    // the peer ratios put maileng underneath, so there higher is better: 70 s against 14 s is
    // 5.0x.
    if (rawS > 0 && engineS > 0)
        std::printf("  maileng / raw read: %.2fx (target <= 1.5x)\n", engineS / rawS);
    if (fetchS > 0 && engineS > 0)
        std::printf("  fetchmail / maileng: %.1fx (target >= 5x)\n", fetchS / engineS);
    if (getS > 0 && engineS > 0)
        std::printf("  getmail6 / maileng: %.1fx\n", getS / engineS);

    if (sendCount > 0) {
        std::printf("\nsend: %d messages to aiosmtpd on 127.0.0.1 (AUTH PLAIN)\n", sendCount);
        const QString profile = "sendbench";
        double sendS = -1, msmtpS = -1;
        if (Timed(kMaileng, {"--profile", profile, "account", "add", "bench", "--smtp",
                             QString("127.0.0.1:%1").arg(smtp.Port()), "--security", "none", "--user",
                             "sender", "--address", "me@example.org"}) >= 0) {
            const QList<QByteArray> raws = QueueOutgoing(profile.toStdString(), sendCount);
            // Queueing is done by now and not part of the time. The server's list may already hold
            // mail, so the arrivals are counted as a difference.
            const qsizetype before = smtp.Received().size();
            sendS = Timed(kMaileng, {"--profile", profile, "send", "--password-from-env", kPasswordVar},
                          BenchEnv());
            const qsizetype arrived = smtp.Received().size() - before;
            // Each message must have reached the server and also been filed under FK_SENT, or the
            // time is thrown away.
            if (arrived != sendCount ||
                CountIn(profile.toStdString(), FK_SENT) != static_cast<std::size_t>(sendCount)) {
                std::fprintf(stderr, "maileng send: %lld arrived\n", static_cast<long long>(arrived));
                sendS = -1;
            }
            if (peers) {
                const QString msmtpHome = home.path() + "/msmtp";
                QDir().mkpath(msmtpHome);
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert("HOME", msmtpHome);
                // One clock spans the whole loop, so starting a process, connecting and logging in
                // count for each message, as does the command that --passwordeval runs.
                QElapsedTimer t;
                t.start();
                bool ok = true;
                for (const QByteArray& raw : raws) {
                    if (Timed("msmtp",
                              {"--host=127.0.0.1", QString("--port=%1").arg(smtp.Port()), "--tls=off",
                               "--auth=plain", "--user=sender", "--passwordeval=echo secret",
                               "--from=me@example.org", "--", "ann@example.org"},
                              env, raw) < 0) {
                        ok = false;
                        break;
                    }
                }
                msmtpS = ok ? t.elapsed() / 1000.0 : -1;
            }
        }
        Row("maileng send", sendS, sendCount, 0, "one session for the whole Outbox");
        if (peers) {
            Row("msmtp", msmtpS, sendCount, 0, "one process and connection per message");
            if (sendS > 0 && msmtpS > 0)
                std::printf("  msmtp / maileng: %.1fx (target >= 5x)\n", msmtpS / sendS);
        }
    }
    return 0;
}
