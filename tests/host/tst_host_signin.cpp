// Mail Settings' Sign In for an OAuth2 account, against the test authorization server: the
// browser is the desktop URL handler (QDesktopServices), here a stand-in that fetches the address
// and follows the redirect to the engine tool's loopback listener, as a browser would.

#include "CHostShell.h"
#include "CIncomingSettingsPage.h"
#include "CMailSettingsDlg.h"
#include "CServerEditor.h"
#include "CommFixtures.h"
#include "DialogValues.h"
#include "suite/CMail.h"
#include "suite/SuitePaths.h"

#include <QDesktopServices>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QtTest>

namespace {
// Both tests sign in under this one profile, so the account the first one saves is still there
// when the second loads the settings.
const QString kProfile = QStringLiteral("signin");

// The user's browser: loads the address, follows redirects, keeps the last page it showed.
class CStandInBrowser : public QObject
{
    Q_OBJECT
public:
    QByteArray page;
    // Counts addresses handed to the browser, not requests: redirects are followed inside one
    // reply and do not raise it.
    int opened = 0;

public slots:
    void open(const QUrl& url)
    {
        ++opened;
        QNetworkRequest request(url);
        // Redirects are followed without help as long as they do not lead from https down to http,
        // which lets the plain http hop to the loopback listener through.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply = m_net.get(request);
        // The reply finishes once, after the last redirect, so the page kept is the final one.
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            page = reply->readAll();
            // The reply is still emitting its signal here, so it is deleted later from the event
            // loop, not at once.
            reply->deleteLater();
        });
    }

private:
    QNetworkAccessManager m_net;
};

// Does nothing unless MB_SCREENSHOT_DIR is set. Grabbing renders the widget itself, so it need not
// be on screen.
void KeepPicture(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("MB_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + "/" + name + ".png");
}
}  // namespace

// Qt Test runs the private slots in the order declared, and the tests rely on it: they share the
// server, the browser with its count, and the saved profile.
class TestHostSignIn : public QObject
{
    Q_OBJECT

    COAuthServer m_auth;
    CStandInBrowser m_browser;

    // A new OAuth2 account in the dialog, then Sign In; the status line once it is over.
    QString SignIn(CMailSettingsDlg& dlg, const QString& user)
    {
        dlg.Incoming()->AddAccount();
        const QStringList unknown = ApplyDialogValues(
            &dlg, {{"pop3.host", "127.0.0.1"}, {"pop3.user", user}, {"pop3.signInWith", "local"}});
        if (!unknown.isEmpty())
            return "unknown fields " + unknown.join(' ');
        auto* button = dlg.findChild<QPushButton*>("pop3.signIn");
        auto* status = dlg.findChild<QLabel*>("pop3.signInStatus");
        // isHidden() is asked instead of isVisible() because the refusal test never shows its
        // dialog; a child of an unshown dialog is not visible, yet not hidden either.
        if (!button || !status || button->isHidden())
            return "no visible Sign In";
        button->click();
        // Read before the event loop runs again, so a sign-in that failed at once is told apart
        // from one under way.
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
        // Qt calls the slot by its name, so "open" must match the slot in CStandInBrowser. Only
        // http addresses are diverted.
        QDesktopServices::setUrlHandler("http", &m_browser, "open");
    }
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

        CMail mail;
        QVERIFY(mail.Load(kProfile.toStdString()));
        // The dialog is never accepted, so the account found here was saved by the sign-in itself.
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
        QVERIFY(m_auth.Control({{"authorize_error", "access_denied"}}));
        CMailSettingsDlg dlg(kProfile);
        QVERIFY(SignIn(dlg, "bob").contains("refused the sign-in: access_denied (The user said no.)"));
        QVERIFY(m_auth.Control({{"authorize_error", ""}}));
        CMail mail;
        QVERIFY(mail.Load(kProfile.toStdString()));
        std::string token;
        // The last account has to be bob's: ann's, left by the test before, has a token and would
        // fail this check.
        QVERIFY(!mail.GetServers().back().GetOAuthRefreshToken(kProfile.toStdString(), token));
    }
};

QTEST_MAIN(TestHostSignIn)
#include "tst_host_signin.moc"
