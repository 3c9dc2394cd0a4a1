// Finding an account's servers from its address, each step of the order against real servers: a
// local HTTPS server with client-config documents, SRV records and host mappings from the lookup
// override, the providers file's table, and probing Dovecot and the SMTP server. Encrypted answers
// win; plain text is only ever offered marked as such.

#include "CommFixtures.h"
#include "config/CMail.h"
#include "engine/setup/AccountDiscovery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Creates missing parent directories, so callers can name a deep path directly. A failing QVERIFY
// returns only from this function: the test is marked failed, but the caller runs on.
void Write(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Takes one or more server elements joined together and keeps their order, which lets a test put a
// less wanted choice first.
QByteArray Config(const QByteArray& servers)
{
    return "<?xml version=\"1.0\"?>\n<clientConfig version=\"1.1\"><emailProvider id=\"x\">" + servers +
           "</emailProvider></clientConfig>\n";
}

QByteArray Server(const char* element, const char* type, const char* host, int port, const char* socket,
                  const char* auth = "password-cleartext")
{
    return QString("<%1 type=\"%2\"><hostname>%3</hostname><port>%4</port><socketType>%5</socketType>"
                   "<username>%EMAILLOCALPART%</username><authentication>%6</authentication></%1>")
        .arg(element, type, host)
        .arg(port)
        .arg(socket, auth)
        .toUtf8();
}

// Gives the third field of the expected strings in order_data; any value but the two encrypted
// ones reads as "none".
const char* Security(EServerSecurity s)
{
    return s == SEC_TLS ? "tls" : s == SEC_STARTTLS ? "starttls" : "none";
}

} // namespace

// The tests share one set of servers and one lookup override, built in initTestCase, which Qt Test
// runs before the others. Each mail domain under .test is set up to exercise one step or one rule
// of discovery, so changing a domain's entries changes what its row proves.
class TestAccountDiscovery : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Declared after m_tmp: members are destroyed in reverse order, so the directory with the
    // certificates and documents outlives the servers.
    TTestCerts m_certs;
    CHttpsServer m_https;
    COAuthServer m_plainHttp; // any plain-http server: a document there must never be fetched
    CDovecot m_dovecot;
    CSmtpServer m_smtp;

