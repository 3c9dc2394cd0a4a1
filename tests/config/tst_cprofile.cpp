/*
 * Checks that CProfile keeps values by profile, section and key in a file, and that it reports
 * what it cannot store. Values are mostly written and read back through the class; a few checks
 * look at profile.conf or its folder directly. Each test starts from wiped configuration folders,
 * so none depends on another.
 */
#include "PrivateWorld.h"
#include "config/CProfile.h"

#include <QTest>

namespace {

QString ProfileFile(const std::string& profile)
{
    return QString::fromStdString(SuitePaths::ProfileConfigDir(profile)) + "/profile.conf";
}

} // namespace

class TestCProfile : public QObject
{
    Q_OBJECT

private slots:
    // When initTestCase fails, Qt Test runs none of the tests, so the wipe in init() never touches
    // folders outside the private world.
    void initTestCase() { REQUIRE_PRIVATE_WORLD(); }
    void init() { WipeSuiteFolders(); }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("plain") << QByteArray("General") << QByteArray("Theme") << QByteArray("dark");
        // Differs from a missing key: reading it must give the empty value, not the "unset"
        // default.
        QTest::newRow("empty value") << QByteArray("General") << QByteArray("Empty") << QByteArray("");
        // The section literal is split because a hex escape takes every hex digit that follows,
        // and the "c" of "ction" is one.
        QTest::newRow("utf-8 and newlines")
            << QByteArray("S\xC3\xA9"
                          "ction")
            << QByteArray("cl\xC3\xA9") << QByteArray("l1\nl2\r\n\xF0\x9F\x99\x82");
        QTest::newRow("format characters in names")
            << QByteArray("[a]=b") << QByteArray("#k=[v];") << QByteArray("=[x]#;\\");
        QTest::newRow("top-level section") << QByteArray("") << QByteArray("k") << QByteArray("v");
    }
    void roundTrip()
    {
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        CProfile writer("anna");
        std::string error;
        QVERIFY2(writer.SetSTR(section.toStdString(), key.toStdString(), value.toStdString(), &error),
                 error.c_str());
        // A second object, as another part of the program would hold, sees the value at once.
        const CProfile reader("anna");
        QCOMPARE(QByteArray::fromStdString(reader.GetSTR(section.toStdString(), key.toStdString(), "unset")),
                 value);
        // A near miss, the same key with an "x" added, must fall back to the default.
        QCOMPARE(reader.GetSTR(section.toStdString(), key.toStdString() + "x", "unset"), "unset");
    }

    void keysAreIndependent()
    {
        CProfile p("anna");
        QVERIFY(p.SetSTR("A", "k", "1"));
        QVERIFY(p.SetSTR("B", "k", "2"));
        QVERIFY(p.SetSTR("A", "j", "3"));
        QVERIFY(p.SetSTR("A", "k", "4")); // overwrite keeps one entry
        QVERIFY(p.SetSTR(301, "own-account"));
        QCOMPARE(p.GetSTR("A", "k"), "4");
        QCOMPARE(p.GetSTR("B", "k"), "2");
        QCOMPARE(p.GetSTR("A", "j"), "3");
        QCOMPARE(p.GetSTR(301), "own-account");
        QCOMPARE(p.GetSTR(324, "none"), "none");
        QCOMPARE(CProfile("bert").GetSTR("A", "k", "other profile"), "other profile");
        // Counted in the file itself, since GetSTR would not reveal a duplicate entry; section B's
        // k=2 does not match.
        QCOMPARE(ReadWhole(ProfileFile("anna")).count("\nk=4\n"), 1);
    }

    void missingOrBadStorage()
    {
        CProfile p("anna");
        QCOMPARE(p.GetSTR("A", "k", "def"), "def"); // no file yet

        std::string error;
        QVERIFY(!p.SetSTR("A", "", "v", &error));
        QVERIFY(!error.empty());

        // Used as a folder name, this would climb out of the parent folder.
        CProfile bad("../out");
        QVERIFY(!bad.IsValid());
        QVERIFY(!bad.SetSTR("A", "k", "v"));
        QCOMPARE(bad.GetSTR("A", "k", "def"), "def");

        // The file's place taken by a folder: reported, and the folder left alone.
        QVERIFY(QDir().mkpath(ProfileFile("anna") + "/x"));
        // Still holds the text from the empty-key failure, which would satisfy the check below
        // without a new report.
        error.clear();
        QVERIFY(!p.SetSTR("A", "k", "v", &error));
        QVERIFY(!error.empty());
        QCOMPARE(p.GetSTR("A", "k", "def"), "def");
        // The inner folder x shows that profile.conf was neither replaced nor emptied.
        QVERIFY(QFileInfo(ProfileFile("anna") + "/x").isDir());
    }
};

QTEST_GUILESS_MAIN(TestCProfile)
#include "tst_cprofile.moc"
