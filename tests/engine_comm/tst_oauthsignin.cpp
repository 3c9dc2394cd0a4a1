// OAuth2 sign-in end to end: maileng signs an account in at the test authorization server (the
// browser is a stand-in xdg-open that follows the redirect, or a pasted address), then receives
// from Dovecot's oauth2 passdb and sends through the SMTP server, both checking the bearer token at
// the same introspection endpoint. Bad answers at every step leave the account as it was.

#include "CommFixtures.h"
#include "CommTestKit.h"
#include "config/CMail.h"
#include "engine/auth/OAuthTokens.h"
#include "maileng/CMailEngine.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"

#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Drives the maileng program as separate processes through OAuth2 sign-in, receiving and sending,
// against a local authorization server, Dovecot and an SMTP server. The servers are started once
// and shared by the cases, while Control switches the authorization server's behaviour and init
// puts it back before each case or data row. A typical case adds an account, signs it in, changes
// what the server will accept, runs a command and then checks the exit code, the output, the
// stored refresh token and the settings file. The program and the test process meet in the profile
// on disk and the stored token, so helpers read both afresh.
const QString kMaileng = QStringLiteral(MB_BINARY_DIR "/bin/maileng");

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// callers.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The path is built from XDG_CONFIG_HOME without a fallback, so that variable must be set for the
// test process, and to the same directory that the maileng processes use.
QString MailConf(const QString& profile)
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + "/vantoric/profiles/" + profile + "/mail.conf";
}

} // namespace

