// Mail Settings' accounts beyond a typed password. Sign In for an OAuth2 account, against the test
// authorization server: the browser is the desktop URL handler (QDesktopServices), here a stand-in
// that fetches the address and follows the redirect to the engine tool's loopback listener, as a
// browser would. Add Account, finding the servers of an address through the engine tool, with
// the lookup override pointing at a local HTTPS server of client-config documents.

#include "CommFixtures.h"
#include "StandInBrowser.h"
#include "config/CMail.h"
#include "config/SuitePaths.h"
#include "host/src/CHostShell.h"
#include "host/src/CIncomingSettingsPage.h"
#include "host/src/CMailSettingsDlg.h"
#include "host/src/CServerEditor.h"
#include "suite/CAddAccountDlg.h"
#include "suite/DialogScript.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

namespace {
const QString kProfile = QStringLiteral("signin");

// The command lines and environments of every process this one started that still runs.
QList<QByteArray> Descendants()
{
    // Maps a process id to its parent's id, both as text. A name without a readable stat file,
    // such as a process that has just ended, is skipped.
    QHash<QString, QString> parent;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/" + pid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        // Cutting after the last ')' keeps odd names from shifting the fields: "42 (a b) S 7 1"
        // leaves "S 7 1", so rest[1] is the parent, 7.
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1)
            parent[pid] = QString::fromLatin1(rest[1]);
    }
    QList<QByteArray> out;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (auto it = parent.begin(); it != parent.end(); ++it) {
        QString up = it.value();
        // Climbs from the parent towards this process. A direct child needs no step, and eight
        // steps reach a process nine levels down. The bound also ends the climb if the snapshot,
        // taken while processes come and go, should contain a loop.
        for (int depth = 0; depth < 8 && up != self && parent.contains(up); ++depth)
            up = parent.value(up);
        if (up != self)
            continue;
        QByteArray seen;
        // Both files separate their entries with zero bytes. QByteArray keeps these, so a search
        // over the joined text still covers everything after the first argument.
        for (const char* part : {"/cmdline", "/environ"}) {
            QFile f("/proc/" + it.key() + part);
            if (f.open(QIODevice::ReadOnly))
                seen += f.readAll() + '\n';
        }
        out << seen;
    }
    return out;
}

// The files under the test's private home and XDG folders that hold the text.
QStringList FilesHolding(const QByteArray& text)
{
    QStringList found;
    for (const char* var :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        // Hidden is needed for names that begin with a dot. Folders may lie inside one another, so
        // a file can be listed twice, which does no harm to a caller asking whether the list is
        // empty.
        QDirIterator it(qEnvironmentVariable(var), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text))
                found << f.fileName();
        }
    }
    return found;
}

// Does nothing unless MB_SCREENSHOT_DIR is set. The result of the save is not looked at, so a
// picture that cannot be written does not fail a test.
void KeepPicture(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("MB_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + "/" + name + ".png");
}
} // namespace

// The slots run in the order they are declared and build on one profile: the first expects exactly
// one account, and later ones look at the last account in the list. They also share one
// authorization server, so a test that changes its behaviour has to set it back.
class TestHostAccounts : public QObject
{
    Q_OBJECT

    COAuthServer m_auth;
    // The first test expects exactly one opened page, so no sign-in may be placed ahead of it.
    CStandInBrowser m_browser;
    // Holds the certificates, the served documents and the lookup file. Declared before the HTTPS
    // server, it is destroyed after it, so the files outlive their user.
    QTemporaryDir m_tmp;
    TTestCerts m_certs;
    CHttpsServer m_https;

