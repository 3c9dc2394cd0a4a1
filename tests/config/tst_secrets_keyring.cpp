// Runs with a session bus and an unlocked Secret Service (KEYRING in CMakeLists).
#include "PrivateWorld.h"
#include "config/CMail.h"
#include "config/CProfile.h"

#include <QTest>

namespace {

// The incoming server is the same for all accounts built here, so two entries can differ only by
// the account name and by the profile name handed to the password calls.
CMailServer Account(const std::string& name)
{
    CMailServer s;
    s.SetAccountName(name);
    s.SetIncomingServer("pop.example.org");
    return s;
}

} // namespace

// Nothing but the "gone" entry is cleared, so what one test stores is still in the keyring for the
// next. The tests therefore keep to different account names.
class TestSecretsKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { REQUIRE_PRIVATE_WORLD(); }

    void passwordRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::newRow("ascii") << QByteArray("s3cret-Pa55");
        QTest::newRow("utf-8") << QByteArray("p\xC3\xA4ss \xE6\xBC\xA2 \xF0\x9F\x94\x91");
        QTest::newRow("spaces and symbols") << QByteArray(" a=b;c#d\\e ");
    }
    void passwordRoundTrip()
    {
        QFETCH(QByteArray, password);
        const std::string pw = password.toStdString();
        const CMailServer server = Account("anna@pop");
        std::string error;
        QVERIFY2(server.SetAccountPassword("anna", pw, &error), error.c_str());

        std::string got;
        QVERIFY2(server.GetAccountPassword("anna", got, &error), error.c_str());
        QCOMPARE(got, pw);
        // The profile sees the same entry, both ways it offers.
        CProfile profile("anna");
        // Emptied so that a read returning true without writing anything cannot pass on the value
        // fetched above.
        got.clear();
        QVERIFY(profile.GetSecret("anna@pop", got));
        QCOMPARE(got, pw);
        QCOMPARE(profile.GetSTR(CProfile::kPasswordSection, "anna@pop"), pw);

        QVERIFY(FilesContaining(password).isEmpty());
    }

    void entriesAreKeyedByProfileAndAccount()
    {
        QVERIFY(Account("shared").SetAccountPassword("p1", "one"));
        QVERIFY(Account("shared").SetAccountPassword("p2", "two"));
        QVERIFY(Account("other").SetAccountPassword("p1", "three"));
        QVERIFY(Account("shared").SetAccountPassword("p1", "one-changed")); // replaces, no second item

        std::string got;
        QVERIFY(Account("shared").GetAccountPassword("p1", got));
        QCOMPARE(got, "one-changed");
        QVERIFY(Account("shared").GetAccountPassword("p2", got));
        QCOMPARE(got, "two");
        QVERIFY(Account("other").GetAccountPassword("p1", got));
        QCOMPARE(got, "three");

        // Routed through the profile's password section as well.
        CProfile p3("p3");
        // The section takes the account name as its key, so this is stored for the pair p3 and
        // "shared", the one that GetAccountPassword reads next.
        QVERIFY(p3.SetSTR(CProfile::kPasswordSection, "shared", "four"));
        QVERIFY(Account("shared").GetAccountPassword("p3", got));
        QCOMPARE(got, "four");
        QVERIFY(FilesContaining("four").isEmpty());
    }

    void missingAndCleared()
    {
        // The marker text shows that a failed read leaves the output string alone.
        std::string got = "untouched", error;
        QVERIFY(!Account("nobody").GetAccountPassword("anna", got, &error));
        QCOMPARE(got, "untouched");
        QVERIFY2(error.find("No password is stored") != std::string::npos, error.c_str());
        QCOMPARE(CProfile("anna").GetSTR(CProfile::kPasswordSection, "nobody", "def"), "def");

        CProfile p("anna");
        QVERIFY(p.SetSecret("gone", "x"));
        QVERIFY(p.ClearSecret("gone"));
        QVERIFY(!p.GetSecret("gone", got));
        QVERIFY(p.ClearSecret("gone")); // nothing to remove: still fine

        // Cleared because the failed read above left its message here, which would satisfy the
        // non-empty check below on its own.
        error.clear();
        QVERIFY(!Account("").SetAccountPassword("anna", "x", &error));
        QVERIFY(!error.empty());
    }

    void encodedProfileString()
    {
        CProfile p("anna");
        QVERIFY(p.SetSTR(202, "plain-first")); // an old clear copy...
        std::string error;
        // The third argument sends the value to the keyring instead of the file, and doing so must
        // also drop the clear copy stored under the same key 202.
        QVERIFY2(p.SetSTR(202, "own-service-pw", true, &error), error.c_str());
        QCOMPARE(p.GetSTR(202, "def", true), "own-service-pw");
        QCOMPARE(p.GetSTR(202, "def"), "def"); // ...is gone from the file
        QVERIFY(FilesContaining("plain-first").isEmpty());
        QVERIFY(FilesContaining("own-service-pw").isEmpty());
        // Its own namespace: an account that happens to be called "202" does not see it.
        std::string got;
        QVERIFY(!p.GetSecret("202", got));
    }
};

QTEST_GUILESS_MAIN(TestSecretsKeyring)
#include "tst_secrets_keyring.moc"
