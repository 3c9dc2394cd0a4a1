/*
 * Runs the local servers that the mail tests talk to, Dovecot for POP3 and Python scripts for
 * SMTP, OAuth and HTTPS, and holds the helpers that make certificates and run maileng. Each
 * server's Start makes a folder under /tmp, spawns the process in a session of its own and waits
 * until it is ready: Dovecot by its greeting, the scripts by a port file. Stop, which the
 * destructors also call, kills that process group and then removes the folder, unless
 * MB_KEEP_SERVERS is set. Where OAuth is used, its server must start first, since the mail servers
 * are given its introspection address.
 */
#include "CommFixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <arpa/inet.h>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. SpawnGroup passes it on, so the servers inherit
// the test's environment.
extern char** environ;

namespace {

// Starts a program in a session of its own, so that it and every process it forks can be stopped
// together; stdout and stderr go to logPath.
pid_t SpawnGroup(const QStringList& argv, const QString& logPath)
{
    // storage owns the bytes and args only points into them. The pointers are therefore taken
    // after storage is filled, and both must live until the spawn call returns.
    std::vector<QByteArray> storage;
    for (const QString& a : argv)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> args;
    args.reserve(storage.size() + 1);
    for (QByteArray& s : storage)
        args.push_back(s.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const QByteArray log = logPath.toLocal8Bit();
    // The actions run in the order they are added: stdout has to be the log file before stderr is
    // made a copy of it. O_APPEND lets both add to the end of the same file.
    posix_spawn_file_actions_addopen(&fa, 1, log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A new session makes the child the leader of a process group whose id equals its pid, which
    // StopGroup relies on.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &fa, &attr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    return pid;
}

// Kills the whole group and sets pid to -1, so a second call, such as a destructor after an
// explicit Stop, does nothing.
void StopGroup(pid_t& pid)
{
    // Without this check a pid of 0 would signal the test's own group, and -1 would turn into 1,
    // the init process.
    if (pid <= 0)
        return;
    // The negative number addresses the group, so processes forked by the server end too. waitpid
    // then reaps the leader, the test's direct child, so that no zombie stays behind.
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// A missing file and an empty one give the same result. The wait for the port file uses this: both
// mean "not yet".
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// Connects to the port and reads the first bytes; true when they start with prefix.
bool Greets(int port, const char* prefix)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = false;
    // A refused connection simply gives false, so the caller can ask again until the server
    // listens.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        // A server that accepts but says nothing holds up one attempt for a second at most, and
        // the caller's polling goes on.
        timeval tv{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buf[64] = {};
        const ssize_t n = recv(fd, buf, sizeof buf - 1, 0);
        ok = n > 0 && QByteArray(buf, static_cast<int>(n)).startsWith(prefix);
        // QUIT ends the POP3 session in an orderly way. MSG_NOSIGNAL keeps a connection already
        // closed by the server from ending the test with SIGPIPE.
        if (ok)
            send(fd, "QUIT\r\n", 6, MSG_NOSIGNAL);
    }
    close(fd);
    return ok;
}

// Starts a server that writes its port to dir/port once it listens (its output goes to dir/log).
bool SpawnAndReadPort(const QStringList& argv, const QString& dir, const char* what, pid_t& pid, int& port,
                      QString* error)
{
    pid = SpawnGroup(argv, dir + "/log");
    // Ready once it has written its port; a server that exited first will never be.
    bool exited = false;
    (void)QTest::qWaitFor( // the flags and the file say which way it ended
        [&] {
            // With WNOHANG, waitpid returns 0 while the child runs and its pid once it has ended.
            // That call also reaps the child, so its result must be kept in the flag.
            exited = waitpid(pid, nullptr, WNOHANG) == pid;
            return exited || !ReadFile(dir + "/port").isEmpty();
        },
        15000);
    // An exit counts as failure even if the port was written before it, since nobody listens on
    // that port any more.
    const QByteArray written = exited ? QByteArray() : ReadFile(dir + "/port");
    if (!written.isEmpty()) {
        port = written.toInt();
        return true;
    }
    // A reaped pid may be given to another process, so it must not reach StopGroup later. After a
    // mere timeout the server still runs, and its pid is kept for Stop to kill.
    if (exited)
        pid = -1;
    *error = QString(what) + " did not start: " + QString::fromLocal8Bit(ReadFile(dir + "/log"));
    return false;
}

} // namespace

// Starts the three servers in the order their settings require. On failure it returns at once with
// error set and leaves servers that already run to their owners, whose destructors stop them.
bool StartOAuthServers(COAuthServer& auth, CDovecot& dovecot, CSmtpServer& smtp, const QString& certDir,
                       QString* error)
{
    if (!auth.Start(error))
        return false;
    // The providers file contains the address of the OAuth server, so it can be written only after
    // that server has reported its port.
    if (!auth.WriteUserProviders()) {
        *error = "cannot write the providers file";
        return false;
    }
    TTestCerts certs;
    if (!certs.Make(certDir, error) ||
        !dovecot.Start(certs.selfSignedCert, certs.selfSignedKey, error, auth.IntrospectionUrl()))
        return false;
    CSmtpServer::TOptions options;
    options.oauthIntrospection = auth.IntrospectionUrl();
    return smtp.Start(options, error);
}

// Builds the argument list for RunMaileng to add the account "main" without transport security.
// POP3 is always on the loopback address, smtp goes in as given, and extra comes last.
QStringList AccountAddArgs(const QString& profile, const QString& user, int pop3Port, const QString& smtp,
                           const QString& address, const QStringList& extra)
{
    return QStringList{"--profile",
                       profile,
                       "account",
                       "add",
                       "main",
                       "--pop3",
                       QString("127.0.0.1:%1").arg(pop3Port),
                       "--smtp",
                       smtp,
                       "--security",
                       "none",
                       "--user",
                       user,
                       "--address",
                       address} +
           extra;
}

TRun RunMaileng(const QStringList& args, const QByteArray& input, const QProcessEnvironment& env)
{
    QProcess p;
    // An empty environment means "inherit the test's own", not "run without variables".
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(QStringLiteral(MB_BINARY_DIR "/bin/maileng"), args);
    p.write(input);
    // Closing the channel lets a command that reads its input to the end finish. The bytes still
    // waiting are sent while waitForFinished runs.
    p.closeWriteChannel();
    TRun r;
    // Also taken when the program could not be started. The result then keeps the initial values
    // of TRun, with no output read.
    if (!p.waitForFinished(120000))
        return r;
    // After a crash exitCode has no meaning, so -1 stands for it.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Runs a helper program with stderr merged into stdout, so that output can explain a failure. It
// is true only for a normal exit with code 0; if the program does not start or takes over a
// minute, output is left untouched.
bool RunQuiet(const QString& program, const QStringList& args, QString* output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return false;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Binds to port 0, which makes the kernel choose an unused port, and reads the choice back with
// getsockname. The result is 0 when any step fails.
int FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    // 0 (no port) rather than whatever the unfilled address holds.
    const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0;
    close(fd);
    return ok ? ntohs(a.sin_port) : 0;
}

// Makes a CA, a self-signed certificate and two certificates signed by the CA, all through openssl
// and valid for two days. The member paths are set before anything is created, so they name usable
// files only after a true result.
bool TTestCerts::Make(const QString& where, QString* error)
{
    dir = where;
    QDir().mkpath(dir);
    caCert = dir + "/ca.pem";
    const QString caKey = dir + "/ca.key";
    serverCert = dir + "/server.pem";
    serverKey = dir + "/server.key";
    selfSignedCert = dir + "/self.pem";
    selfSignedKey = dir + "/self.key";
    nameOnlyCert = dir + "/nameonly.pem";
    nameOnlyKey = dir + "/nameonly.key";
    QString out;
    // Reads out when called, so the message carries the output of the openssl command that just
    // failed.
    const auto fail = [&](const char* what) {
        if (error)
            *error = QString("%1: %2").arg(what, out);
        return false;
    };
    if (!RunQuiet("openssl",
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out", caCert, "-days",
                   "2", "-subj", "/CN=Test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                   "keyUsage=critical,keyCertSign,cRLSign"},
                  &out))
        return fail("CA");
    // Carries both the name and the loopback address, so a host check passes either way. What a
    // client can object to is that no CA vouches for it.
    if (!RunQuiet("openssl",
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", selfSignedKey, "-out",
                   selfSignedCert, "-days", "2", "-subj", "/CN=localhost", "-addext",
                   "subjectAltName=DNS:localhost,IP:127.0.0.1"},
                  &out))
        return fail("self-signed");
    // Makes a key and a request, then signs the request with the CA, whose files must exist by
    // then. The names go through an extension file at the signing step, because openssl x509 does
    // not take them over from the request by default.
    const auto signedCert = [&](const QString& cert, const QString& key, const QString& san) {
        const QString csr = cert + ".csr";
        const QString ext = cert + ".ext";
        WriteFile(ext, ("subjectAltName=" + san + "\nbasicConstraints=CA:FALSE\n").toUtf8());
        return RunQuiet("openssl",
                        {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj",
                         "/CN=localhost"},
                        &out) &&
               RunQuiet("openssl",
                        {"x509", "-req", "-in", csr, "-CA", caCert, "-CAkey", caKey, "-CAcreateserial",
                         "-out", cert, "-days", "2", "-extfile", ext},
                        &out);
    };
    // The .test names are the set-up tests' autoconfig hosts, reached through the lookup override.
    if (!signedCert(serverCert, serverKey,
                    "DNS:localhost,IP:127.0.0.1,DNS:autoconfig.auto.test,DNS:wellknown.test,DNS:autoconfig."
                    "plain.test,"
                    "DNS:autoconfig.plainonly.test"))
        return fail("server");
    if (!signedCert(nameOnlyCert, nameOnlyKey, "DNS:localhost"))
        return fail("name-only");
    return true;
}

// ------------------------------------------------------------------------------------------------

CDovecot::~CDovecot()
{
    Stop();
}

// The passwd file gives the same path as the user's home, so Dovecot's ~/Maildir and the folders
// filled by NewUser and Seed are one place.
QString CDovecot::UserHome(const QString& user) const
{
    return m_dir + "/home/" + user;
}

// Hands path and everything below it to the user Dovecot runs as. Without root the server runs as
// the test's user, who owns the files already. lchown changes a symbolic link itself, not the file
// it points to.
void CDovecot::GiveToServer(const QString& path) const
{
    if (::geteuid() != 0)
        return;
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    [[maybe_unused]] int r = ::chown(path.toLocal8Bit().constData(), m_uid, m_gid);
    while (it.hasNext())
        r = ::lchown(it.next().toLocal8Bit().constData(), m_uid, m_gid);
}

bool CDovecot::Start(const QString& certPath, const QString& keyPath, QString* error,
                     const QString& oauthIntrospection)
{
    // Dovecot refuses to run as root: as root it runs as nobody, so its folder must be reachable by
    // that user, hence a folder of its own under /tmp rather than the test's private one.
    char tmpl[] = "/tmp/mbdovecot.XXXXXX";
    // mkdtemp replaces the X characters in tmpl with the folder's real name. It creates the folder
    // with mode 0700, which the chmod below opens to the server's user.
    if (!mkdtemp(tmpl)) {
        *error = "mkdtemp";
        return false;
    }
    m_dir = QString::fromLocal8Bit(tmpl);
    ::chmod(tmpl, 0755);
    QString userName;
    if (::geteuid() == 0) {
        const passwd* pw = getpwnam("nobody");
        m_uid = pw ? pw->pw_uid : 65534;
        m_gid = pw ? pw->pw_gid : 65534;
        userName = "nobody";
    } else {
        m_uid = ::geteuid();
        m_gid = ::getegid();
        const passwd* pw = getpwuid(m_uid);
        userName = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(m_uid);
    }
    for (const char* sub : {"run", "state", "home"})
        QDir().mkpath(m_dir + "/" + sub);
    QFile::copy(certPath, m_dir + "/cert.pem");
    QFile::copy(keyPath, m_dir + "/key.pem");
    QByteArray passwd;
    // The accounts are fixed before the server starts: u1 to u60, all with the password "secret".
    // NewUser only creates mail folders, so a user past u60 could not log in. With uid and gid
    // 1000, u3 becomes "u3:{PLAIN}secret:1000:1000::" followed by its home and "::".
    for (int i = 1; i <= 60; ++i)
        passwd += QString("u%1:{PLAIN}secret:%2:%3::%4::\n")
                      .arg(i)
                      .arg(m_uid)
                      .arg(m_gid)
                      .arg(UserHome(QString("u%1").arg(i)))
                      .toUtf8();
    WriteFile(m_dir + "/passwd", passwd);
    // The ports are chosen here because the configuration has to name them, unlike the Python
    // servers, which report their own.
    m_plainPort = FreePort();
    m_tlsPort = FreePort();
    // Each chained arg call fills the lowest marker left, so the calls must stay in the order %1
    // to %8. %7 and %8 add the OAuth mechanisms and a second passdb, and are empty without an
    // introspection address. Each passdb lists its mechanisms, so tokens are not checked against
    // the password file, nor passwords against the OAuth server.
    const QString conf =
        QString(R"(protocols = pop3
listen = 127.0.0.1
base_dir = %1/run
state_dir = %1/state
instance_name = mbtest-%2
log_path = %1/dovecot.log
default_internal_user = %3
default_internal_group = %4
default_login_user = %3
ssl = yes
ssl_cert = <%1/cert.pem
ssl_key = <%1/key.pem
disable_plaintext_auth = no
auth_mechanisms = plain login%7
auth_failure_delay = 0
auth_cache_size = 0
passdb {
  driver = passwd-file
  args = %1/passwd
  mechanisms = plain login
}%8
userdb {
  driver = passwd-file
  args = %1/passwd
}
mail_location = maildir:~/Maildir
service pop3-login {
  chroot =
  inet_listener pop3 {
    address = 127.0.0.1
    port = %5
  }
  inet_listener pop3s {
    address = 127.0.0.1
    port = %6
    ssl = yes
  }
}
service anvil {
  chroot =
  # Without this, refused logins from 127.0.0.1 slow every later login of the test run by up to 15 s.
  unix_listener anvil-auth-penalty {
    mode = 0
  }
}
service stats {
  unix_listener stats-reader {
    user = %3
  }
  unix_listener stats-writer {
    user = %3
  }
}
)")
            .arg(m_dir)
            .arg(QFileInfo(m_dir).fileName())
            .arg(userName)
            .arg(::geteuid() == 0 ? QString("nogroup") : userName)
            .arg(m_plainPort)
            .arg(m_tlsPort)
            .arg(oauthIntrospection.isEmpty() ? QString() : QString(" xoauth2 oauthbearer"))
            .arg(oauthIntrospection.isEmpty() ? QString()
                                              : QString("\npassdb {\n  driver = oauth2\n"
                                                        "  mechanisms = xoauth2 oauthbearer\n"
                                                        "  args = %1/oauth2.conf.ext\n}")
                                                    .arg(m_dir));
    // Dovecot posts the token to this address and accepts the login when the answer's "active"
    // field is true, taking the user name from "username".
    if (!oauthIntrospection.isEmpty())
        WriteFile(m_dir + "/oauth2.conf.ext",
                  QString("introspection_url = %1\nintrospection_mode = post\n"
                          "force_introspection = yes\nusername_attribute = username\n"
                          "active_attribute = active\nactive_value = true\n")
                      .arg(oauthIntrospection)
                      .toUtf8());
    WriteFile(m_dir + "/dovecot.conf", conf.toUtf8());
    // Comes after the last file is written and before the server starts. Whatever is added later
    // needs its own call, as in NewUser and Seed.
    GiveToServer(m_dir);
    QStringList argv;
    // setpriv changes user and group and then becomes the given program, so the pid from
    // SpawnGroup is Dovecot's own.
    if (::geteuid() == 0)
        argv << "setpriv" << QString("--reuid=%1").arg(m_uid) << QString("--regid=%1").arg(m_gid)
             << "--clear-groups";
    // -F keeps Dovecot in the foreground. If it went to the background, the spawned process would
    // end at once and be taken for a failed start.
    argv << "dovecot"
         << "-F"
         << "-c" << m_dir + "/dovecot.conf";
    m_pid = SpawnGroup(argv, m_dir + "/stdout.log");
    if (m_pid <= 0) {
        *error = "cannot start dovecot";
        return false;
    }
    bool exited = false, greets = false;
    (void)QTest::qWaitFor( // the flags say which way it ended
        [&] {
            exited = waitpid(m_pid, nullptr, WNOHANG) == m_pid;
            // A dead server is not contacted again. The greeting counts rather than an open port,
            // as it shows that the login service answers.
            greets = !exited && Greets(m_plainPort, "+OK");
            return exited || greets;
        },
        10000);
    if (greets)
        return true;
    // The wait above has already reaped the process, so Stop must not signal that number. After a
    // timeout the pid stays, and Stop kills the server.
    if (exited)
        m_pid = -1;
    *error = "dovecot did not start: " + QString::fromLocal8Bit(ReadFile(m_dir + "/stdout.log")) + Log();
    return false;
}

// The processes are killed first, so that none of them writes into the folder while it is being
// removed.
void CDovecot::Stop()
{
    StopGroup(m_pid);
    // An empty path would make QDir mean the current directory, and that would be deleted. The
    // check, together with the clear below, also makes repeated calls harmless.
    if (!m_dir.isEmpty() && qEnvironmentVariableIsEmpty("MB_KEEP_SERVERS"))
        QDir(m_dir).removeRecursively();
    m_dir.clear();
}

// Creates the three folders of a Maildir for the next account and returns its name. They are
// handed to the server, which has to move and delete mail in them.
QString CDovecot::NewUser()
{
    QString user = QString("u%1").arg(++m_nextUser);
    for (const char* sub : {"cur", "new", "tmp"})
        QDir().mkpath(UserHome(user) + "/Maildir/" + sub);
    GiveToServer(UserHome(user));
    return user;
}

// Puts messages straight into the user's "new" folder, as if just delivered. The counter runs on
// across calls and users, so names do not repeat.
void CDovecot::Seed(const QString& user, const QList<QByteArray>& messages)
{
    const QString dir = UserHome(user) + "/Maildir/new/";
    for (const QByteArray& m : messages) {
        ++m_seeded;
        // With m_seeded at 3 and a message of 120 bytes the name is "1700000003.M3P1.test,S=120".
        // The rising first number makes name order equal seeding order, and S tells Dovecot the
        // size.
        const QString name =
            QString("%1.M%2P1.test,S=%3").arg(1700000000 + m_seeded).arg(m_seeded).arg(m.size());
        WriteFile(dir + name, m);
    }
    GiveToServer(UserHome(user));
}

// Returns what is left in the mailbox, by name within each folder. Messages still in "new" come
// before those the server moved to "cur", so the list need not follow seeding order.
QList<QByteArray> CDovecot::Messages(const QString& user) const
{
    QList<QByteArray> out;
    for (const char* sub : {"new", "cur"}) {
        QDir d(UserHome(user) + "/Maildir/" + sub);
        for (const QString& f : d.entryList(QDir::Files, QDir::Name))
            out << ReadFile(d.filePath(f));
    }
    return out;
}

// Must be read before Stop, which removes the log with the folder.
QString CDovecot::Log() const
{
    return QString::fromLocal8Bit(ReadFile(m_dir + "/dovecot.log"));
}

// ------------------------------------------------------------------------------------------------

CSmtpServer::~CSmtpServer()
{
    Stop();
}

bool CSmtpServer::Start(const TOptions& o, QString* error)
{
    char tmpl[] = "/tmp/mbsmtp.XXXXXX";
    if (!mkdtemp(tmpl)) {
        *error = "mkdtemp";
        return false;
    }
    m_dir = QString::fromLocal8Bit(tmpl);
    QStringList argv{"/usr/bin/python3",
                     QStringLiteral(MB_SOURCE_DIR "/tests/engine_comm/smtp_server.py"),
                     "--dir",
                     m_dir + "/mail",
                     "--port-file",
                     m_dir + "/port",
                     "--mode",
                     o.mode};
    // Options are passed only when set. The key goes along with the certificate, and the password
    // with the user, so a key or password alone has no effect.
    if (!o.cert.isEmpty())
        argv << "--cert" << o.cert << "--key" << o.key;
    if (!o.user.isEmpty())
        argv << "--user" << o.user << "--password" << o.password;
    // The list travels as one argument joined by commas, so an entry must not contain a comma
    // itself.
    if (!o.refuse.isEmpty())
        argv << "--refuse" << o.refuse.join(',');
    if (!o.refuseSender.isEmpty())
        argv << "--refuse-sender" << o.refuseSender.join(',');
    if (!o.oauthIntrospection.isEmpty())
        argv << "--oauth-introspect" << o.oauthIntrospection;
    return SpawnAndReadPort(argv, m_dir, "smtp server", m_pid, m_port, error);
}

void CSmtpServer::Stop()
{
    StopGroup(m_pid);
    if (!m_dir.isEmpty() && qEnvironmentVariableIsEmpty("MB_KEEP_SERVERS"))
        QDir(m_dir).removeRecursively();
    m_dir.clear();
}

// Returns the mail the server has stored, oldest number first, each message paired with its
// envelope from a JSON file of the same base name.
QList<CSmtpServer::TReceived> CSmtpServer::Received() const
{
    QList<TReceived> out;
    QDir d(m_dir + "/mail/new");
    QStringList names = d.entryList({"*.eml"}, QDir::Files);
    // Compares the first two parts of the name as numbers. As text, "5.10.eml" would sort before
    // "5.2.eml"; as numbers, 2 comes before 10.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const QStringList x = a.split('.'), y = b.split('.');
        return x[0].toLongLong() != y[0].toLongLong() ? x[0].toLongLong() < y[0].toLongLong()
                                                      : x[1].toInt() < y[1].toInt();
    });
    for (const QString& n : names) {
        TReceived r;
        r.raw = ReadFile(d.filePath(n));
        // Cuts off the four characters of ".eml". If the .env file is missing or is not JSON, the
        // envelope fields simply stay empty.
        const QString base = n.left(n.size() - 4);
        const QJsonObject env = QJsonDocument::fromJson(ReadFile(d.filePath(base + ".env"))).object();
        r.from = env.value("from").toString();
        for (const auto& v : env.value("to").toArray())
            r.to << v.toString();
        for (const auto& v : env.value("options").toArray())
            r.options << v.toString();
        out << r;
    }
    return out;
}