    // A new OAuth2 account in the dialog, then Sign In; the status line once it is over.
    QString SignIn(CMailSettingsDlg& dlg, const QString& user)
    {
        // Returns the dialog's own status text, or a short reason when it does not get that far.
        // Callers compare the text, so a failure names the step that went wrong.
        dlg.Incoming()->AddAccount();
        const QStringList unknown = DialogScript::ApplyValues(
            &dlg, {{"pop3.host", "127.0.0.1"}, {"pop3.user", user}, {"pop3.signInWith", "local"}});
        if (!unknown.isEmpty())
            return "unknown fields " + unknown.join(' ');
        auto* button = dlg.findChild<QPushButton*>("pop3.signIn");
        auto* status = dlg.findChild<QLabel*>("pop3.signInStatus");
        // Uses isHidden() because a caller may not have shown the dialog. isVisible() would then
        // be false for the button even when the page offers it.
        if (!button || !status || button->isHidden())
            return "no visible Sign In";
        button->click();
        // Read straight after the click, so a sign-in that fails at once is reported with its
        // message instead of being waited for.
        if (status->text() != "Waiting for the browser...")
            return "did not start: " + status->text();
        if (!QTest::qWaitFor([&] { return status->text() != "Waiting for the browser..."; }, 30000))
            return "no end: " + status->text();
        return status->text();
    }

private slots:
    void initTestCase()
    {
        CHostShell::AddHostStrings();
        QVERIFY(SuitePaths::MakeDirs(SuitePaths::ProfileConfigDir(kProfile.toStdString())));
        QString error;
        QVERIFY2(m_auth.Start(&error), qPrintable(error));
        QVERIFY(m_auth.WriteUserProviders());
        // The tool is found on PATH, as an installed one would be beside the program.
        qputenv("PATH", QByteArray(MB_BINARY_DIR "/bin:") + qgetenv("PATH"));
        QDesktopServices::setUrlHandler("http", &m_browser, "open");

        QVERIFY2(m_certs.Make(m_tmp.path() + "/certs", &error), qPrintable(error));
        // The folder below the root carries the host's name, with the path of the request beneath
        // it.
        const QString root = m_tmp.path() + "/www";
        QVERIFY(QDir().mkpath(root + "/autoconfig.auto.test/mail"));
        QFile doc(root + "/autoconfig.auto.test/mail/config-v1.1.xml");
        QVERIFY(doc.open(QIODevice::WriteOnly));
        doc.write("<clientConfig version=\"1.1\"><emailProvider id=\"auto.test\">"
                  "<incomingServer type=\"pop3\"><hostname>pop.auto.test</hostname><port>995</port>"
                  "<socketType>SSL</socketType><username>%EMAILADDRESS%</username></incomingServer>"
                  "<outgoingServer type=\"smtp\"><hostname>smtp.auto.test</hostname><port>25</port>"
                  "<socketType>plain</socketType><username>%EMAILADDRESS%</username></outgoingServer>"
                  "</emailProvider></clientConfig>");
        doc.close();
        QVERIFY2(m_https.Start(root, m_certs.serverCert, m_certs.serverKey, &error), qPrintable(error));
        // Written once the HTTPS server runs, because the connect line needs its port. With port
        // 40123, lookups for autoconfig.auto.test:443 go to 40123 on this machine. The ca line
        // names the certificate that the server's own one is checked against.
        QFile lookup(m_tmp.path() + "/lookup");
        QVERIFY(lookup.open(QIODevice::WriteOnly));
        lookup.write(QString("ca %1\nconnect autoconfig.auto.test:443 127.0.0.1:%2\n")
                         .arg(m_certs.caCert)
                         .arg(m_https.Port())
                         .toUtf8());
        // Closing flushes the text to disk before any tool reads it. The variable set next is
        // inherited by processes started from then on.
        lookup.close();
        qputenv("MAILENG_LOOKUP_OVERRIDE", lookup.fileName().toLocal8Bit());
    }
    // The handler is registered for the whole process while the browser is a member of this
    // object, so the registration is taken back before the object goes.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("http"); }

    void signInStoresTheTokenAndSavesTheAccount()
    {
        CMailSettingsDlg dlg(kProfile);
        dlg.show();
        dlg.Tabs()->setCurrentWidget(dlg.Incoming());
        QCOMPARE(SignIn(dlg, "ann"), QString("Signed in."));
        QCOMPARE(m_browser.opened, 1);
        QVERIFY(m_browser.page.contains("You can close this window."));
        KeepPicture(&dlg, "mail-settings-signed-in");
        if (!qEnvironmentVariableIsEmpty("MB_SCREENSHOT_DIR")) {
            QTextBrowser page;
            page.setHtml(QString::fromUtf8(m_browser.page));
            page.resize(640, 300);
            KeepPicture(&page, "browser-page");
        }

        // Save() was not called on the dialog. Finding the account in a fresh load shows that
        // signing in stored it.
        CMail mail;
        QVERIFY(mail.Load(kProfile.toStdString()));
        QCOMPARE(mail.GetServers().size(), std::size_t(1));
        const CMailServer& account = mail.GetServers().front();
        QCOMPARE(account.GetAuthMethod(), AUTHM_OAUTH2);
        QCOMPARE(account.GetOAuthProvider(), std::string("local"));
        std::string token;
        QVERIFY(account.GetOAuthRefreshToken(kProfile.toStdString(), token));
        QVERIFY(!token.empty());
    }

