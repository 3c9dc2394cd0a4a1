// Runs without any session bus: storing a password must fail loudly and leave no copy anywhere.
#include "PrivateWorld.h"
#include "config/CMail.h"
#include "config/CProfile.h"

#include <QTest>

namespace {

// An unusual string, so a hit in the file scan points to a leak from these tests and not to chance
// text.
const QByteArray kPassword = "never-on-disk-7f3a";

// Searching backwards from position 0 can match only at the very start, so this is a prefix test
// that does not scan the rest of the string.
bool StartsWith(const std::string& s, const std::string& prefix)
{
    return s.rfind(prefix, 0) == 0;
}

} // namespace

class TestSecretsNoKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_WORLD();
        // With a bus address set, a keyring might answer and the failures expected below would not
        // happen.
        QVERIFY2(!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "this test needs no session bus");
    }

    void storingFailsWithAReason()
    {
        // The configuration itself works without a keyring.
        CMail mail;
        QVERIFY(mail.Load("anna"));
        CMailServer server;
        server.SetAccountName("anna@pop");
        mail.SetServers({server});
        QVERIFY(mail.Save());

        const std::string prefix = "No keyring is available to store the password: ";
        std::string error;
        QVERIFY(!server.SetAccountPassword("anna", kPassword.toStdString(), &error));
        // The size check asks for a reason after the prefix: a message that stops at the colon
        // fails here.
        QVERIFY2(StartsWith(error, prefix) && error.size() > prefix.size(), error.c_str());
        QVERIFY(error.find(kPassword.toStdString()) == std::string::npos);

        CProfile profile("anna");
        QVERIFY(profile.SetSTR("General", "Theme", "dark")); // the profile file exists...
        // Emptied so that the message from the server call above cannot pass for one from the
        // profile.
        error.clear();
        QVERIFY(!profile.SetSTR(CProfile::kPasswordSection, "anna@pop", kPassword.toStdString(), &error));
        QVERIFY2(StartsWith(error, prefix), error.c_str());
        error.clear();
        QVERIFY(!profile.SetSTR(202, kPassword.toStdString(), true, &error));
        QVERIFY2(StartsWith(error, prefix), error.c_str());
        QVERIFY(!profile.SetSecret("anna@pop", kPassword.toStdString()));

        // ...and neither it nor any other file holds the password.
        QVERIFY(QFileInfo::exists(QString::fromStdString(SuitePaths::ProfileConfigDir("anna")) +
                                  "/profile.conf"));
        const QStringList leaks = FilesContaining(kPassword);
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(", ")));
    }

    void readingFailsWithAReason()
    {
        CMailServer server;
        server.SetAccountName("anna@pop");
        std::string got = "untouched", error;
        // Reading has its own prefix, and the failure must leave the marker in got. Through GetSTR
        // the same failure turns into the caller's default.
        QVERIFY(!server.GetAccountPassword("anna", got, &error));
        QCOMPARE(got, "untouched");
        QVERIFY2(StartsWith(error, "No keyring is available to read the password: "), error.c_str());
        QCOMPARE(CProfile("anna").GetSTR(CProfile::kPasswordSection, "anna@pop", "def"), "def");
    }
};

QTEST_GUILESS_MAIN(TestSecretsNoKeyring)
#include "tst_secrets_nokeyring.moc"