// ------------------------------------------------------------------------------------------------

COAuthServer::~COAuthServer()
{
    Stop();
}

bool COAuthServer::Start(QString* error, const QString& clientId)
{
    char tmpl[] = "/tmp/mboauth.XXXXXX";
    if (!mkdtemp(tmpl)) {
        *error = "mkdtemp";
        return false;
    }
    m_dir = QString::fromLocal8Bit(tmpl);
    const QStringList argv{
        "/usr/bin/python3", QStringLiteral(MB_SOURCE_DIR "/tests/engine_comm/oauth_server.py"),
        "--port-file",      m_dir + "/port",
        "--client-id",      clientId};
    return SpawnAndReadPort(argv, m_dir, "oauth server", m_pid, m_port, error);
}

void COAuthServer::Stop()
{
    StopGroup(m_pid);
    if (!m_dir.isEmpty() && qEnvironmentVariableIsEmpty("MB_KEEP_SERVERS"))
        QDir(m_dir).removeRecursively();
    m_dir.clear();
}

// Posts the settings as JSON to the running server. The -f option makes curl exit with an error on
// an HTTP error status, so a refused setting gives false.
bool COAuthServer::Control(const QJsonObject& settings) const
{
    QString out;
    return RunQuiet("curl",
                    {"-sf", "-X", "POST", "--data-binary",
                     QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact)),
                     Base() + "/control"},
                    &out);
}