    void refusedSignInSaysWhyAndStoresNothing()
    {
        // Makes the shared server answer the next authorization with an error. It is set back
        // below, as later tests sign in against the same server.
        QVERIFY(m_auth.Control({{"authorize_error", "access_denied"}}));
        CMailSettingsDlg dlg(kProfile);
        QVERIFY(SignIn(dlg, "bob").contains("refused the sign-in: access_denied (The user said no.)"));
        QVERIFY(m_auth.Control({{"authorize_error", ""}}));
        CMail mail;
        QVERIFY(mail.Load(kProfile.toStdString()));
        std::string token;
        // The last account has to be bob's. Had it not been saved, back() would be ann's, whose
        // token exists, and this check would fail.
        QVERIFY(!mail.GetServers().back().GetOAuthRefreshToken(kProfile.toStdString(), token));
    }

    // Found servers are shown for confirming; the plain-text SMTP server found keeps OK off until
    // the user ticks the box that says so.
    void addAccountShowsFoundServersAndGuardsPlainText()
    {
        CAddAccountDlg dlg(kProfile);
        // Shown because the checks on the warning use isVisible(), which is false for a child of a
        // window that is not on screen.
        dlg.show();
        // ApplyValues() returns the names of fields it did not find, so an empty list means all
        // three were set.
        QCOMPARE(DialogScript::ApplyValues(
                     &dlg, {{"name", "Ann Example"}, {"address", "ann@auto.test"}, {"password", "pw"}}),
                 QStringList{});
        dlg.findChild<QPushButton*>("find")->click();
        auto* status = dlg.findChild<QLabel*>("status");
        // The lookup runs in the background, so the test waits for the status line, which also
        // tells which source gave the servers.
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QString("Found in the domain's settings document."), 20000);
        QCOMPARE(dlg.findChild<QLineEdit*>("pop3Host")->text(), QString("pop.auto.test"));
        QCOMPARE(dlg.findChild<QSpinBox*>("pop3Port")->value(), 995);
        // The document's socket types arrive as security settings: "SSL" becomes SEC_TLS, and
        // "plain" becomes SEC_NONE.
        QCOMPARE(dlg.Incoming().GetSecurity(), SEC_TLS);
        QCOMPARE(dlg.Outgoing().GetSecurity(), SEC_NONE);
        QCOMPARE(dlg.Incoming().GetUserName(), std::string("ann@auto.test"));
        auto* ok = dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QVERIFY(dlg.findChild<QLabel*>("plainWarning")->isVisible());
        KeepPicture(&dlg, "add-account");
        // Checked before the box is ticked and again after, so it is the tick that turns OK on.
        QVERIFY(!ok->isEnabled());
        dlg.findChild<QCheckBox*>("allowPlain")->setChecked(true);
        QVERIFY(ok->isEnabled());
        // Editing the SMTP server to an encrypted one makes the warning go.
        DialogScript::ApplyValues(&dlg, {{"smtpSecurity", SEC_STARTTLS}, {"smtpPort", 587}});
        QVERIFY(!dlg.findChild<QLabel*>("plainWarning")->isVisible());

