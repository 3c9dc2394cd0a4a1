#pragma once
// Real servers for the communication tests: Dovecot (POP3 plain/STLS and POP3S) and a small
// aiosmtpd server that keeps raw bytes, both on free ports of 127.0.0.1, stopped by the destructor.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <sys/types.h>

// A private CA and server certificates made for one test run.
struct TTestCerts
{
    QString dir;
    QString caCert;
    QString serverCert; // signed by the CA, SAN DNS:localhost, IP:127.0.0.1
    QString serverKey;
    QString selfSignedCert; // not signed by anyone, SAN DNS:localhost, IP:127.0.0.1
    QString selfSignedKey;
    QString nameOnlyCert; // signed by the CA, SAN DNS:localhost only
    QString nameOnlyKey;
    bool Make(const QString& dir, QString* error);
};

int FreePort();

// The test OAuth2 authorization server (oauth_server.py) on a free port of 127.0.0.1.
class COAuthServer
{
public:
    ~COAuthServer();
    bool Start(QString* error, const QString& clientId = "mailbox-test-client");
    void Stop();
    QString Base() const { return QString("http://127.0.0.1:%1").arg(m_port); }
    QString IntrospectionUrl() const { return Base() + "/introspect"; }
    // POST /control with these settings (see oauth_server.py); false when refused.
    bool Control(const QJsonObject& settings) const;
    // GET /control: the counters (authorize, code_exchange, refresh, introspect, introspect_inactive).
    QJsonObject Counters() const;
    // Writes a providers file naming this server as provider "local" into the user's config folder
    // (the test's private XDG_CONFIG_HOME).
    bool WriteUserProviders(const QString& clientId = "mailbox-test-client") const;

private:
    QString m_dir;
    int m_port = 0;
    pid_t m_pid = -1;
};

// A static HTTPS server (https_server.py): GET /PATH answers root/HOST/PATH.
class CHttpsServer
{
public:
    ~CHttpsServer();
    bool Start(const QString& root, const QString& cert, const QString& key, QString* error);
    void Stop();
    int Port() const { return m_port; }

private:
    QString m_dir;
    int m_port = 0;
    pid_t m_pid = -1;
};

class CDovecot
{
public:
    ~CDovecot();
    // certPath/keyPath: the certificate Dovecot shows for STLS and POP3S. oauthIntrospection: also
    // offer XOAUTH2 and OAUTHBEARER, checking tokens at that introspection URL.
    bool Start(const QString& certPath, const QString& keyPath, QString* error,
               const QString& oauthIntrospection = {});
    void Stop();

    int PlainPort() const { return m_plainPort; }
    int TlsPort() const { return m_tlsPort; }
    // A user of its own for one test (password "secret"), with an empty Maildir.
    QString NewUser();
    // Puts messages into the user's Maildir/new (named with their size, as Dovecot likes).
    void Seed(const QString& user, const QList<QByteArray>& messages);
    // The messages still in the user's Maildir (new and cur), as stored.
    QList<QByteArray> Messages(const QString& user) const;
    QString Log() const;

private:
    QString UserHome(const QString& user) const;
    void GiveToServer(const QString& path) const;

    QString m_dir;
    int m_plainPort = 0;
    int m_tlsPort = 0;
    pid_t m_pid = -1;
    int m_nextUser = 0;
    int m_seeded = 0;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

class CSmtpServer
{
public:
    struct TOptions
    {
        QString mode = "plain"; // plain, starttls, tls
        QString cert, key;
        QString user, password; // AUTH required when user is set
        QStringList refuse;     // recipients answered 550
        QStringList refuseSender;
        QString oauthIntrospection; // offer XOAUTH2/OAUTHBEARER, checking bearers there
    };
    struct TReceived
    {
        QByteArray raw;
        QString from;
        QStringList to;
        QStringList options;
    };
    ~CSmtpServer();
    bool Start(const TOptions& options, QString* error);
    void Stop();
    int Port() const { return m_port; }
    // Everything stored so far, in arrival order.
    QList<TReceived> Received() const;

private:
    QString m_dir;
    int m_port = 0;
    pid_t m_pid = -1;
};

// One run of the maileng tool of this build: exit code (-1: killed or hung), stdout, stderr.
struct TRun
{
    int code = -1;
    QByteArray out;
    QByteArray err;
};
// The OAuth2 world of the sign-in tests: the authorization server (named provider "local" in the
// user's providers file), Dovecot with its oauth2 passdb and the SMTP server, both checking bearer
// tokens at the authorization server's introspection endpoint. certDir: where the certificates go.
bool StartOAuthServers(COAuthServer& auth, CDovecot& dovecot, CSmtpServer& smtp, const QString& certDir,
                       QString* error);

// input goes to its standard input; env (when not empty) replaces the environment.
TRun RunMaileng(const QStringList& args, const QByteArray& input = {}, const QProcessEnvironment& env = {});
// The arguments of `maileng --profile PROFILE account add main` for a test server pair on this machine
// without TLS (smtp as host:port), extra appended.
QStringList AccountAddArgs(const QString& profile, const QString& user, int pop3Port, const QString& smtp,
                           const QString& address, const QStringList& extra = {});

// Runs a command, true when it exits 0.
bool RunQuiet(const QString& program, const QStringList& args, QString* output = nullptr);