private slots:
    // The servers start before the override file is written, because its text contains the ports
    // they got.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_certs.Make(m_tmp.path() + "/certs", &error), qPrintable(error));
        const QString root = m_tmp.path() + "/www";
        // Plain POP3 stands first and an IMAP server is listed as well, so taking the first
        // incoming entry would fail the test: port 995 must win by its security. The directory
        // under the root is the host name, followed by the path of the URL.
        Write(root + "/autoconfig.auto.test/mail/config-v1.1.xml",
              Config(Server("incomingServer", "pop3", "pop.auto.test", 110, "plain") +
                     Server("incomingServer", "pop3", "pop.auto.test", 995, "SSL") +
                     Server("incomingServer", "imap", "imap.auto.test", 993, "SSL") +
                     Server("outgoingServer", "smtp", "smtp.auto.test", 587, "STARTTLS")));
        // This domain has no autoconfig host in the override, so only the well-known path can
        // answer. It lists no outgoing server, hence the empty smtp column in its row.
        Write(root + "/wellknown.test/.well-known/autoconfig/mail/config-v1.1.xml",
              Config(Server("incomingServer", "pop3", "mail.wellknown.test", 995, "SSL", "OAuth2")));
        // Both entries are plain text, while the override holds SRV records with TLS for the same
        // domain; the row checks that the records win.
        Write(root + "/autoconfig.plain.test/mail/config-v1.1.xml",
              Config(Server("incomingServer", "pop3", "pop.plain.test", 110, "plain") +
                     Server("outgoingServer", "smtp", "smtp.plain.test", 25, "plain")));
        // Plain text again, but without SRV records, so nothing encrypted can replace it.
        Write(root + "/autoconfig.plainonly.test/mail/config-v1.1.xml",
              Config(Server("incomingServer", "pop3", "pop.plainonly.test", 110, "plain")));
        QVERIFY2(m_https.Start(root, m_certs.serverCert, m_certs.serverKey, &error), qPrintable(error));
        QVERIFY2(m_plainHttp.Start(&error), qPrintable(error));
        // Dovecot gets the self-signed pair, not the certificate the HTTPS server uses; the probe
        // row expects it to be offered as plain text only.
        QVERIFY2(m_dovecot.Start(m_certs.selfSignedCert, m_certs.selfSignedKey, &error), qPrintable(error));
        QVERIFY2(m_smtp.Start({}, &error), qPrintable(error));

        const QString https = QString("127.0.0.1:%1").arg(m_https.Port());
        const QString override = m_tmp.path() + "/lookup";
        // Four host names lead to the one HTTPS server, which tells them apart by directory. SRV
        // fields are priority, weight, port and target: for srv.test the record with priority 10
        // must beat the one with 20, though it comes later, and the target "." declares that POP3
        // over TLS is not offered. Port 443 of autoconfig.httponly.test leads to a server speaking
        // plain http, so no TLS connection can succeed there. The probe names keep the standard
        // ports and are redirected to the local ones.
        Write(override, QString("ca %1\n"
                                "connect autoconfig.auto.test:443 %2\n"
                                "connect wellknown.test:443 %2\n"
                                "connect autoconfig.plain.test:443 %2\n"
                                "connect autoconfig.plainonly.test:443 %2\n"
                                "srv _pop3s._tcp.plain.test 0 0 995 pops.plain.test.\n"
                                "srv _submissions._tcp.plain.test 0 0 465 smtps.plain.test.\n"
                                "srv _pop3s._tcp.srv.test 10 0 995 .\n"
                                "srv _pop3._tcp.srv.test 20 5 110 backup.srv.test.\n"
                                "srv _pop3._tcp.srv.test 10 0 110 pop.srv.test.\n"
                                "srv _submission._tcp.srv.test 0 0 587 smtp.srv.test.\n"
                                "connect autoconfig.httponly.test:443 127.0.0.1:%3\n"
                                "connect pop.probe.test:110 127.0.0.1:%4\n"
                                "connect smtp.probe.test:587 127.0.0.1:%5\n")
                            .arg(m_certs.caCert, https)
                            .arg(QUrl(m_plainHttp.Base()).port())
                            .arg(m_dovecot.PlainPort())
                            .arg(m_smtp.Port())
                            .toUtf8());
        // An environment variable serves the direct calls in this process and can be inherited by
        // a child process; toolAddsWhatItFound relies on the same answers.
        qputenv("MAILENG_LOOKUP_OVERRIDE", override.toLocal8Bit());
        // XDG_CONFIG_HOME must be set before this runs: if it were empty, the path would start at
        // the root of the file system.
        const QString providers = qEnvironmentVariable("XDG_CONFIG_HOME") + "/vantoric/oauth-providers.conf";
        // The entry covers two domains and its row asks for the second, big.test, whose name
        // differs from that of the hosts, so the answer can only come from this table.
        Write(providers, "[bigmail]\ntitle=Big Mail\nauthorize=https://id.bigmail.test/auth\n"
                         "token=https://id.bigmail.test/token\nscopes=mail\nclientId=from-the-distributor\n"
                         "domains=bigmail.test big.test\npop3=pop.bigmail.test:995:tls\n"
                         "smtp=smtp.bigmail.test:587:starttls\n");
    }

    void order_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("pop3"); // host:port:security:user[:oauth2], empty when none
        QTest::addColumn<QString>("smtp");
        QTest::addColumn<bool>("plainText");
        QTest::newRow("autoconfig document, encrypted choice first")
            << "ann@auto.test"
            << "autoconfig"
            << "pop.auto.test:995:tls:ann"
            << "smtp.auto.test:587:starttls:ann" << false;
        QTest::newRow("well-known document, OAuth2") << "bob@wellknown.test"
                                                     << "autoconfig"
                                                     << "mail.wellknown.test:995:tls:bob:oauth2"
                                                     << "" << false;
        // Both hosts come from SRV, yet the source stays "autoconfig" and the user is "cy", the
        // local part the document asked for.
        QTest::newRow("plain document does not overrule SRV's TLS") << "cy@plain.test"
                                                                    << "autoconfig"
                                                                    << "pops.plain.test:995:tls:cy"
                                                                    << "smtps.plain.test:465:tls:cy" << false;
        QTest::newRow("plain document without SRV is marked") << "di@plainonly.test"
                                                              << "autoconfig"
                                                              << "pop.plainonly.test:110:none:di"
                                                              << "" << true;
        // A record for the unencrypted service name is expected as STARTTLS, not as plain text, so
        // plainText stays false.
        QTest::newRow("SRV: a \".\" target is no service, lowest priority wins")
            << "ed@srv.test"
            << "dns"
            << "pop.srv.test:110:starttls:ed@srv.test"
            << "smtp.srv.test:587:starttls:ed@srv.test" << false;
        QTest::newRow("table of providers") << "fi@big.test"
                                            << "table"
                                            << "pop.bigmail.test:995:tls:fi@big.test:oauth2"
                                            << "smtp.bigmail.test:587:starttls:fi@big.test:oauth2" << false;
        // The result must show the ports that were asked for, 110 and 587, not the local ones the
        // override connects to.
        QTest::newRow("probe: plain text only, marked") << "gu@probe.test"
                                                        << "probe"
                                                        << "pop.probe.test:110:none:gu@probe.test"
                                                        << "smtp.probe.test:587:none:gu@probe.test" << true;
    }
    void order()
    {
        QFETCH(QString, address);
        QFETCH(QString, source);
        QFETCH(QString, pop3);
        QFETCH(QString, smtp);
        QFETCH(bool, plainText);
        TDiscovery found;
        std::string error;
        CCancelToken cancel;
        QVERIFY2(DiscoverAccount(address.toStdString(), cancel, found, error), error.c_str());
        // Writes a server in the form of the rows, such as "pop.auto.test:995:tls:ann". One that
        // was not found becomes an empty string, so the rows without SMTP use the same comparison.
        const auto text = [](const TFoundServer& s) {
            return s.found() ? QString("%1:%2:%3:%4%5")
                                   .arg(QString::fromStdString(s.host))
                                   .arg(s.port)
                                   .arg(Security(s.security), QString::fromStdString(s.user),
                                        s.oauth2 ? ":oauth2" : "")
                             : QString();
        };
        QCOMPARE(QString::fromStdString(found.source), source);
        QCOMPARE(text(found.pop3), pop3);
        QCOMPARE(text(found.smtp), smtp);
        QCOMPARE(found.plainText, plainText);
    }

    void nothingFound_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("error");
        QTest::newRow("document over plain http is not trusted") << "ha@httponly.test"
                                                                 << "No mail servers were found";
        // The override has no entry for this domain, so each step has to come up empty.
        QTest::newRow("no servers anywhere") << "io@nothing.test"
                                             << "No mail servers were found";
        QTest::newRow("not an address") << "no-at-sign"
                                        << "is not a mail address";
        // The domain becomes part of a host name such as autoconfig.auto.test; in a URL a slash
        // would end the host there, so the address must be refused.
        QTest::newRow("domain with a slash") << "x@a/b.test"
                                             << "is not a mail address";
    }
    void nothingFound()
    {
        QFETCH(QString, address);
        QFETCH(QString, error);
        TDiscovery found;
        std::string why;
        CCancelToken cancel;
        QVERIFY(!DiscoverAccount(address.toStdString(), cancel, found, why));
        // Compares only a part of the message, so a row need not repeat wording that varies, such
        // as the address.
        QVERIFY2(QString::fromStdString(why).contains(error), why.c_str());
    }

    // maileng account add --auto: adds what it found and says so; plain text needs --allow-plain,
    // and without it the profile stays as it was.
    void toolAddsWhatItFound()
    {
        TRun r = RunMaileng({"--profile", "auto", "account", "add", "main", "--auto", "ann@auto.test"});
        QVERIFY2(r.code == 0, r.err.constData());
        // Only the beginning is compared, as the output may go on after the POP3 line.
        QVERIFY2(r.out.startsWith("Found by autoconfig:\n  pop3\tpop.auto.test:995\ttls\tann\n"),
                 r.out.constData());
        // Loads the profile in this process once maileng has ended, so the checks below see what
        // was saved and not just what was printed.
        CMail mail;
        QVERIFY(mail.Load("auto"));
        QCOMPARE(mail.GetServers().size(), std::size_t(1));
        QCOMPARE(mail.GetServers()[0].GetSecurity(), SEC_TLS);
        QCOMPARE(mail.GetOutgoingServer().GetSecurity(), SEC_STARTTLS);
        QCOMPARE(mail.GetOutgoingServer().GetUserName(), std::string("ann"));
        QCOMPARE(mail.GetName(), std::string("ann@auto.test"));

        r = RunMaileng({"--profile", "auto2", "account", "add", "main", "--auto", "di@plainonly.test"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("plain text only") && r.err.contains("--allow-plain"), r.err.constData());
        // Either no configuration file was written or it lists no account; the second run of
        // maileng happens only when the file exists.
        QVERIFY(
            !QFile::exists(qEnvironmentVariable("XDG_CONFIG_HOME") + "/vantoric/profiles/auto2/mail.conf") ||
            RunMaileng({"--profile", "auto2", "account", "list"}).out.isEmpty());
        // Same profile and account name as the refused run: had that one left "main" behind, the
        // name would be taken and this would fail.
        r = RunMaileng(
            {"--profile", "auto2", "account", "add", "main", "--auto", "di@plainonly.test", "--allow-plain"});
        QVERIFY2(r.code == 0, r.err.constData());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestAccountDiscovery)
#include "tst_accountdiscovery.moc"