        // The found server and the password are handed to the settings dialog separately, and
        // Save() writes them. Reading through a new CMail and asking for the password by profile
        // shows that both were stored.
        CMailSettingsDlg settings(kProfile);
        settings.Incoming()->AddFoundAccount(dlg.Incoming(), dlg.Password());
        QVERIFY(settings.Save());
        CMail mail;
        QVERIFY(mail.Load(kProfile.toStdString()));
        // The profile already holds accounts from the sign-in tests, and the new one is added at
        // the end.
        QCOMPARE(mail.GetServers().back().GetIncomingServer(), std::string("pop.auto.test"));
        std::string pw;
        QVERIFY(mail.GetServers().back().GetAccountPassword(kProfile.toStdString(), pw));
        QCOMPARE(pw, std::string("pw"));
    }

    // Test logs in and out on both servers with the typed password and says how each went.
    void addAccountTestLogsInOnBothServers_data()
    {
        // The result column is compared as the start of the shown text. A row can therefore stop
        // at "535" and leave the rest of the server's reply open.
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("result");
        QTest::newRow("right password") << "secret"
                                        << "POP3: ok; SMTP: ok";
        QTest::newRow("wrong password") << "wrong"
                                        << "POP3: [AUTH] Authentication failed.; SMTP: 535";
    }
    void addAccountTestLogsInOnBothServers()
    {
        QFETCH(QString, password);
        QFETCH(QString, result);
        // Every row starts its own pair of servers. Both accept "secret" for the same user, so one
        // typed password decides the outcome on both.
        CDovecot dovecot;
        CSmtpServer smtp;
        QString error;
        QVERIFY2(dovecot.Start(m_certs.selfSignedCert, m_certs.selfSignedKey, &error), qPrintable(error));
        CSmtpServer::TOptions o;
        o.user = dovecot.NewUser();
        o.password = "secret";
        QVERIFY2(smtp.Start(o, &error), qPrintable(error));
        CAddAccountDlg dlg(kProfile);
        // The servers are typed in, so no lookup takes part. The login name is the one made by the
        // mail server, not the address, and has to be set in its own field.
        DialogScript::ApplyValues(&dlg, {{"address", "u@example.org"},
                                         {"password", password},
                                         {"pop3Host", "127.0.0.1"},
                                         {"pop3Port", dovecot.PlainPort()},
                                         {"pop3Security", SEC_NONE},
                                         {"smtpHost", "127.0.0.1"},
                                         {"smtpPort", smtp.Port()},
                                         {"smtpSecurity", SEC_NONE},
                                         {"user", o.user}});
        dlg.findChild<QPushButton*>("test")->click();
        auto* shown = dlg.findChild<QLabel*>("testResult");
        // The login attempts run while the event loop turns. The text changing from "Testing..."
        // marks the end, whether they succeeded or not.
        QTRY_VERIFY_WITH_TIMEOUT(shown->text() != "Testing...", 30000);
        QVERIFY2(shown->text().startsWith(result), qPrintable(shown->text()));
    }

    // A client secret and the tokens go between the program, the keyring and the provider only:
    // never on the command line or in the environment of a process the program starts, never in
    // a file of the profile or the user's folders, never in what the tools print or the dialog says.
    void secretsReachNoCommandLineLogOrFile()
    {
        // A random part makes the text specific to this run, so a match in a file or a listing is
        // neither chance nor a leftover.
        const QByteArray secret =
            "client-secret-" + QByteArray::number(QRandomGenerator::global()->generate());
        QVERIFY(m_auth.Control({{"client_secret", QString::fromLatin1(secret)}}));
        // The server's list of issued tokens keeps growing over the tests. If two were issued
        // before, this test's tokens start at index 2.
        const qsizetype issuedBefore = m_auth.Counters().value("issued").toArray().size();
        CDovecot dovecot;
        QString error;
        // The introspection address lets the mail server ask the authorization server whether an
        // access token is valid.
        QVERIFY2(
            dovecot.Start(m_certs.selfSignedCert, m_certs.selfSignedKey, &error, m_auth.IntrospectionUrl()),
            qPrintable(error));
        const QString user = dovecot.NewUser();
        const QString profile = "secrets";
        QByteArray printed;
        // The secret goes in through standard input, and the argument only says to read it there.
        // The output of both tool runs is collected in printed and searched at the end.
        TRun r = RunMaileng(
            AccountAddArgs(profile, user, dovecot.PlainPort(), "127.0.0.1:1", user + "@example.org",
                           {"--auth", "oauth2", "--provider", "local", "--client-secret-stdin"}),
            secret + "\n");
        QVERIFY2(r.code == 0, r.err.constData());
        printed += r.out + r.err;

        // Sign In through the settings dialog: the tool it starts is looked at while it waits.
        QList<QByteArray> children;
        m_browser.onOpen = [&children](const QUrl&) { children = Descendants(); };
        QString status;
        {
            CMailSettingsDlg dlg(profile);
            dlg.show();
            // The button has to be on the current tab, since the check below asks for isVisible().
            dlg.Tabs()->setCurrentWidget(dlg.Incoming());
            dlg.Incoming()->AccountList()->setCurrentRow(0);
            auto* button = dlg.findChild<QPushButton*>("pop3.signIn");
            auto* shown = dlg.findChild<QLabel*>("pop3.signInStatus");
            QVERIFY(button && shown && button->isVisible());
            button->click();
            QTRY_VERIFY_WITH_TIMEOUT(shown->text() != "Waiting for the browser...", 30000);
            // Copied out because the label is destroyed with the dialog at the end of this block.
            status = shown->text();
        }
        // The callback holds a reference to the local children, while the browser lives on after
        // this function, so it is removed here.
        m_browser.onOpen = nullptr;
        QCOMPARE(status, QString("Signed in."));
        // Shows that the snapshot caught the sign-in tool while it ran. With an empty list the
        // search through the children below would pass without having looked at anything.
        QVERIFY(!children.isEmpty());
        QVERIFY(std::any_of(children.begin(), children.end(),
                            [](const QByteArray& c) { return c.contains("signin"); }));

        // Receiving signs in with the stored refresh token and uses the client secret a second
        // time, which the counter below expects.
        dovecot.Seed(user, {"Subject: with a client secret\r\n\r\nx\r\n"});
        r = RunMaileng({"--profile", profile, "receive"});
        QVERIFY2(r.code == 0, r.out + r.err);
        QVERIFY2(r.out.startsWith("main\t127.0.0.1\t1\t"), r.out.constData());
        printed += r.out + r.err;

        // The secret was there to leak and went where it belongs: the keyring and the token endpoint.
        CMail mail;
        QVERIFY(mail.Load(profile.toStdString()));
        std::string kept;
        QVERIFY(mail.GetServers().front().GetOAuthClientSecret(profile.toStdString(), kept));
        QCOMPARE(QByteArray::fromStdString(kept), secret);
        const QJsonObject counters = m_auth.Counters();
        QCOMPARE(counters.value("with_client_secret").toInt(), 2); // the code exchange and one refresh
        QList<QByteArray> secrets{secret};
        const QJsonArray issued = counters.value("issued").toArray();
        // Gathers just the tokens issued since the count was taken. Together with the client
        // secret they must come to the four checked next, so that none is left out of the search.
        for (qsizetype i = issuedBefore; i < issued.size(); ++i)
            secrets << issued[i].toString().toLatin1();
        QCOMPARE(secrets.size(), 4); // and a refresh token and two access tokens
        // Set back ahead of the loop, because a failed check in there returns from the function at
        // once.
        QVERIFY(m_auth.Control({{"client_secret", ""}}));

        // Looks for each secret in the child processes, the addresses opened in the browser, the
        // tools' output, the dialog's status and the files. The keyring does hold these values, so
        // it must not leave them readable in a file under the searched folders.
        for (const QByteArray& s : secrets) {
            for (const QByteArray& c : children)
                QVERIFY2(!c.contains(s), c.constData());
            for (const QUrl& u : m_browser.addresses)
                QVERIFY(!u.toEncoded().contains(s));
            QVERIFY2(!printed.contains(s), printed.constData());
            QVERIFY(!status.toUtf8().contains(s));
            const QStringList files = FilesHolding(s);
            QVERIFY2(files.isEmpty(), qPrintable(files.join(' ')));
        }
    }

    void addAccountSaysWhenNothingIsFound()
    {
        CAddAccountDlg dlg(kProfile);
        // The lookup file has no line for this domain, and names under .test are reserved for
        // testing, so no public server should answer for it.
        DialogScript::ApplyValues(&dlg, {{"address", "bob@nothing.test"}});
        dlg.FindServers();
        auto* status = dlg.findChild<QLabel*>("status");
        QTRY_VERIFY_WITH_TIMEOUT(status->text().contains("No mail servers were found for nothing.test"),
                                 20000);
        // A failed search must leave the server field empty, not filled with a guess.
        QVERIFY(dlg.findChild<QLineEdit*>("pop3Host")->text().isEmpty());
    }
};

QTEST_MAIN(TestHostAccounts)
#include "tst_host_accounts.moc"