// Fetches the server's state from the path that Control posts to. A failed request gives an empty
// object, in which each value reads as missing.
QJsonObject COAuthServer::Counters() const
{
    QString out;
    if (!RunQuiet("curl", {"-sf", Base() + "/control"}, &out))
        return {};
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

// Registers the test server as the provider "local". Call it after Start, since both addresses
// contain the server's, and again whenever the server is started anew.
bool COAuthServer::WriteUserProviders(const QString& clientId) const
{
    // XDG_CONFIG_HOME must point to a folder of the test. If it is unset, the path begins at the
    // root of the file system, and a providers file already in the folder is overwritten.
    const QString dir = qEnvironmentVariable("XDG_CONFIG_HOME") + "/vantoric";
    QDir().mkpath(dir);
    return WriteFile(dir + "/oauth-providers.conf",
                     QString("[local]\ntitle=Local test provider\nauthorize=%1/authorize\ntoken=%1/token\n"
                             "scopes=mail\nclientId=%2\n")
                         .arg(Base(), clientId)
                         .toUtf8());
}

// ------------------------------------------------------------------------------------------------

CHttpsServer::~CHttpsServer()
{
    Stop();
}

// Serves the caller's root folder with the given certificate. Only the port file and the log go
// into m_dir, so Stop leaves root and the certificate files in place.
bool CHttpsServer::Start(const QString& root, const QString& cert, const QString& key, QString* error)
{
    char tmpl[] = "/tmp/mbhttps.XXXXXX";
    if (!mkdtemp(tmpl)) {
        *error = "mkdtemp";
        return false;
    }
    m_dir = QString::fromLocal8Bit(tmpl);
    const QStringList argv{"/usr/bin/python3",
                           QStringLiteral(MB_SOURCE_DIR "/tests/engine_comm/https_server.py"),
                           "--root",
                           root,
                           "--cert",
                           cert,
                           "--key",
                           key,
                           "--port-file",
                           m_dir + "/port"};
    return SpawnAndReadPort(argv, m_dir, "https server", m_pid, m_port, error);
}

void CHttpsServer::Stop()
{
    StopGroup(m_pid);
    if (!m_dir.isEmpty() && qEnvironmentVariableIsEmpty("MB_KEEP_SERVERS"))
        QDir(m_dir).removeRecursively();
    m_dir.clear();
}