// Cases share the servers but not their accounts: each one works on a profile name of its own, and
// those that log in also get a new Dovecot user. A new case should do the same, or tokens and
// queued mail from another one will show up in its results.
class TestOAuthSignIn : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // The servers are declared after m_tmp and so are destroyed before it, which keeps the
    // certificate directory in place for as long as they exist.
    COAuthServer m_auth;
    CDovecot m_dovecot;
    CSmtpServer m_smtp;
    QString m_browserDir; // holds the stand-in xdg-open

    QProcessEnvironment Env() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", m_browserDir + ":" + env.value("PATH"));
        return env;
    }

    TRun Run(const QStringList& args, const QByteArray& input = {}) const
    {
        return RunMaileng(args, input, Env());
    }

    // The extra options come last on purpose: where an option appears twice the later one counts,
    // so a caller can override the defaults given here.
    QStringList Add(const QString& profile, const QString& user, const QStringList& extra = {}) const
    {
        return AccountAddArgs(profile, user, m_dovecot.PlainPort(),
                              QString("127.0.0.1:%1").arg(m_smtp.Port()), user + "@example.org",
                              QStringList{"--auth", "oauth2", "--provider", "local"} + extra);
    }

    // Loads the settings from disk on each call, so it sees what a maileng process has just
    // written. A profile without servers gives a default account whose name is empty.
    static CMailServer Account(const QString& profile)
    {
        CMail mail;
        mail.Load(profile.toStdString());
        return mail.GetServers().empty() ? CMailServer() : mail.GetServers().front();
    }

    // The token is looked up by account and profile, so when no account could be loaded the name
    // "main" is filled in to ask for the entry that a sign-in would have made. An empty result
    // means that no token was found.
    static QString StoredRefreshToken(const QString& profile)
    {
        std::string token;
        CMailServer a = Account(profile);
        if (a.GetAccountName().empty())
            a.SetAccountName("main");
        return a.GetOAuthRefreshToken(profile.toStdString(), token) ? QString::fromStdString(token)
                                                                    : QString();
    }

    // A profile with one OAuth2 account, signed in through the stand-in browser.
    void SignedIn(const QString& profile, const QString& user)
    {
        TRun r = Run(Add(profile, user));
        QVERIFY2(r.code == 0, r.err.constData());
        r = Run({"--profile", profile, "account", "signin", "main"});
        QVERIFY2(r.code == 0, r.err.constData());
        QVERIFY(r.out.endsWith("Signed in.\n"));
    }

    // Puts a message into the Outbox with an engine inside the test process. The profile is closed
    // again before returning, so that the maileng process started next can open it and find the
    // message there.
    static void Queue(const std::string& profile, const std::string& subject)
    {
        CMailEngine engine;
        CTestConsumer consumer;
        engine.SetWmConsumer(&consumer, WM_MBX_CONSUME_ENGINE_MESSAGES);
        QCOMPARE(engine.OpenProfile(profile), OPR_OPEN);
        CMessageInfo record;
        record.SetSender({"Me", "me@example.org"});
        record.SetTo({{"Ann", "ann@example.org"}});
        record.SetSubject(subject);
        MessageID id = INVALID_MESSAGE_ID;
        QVERIFY(engine.GetMessageMgr()->CreateDraftInFolder(
            record, "body", {}, engine.GetMailFolderTree()->GetOutboxFolderID(), id));
        engine.CloseProfile();
        engine.SetWmConsumer(nullptr, 0);
        // The notification queue is shared by the whole process, so what this engine posted is
        // drained here rather than left for the next engine that a case creates.
        CNotificationQueue::Instance().ConsumeMessages();
    }

    // The counts keep growing from case to case, so compare a value taken before an action with
    // one taken after it, not with a fixed number. A name that the server does not report counts
    // as 0.
    int Counter(const char* name) const { return m_auth.Counters().value(name).toInt(); }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(StartOAuthServers(m_auth, m_dovecot, m_smtp, m_tmp.path() + "/certs", &error),
                 qPrintable(error));
        // The browser: follows the authorization redirect to the loopback listener, as a browser would.
        m_browserDir = m_tmp.path() + "/browser";
        QDir().mkpath(m_browserDir);
        QFile open(m_browserDir + "/xdg-open");
        QVERIFY(open.open(QIODevice::WriteOnly));
        // The address arrives as the first argument. Following redirects takes curl from the
        // authorization page to the listener of the waiting maileng process, and the limit of 3
        // stops a redirect loop from hanging the sign-in.
        open.write("#!/bin/sh\nexec curl -s -L --max-redirs 3 -o /dev/null \"$1\"\n");
        open.close();
        // Without the execute permission the script would be passed over in the PATH search.
        open.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Qt Test calls this before each test function and each data row, so a fault switched on by
    // one of them, such as a wrong state, cannot carry over into the next. A new control that a
    // case changes needs its normal value added here.
    void init()
    {
        QVERIFY(m_auth.Control({{"token_fail", ""},
                                {"wrong_state", false},
                                {"authorize_error", ""},
                                {"no_refresh_token", false},
                                {"access_lifetime", 3600},
                                {"user", ""}}));
    }

    // The whole road: sign in, receive and send with the token; the refresh token is in the
    // keyring and nowhere in the settings.
    void signInReceiveAndSend()
    {
        const QString user = m_dovecot.NewUser();
        SignedIn("whole", user);
        const QString refresh = StoredRefreshToken("whole");
        QVERIFY(!refresh.isEmpty());
        const QByteArray conf = ReadAll(MailConf("whole"));
        QVERIFY(conf.contains("authMethod=oauth2"));
        QVERIFY(!conf.contains(refresh.toUtf8()));

        // One seeded message should give a result line whose third tab-separated field is 1; the
        // case with refused tokens expects 0 in the same place.
        m_dovecot.Seed(user, {"From: a@example.org\r\nSubject: over oauth\r\n\r\nhello\r\n"});
        TRun r = Run({"--profile", "whole", "receive"});
        QVERIFY2(r.code == 0, r.out + r.err);
        QVERIFY2(r.out.startsWith("main\t127.0.0.1\t1\t"), r.out.constData());

        Queue("whole", "sent over oauth");
        // The SMTP server keeps messages from earlier cases, so the check is for one more than
        // before.
        const qsizetype before = m_smtp.Received().size();
        r = Run({"--profile", "whole", "send"});
        QVERIFY2(r.code == 0, r.out + r.err);
        QCOMPARE(m_smtp.Received().size(), before + 1);
        QVERIFY(m_smtp.Received().last().raw.contains("Subject: sent over oauth"));
        // The refresh token must not leak into anything the program prints either.
        QVERIFY(!r.out.contains(refresh.toUtf8()) && !r.err.contains(refresh.toUtf8()));
    }

    // An access token the servers no longer accept is refreshed and the login tried again in the
    // same session; a revoked refresh token ends in "sign in again", with the account unchanged.
    void refusedTokenIsRefreshedRevokedGrantAsksForSignIn()
    {
        const QString user = m_dovecot.NewUser();
        SignedIn("revoke", user);
        QVERIFY(m_auth.Control({{"revoke_access", true}}));
        // Read before the receive, so that the check below proves exactly one refresh: none would
        // mean the revoked token was still in use, and two would mean a needless repeat.
        const int refreshes = Counter("refresh");
        m_dovecot.Seed(user, {"Subject: after revocation\r\n\r\nx\r\n"});
        TRun r = Run({"--profile", "revoke", "receive"});
        QVERIFY2(r.code == 0, r.out + r.err);
        QVERIFY2(r.out.startsWith("main\t127.0.0.1\t1\t"), r.out.constData());
        QCOMPARE(Counter("refresh"), refreshes + 1);

        // Taken before the grant is revoked, so that the comparisons after the failing commands
        // can show that neither the token nor the settings were touched.
        const QString refresh = StoredRefreshToken("revoke");
        const QByteArray conf = ReadAll(MailConf("revoke"));
        QVERIFY(m_auth.Control({{"revoke_access", true}, {"revoke_refresh", true}}));
        // Gives the send command something to deliver, without which it would have no reason to
        // log in. The same message is still waiting when the last send of this case runs.
        Queue("revoke", "stays in the outbox");
        for (const char* command : {"receive", "send"}) {
            r = Run({"--profile", "revoke", command});
            // The message may come out on either stream, depending on the command, so the two are
            // joined before searching.
            QCOMPARE(r.code, 1);
            QVERIFY2((r.out + r.err).contains("invalid_grant (Token has been revoked.): sign in again."),
                     r.out + r.err);
        }
        QCOMPARE(StoredRefreshToken("revoke"), refresh);
        QCOMPARE(ReadAll(MailConf("revoke")), conf);

        // Signing in again mends it.
        r = Run({"--profile", "revoke", "account", "signin", "main"});
        QVERIFY2(r.code == 0, r.err.constData());
        // A different token shows that the new grant replaced the revoked one instead of being
        // dropped.
        QVERIFY(StoredRefreshToken("revoke") != refresh);
        QCOMPARE(Run({"--profile", "revoke", "send"}).code, 0);
    }

    // A token the server refuses even fresh: its decoded refusal is the Results line.
    void refusedFreshTokenShowsTheServersWords()
    {
        const QString user = m_dovecot.NewUser();
        SignedIn("other", user);
        // Tokens now name another user, which Dovecot and the SMTP server refuse for this login.
        QVERIFY(m_auth.Control({{"revoke_access", true}, {"user", "somebody-else"}}));
        // With the old grant gone as well, the account has to sign in again. That sign-in
        // succeeds, because the authorization server is content to issue tokens for the other
        // user; the refusal comes only when a mail server compares that name with the login.
        QVERIFY(m_auth.Control({{"revoke_refresh", true}}));
        TRun r = Run({"--profile", "other", "account", "signin", "main"});
        QVERIFY2(r.code == 0, r.err.constData());
        Queue("other", "refused");
        r = Run({"--profile", "other", "send"});
        QCOMPARE(r.code, 1);
        QVERIFY2((r.out + r.err).contains("The server refused the sign-in token: invalid_token (scope mail)"),
                 r.out + r.err);
        r = Run({"--profile", "other", "receive"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.out.contains("main\t127.0.0.1\t0\t"), r.out);
    }

    // Access tokens live in the process until a minute before they expire, then are refreshed
    // before use rather than after a refusal.
    void accessTokenIsRefreshedBeforeItExpires_data()
    {
        // Each row makes two requests for a token. With 3600 s the first refreshes and the second
        // reuses the result, giving 1. With 30 s the token is already inside its last minute when
        // it arrives, so both refresh, giving 2.
        QTest::addColumn<int>("lifetime");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("an hour: kept") << 3600 << 1;
        QTest::newRow("30 s: renewed at each use") << 30 << 2;
    }
    void accessTokenIsRefreshedBeforeItExpires()
    {
        QFETCH(int, lifetime);
        QFETCH(int, refreshes);
        const QString profile = QString("cache%1").arg(lifetime);
        SignedIn(profile, m_dovecot.NewUser());
        // Set after the sign-in, so it applies to the tokens that the requests below fetch. The
        // sign-in ran in another process, so this one starts with no access token for the account
        // and the first request has to refresh.
        QVERIFY(m_auth.Control({{"access_lifetime", lifetime}}));
        const CMailServer account = Account(profile);
        const int before = Counter("refresh");
        CCancelToken cancel;
        std::string first, second, error;
        QCOMPARE(OAuthTokens::AccessToken(account, profile.toStdString(), false, cancel, first, error),
                 OAuthTokens::EGet::Ok);
        QCOMPARE(OAuthTokens::AccessToken(account, profile.toStdString(), false, cancel, second, error),
                 OAuthTokens::EGet::Ok);
        QCOMPARE(Counter("refresh") - before, refreshes);
        // Ties the count to the tokens themselves: the two are equal exactly when there was a
        // single refresh.
        QCOMPARE(first == second, refreshes == 1);
    }

    // Each bad answer ends the sign-in with a clear error; nothing is stored and the settings
    // file is byte for byte what it was.
    void badSignInLeavesTheAccountUnchanged_data()
    {
        // Each row pairs one fault at the authorization server with a piece of the error text it
        // must lead to, so a sign-in that fails for some other reason does not pass.
        QTest::addColumn<QJsonObject>("control");
        QTest::addColumn<QString>("error");
        QTest::newRow("wrong state") << QJsonObject{{"wrong_state", true}} << "its state did not match";
        QTest::newRow("error parameter") << QJsonObject{{"authorize_error", "access_denied"}}
                                         << "refused the sign-in: access_denied (The user said no.)";
        QTest::newRow("garbage token answer") << QJsonObject{{"token_fail", "garbage"}} << "not a token";
        QTest::newRow("token endpoint error")
            << QJsonObject{{"token_fail", "server_error"}} << "refused: temporarily_unavailable";
        QTest::newRow("token endpoint times out")
            << QJsonObject{{"token_fail", "timeout"}} << "did not answer in time";
        QTest::newRow("expired token") << QJsonObject{{"token_fail", "expired"}} << "already expired";
        QTest::newRow("no refresh token")
            << QJsonObject{{"no_refresh_token", true}} << "gave no refresh token";
    }
    void badSignInLeavesTheAccountUnchanged()
    {
        QFETCH(QJsonObject, control);
        QFETCH(QString, error);
        // Gives each row its own profile. The first part is the character code of the tag's first
        // letter, so "wrong state" starts with bad119; the hash of the full tag then separates
        // rows such as "error parameter" and "expired token", which both start with 101.
        const QString profile = "bad" + QString::number(QTest::currentDataTag()[0]) +
                                QString::number(qHash(QString(QTest::currentDataTag())));
        TRun r = Run(Add(profile, m_dovecot.NewUser()));
        QVERIFY2(r.code == 0, r.err.constData());
        // Read after the account was added and before the failing sign-in, so the last comparison
        // covers the sign-in alone.
        const QByteArray conf = ReadAll(MailConf(profile));
        QVERIFY(m_auth.Control(control));
        // The short timeout keeps the row with the silent token endpoint from holding up the run.
        r = Run({"--profile", profile, "account", "signin", "main", "--timeout", "5"});
        QCOMPARE(r.code, 1);
        QVERIFY2(QString::fromUtf8(r.err).contains(error), r.err.constData());
        QVERIFY(StoredRefreshToken(profile).isEmpty());
        QCOMPARE(ReadAll(MailConf(profile)), conf);
    }

    // --no-browser: the user opens the address elsewhere and pastes where the browser ended up.
    void noBrowserTakesThePastedAddress()
    {
        const QString user = m_dovecot.NewUser();
        QCOMPARE(Run(Add("paste", user)).code, 0);
        QProcess p;
        p.setProcessEnvironment(QProcessEnvironment::systemEnvironment()); // no stand-in browser
        p.start(kMaileng,
                {"--profile", "paste", "account", "signin", "main", "--no-browser", "--timeout", "60"});
        QByteArray said;
        // Output may arrive in pieces, so each try adds what has come in so far, until both the
        // heading and the address line are complete.
        QTRY_VERIFY_WITH_TIMEOUT((said += p.readAllStandardOutput()).count('\n') >= 2, 10000);
        QVERIFY2(said.startsWith("Sign in at this address:\n"), said.constData());
        const QString url = QString::fromUtf8(said.split('\n').at(1)).trimmed();
        QVERIFY(url.startsWith(m_auth.Base() + "/authorize?"));
        // The address must carry an S256 code challenge and a loopback redirect, which appears
        // percent-encoded because it is itself a query value.
        QVERIFY(url.contains("code_challenge_method=S256") &&
                url.contains("redirect_uri=http%3A%2F%2F127.0.0.1%3A"));
        // The browser elsewhere: takes the redirect's address without following it.
        QString headers;
        // Without -L curl stops at the redirect and prints its target, which is the address a user
        // would copy from the browser. Nothing has contacted the listener at that point, so the
        // sign-in can finish only through the pasted line.
        QVERIFY(RunQuiet("curl", {"-s", "-o", "/dev/null", "-w", "%{redirect_url}", url}, &headers));
        QVERIFY2(headers.startsWith("http://127.0.0.1:"), qPrintable(headers));
        p.write(headers.toUtf8() + "\n");
        QVERIFY(p.waitForFinished(30000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QVERIFY(!StoredRefreshToken("paste").isEmpty());
    }

    void badAccountArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown provider")
            << QStringList{"--provider", "nowhere"} << 1 << "not in the providers file";
        // Exit code 2 marks arguments that are wrong in themselves, while a well-formed provider
        // name that cannot be found gives 1.
        QTest::newRow("unknown auth")
            << QStringList{"--auth", "kerberos"} << 2 << "--auth is password or oauth2";
        QTest::newRow("password for oauth") << QStringList{"--password-stdin"} << 2 << "has no password";
    }
    void badAccountArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, error);
        QStringList all = Add("args", "u") + args;
        // A later --provider or --auth wins over the one Add puts in.
        const TRun r = Run(all, "x\n");
        QCOMPARE(r.code, code);
        QVERIFY2(QString::fromUtf8(r.err).contains(error), r.err.constData());
        // A refused command must not leave an account behind: either no settings file was made or
        // it does not mention "main".
        QVERIFY(!QFile::exists(MailConf("args")) || !ReadAll(MailConf("args")).contains("main"));
    }

    void providerWithoutClientIdAsksForOne()
    {
        // Writes the providers file with an empty client id, so the first attempt has none to use
        // and the second must take it from the command line.
        QVERIFY(m_auth.WriteUserProviders(""));
        TRun r = Run(Add("noid", "u"));
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("No OAuth2 client id is set for the provider \"local\""), r.err.constData());
        r = Run(Add("noid", "u", {"--client-id", "mailbox-test-client"}));
        QVERIFY2(r.code == 0, r.err.constData());
        // Restores the usual client id, since the file is shared by the cases of this class.
        QVERIFY(m_auth.WriteUserProviders());
    }
};

QTEST_GUILESS_MAIN(TestOAuthSignIn)
#include "tst_oauthsignin.moc"
