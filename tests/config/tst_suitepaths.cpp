/*
 * Checks how environment variables and a profile name become folders, which profile names are
 * accepted, and how directories are created. The base folder rows each change one XDG variable
 * through CEnvGuard, which restores the old value when the row ends, so no row affects a later one
 * or moves the test's private folders. The profile folder test builds its expected paths from
 * ConfigHome and DataHome, so it relies on the base folder rows to show that those two are right.
 */
#include "PrivateWorld.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

// Sets (or, for a null value, unsets) an environment variable for one scope.
class CEnvGuard
{
public:
    // The flag is needed beside the old value because qgetenv returns an empty array both for an
    // unset and for an empty variable. The name is kept as a bare pointer, so its text must
    // outlive the guard.
    CEnvGuard(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~CEnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

class TestSuitePaths : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { REQUIRE_PRIVATE_WORLD(); }

    void baseFolders_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value"); // null = unset
        QTest::addColumn<QString>("expected"); // "~" = $HOME
        // A default-constructed array is null, which CEnvGuard takes as unset, while
        // QByteArray("") is empty but not null and sets the variable to an empty string. Both must
        // lead to the fallback.
        const QByteArray unset;
        for (const auto& [var, fallback] :
             {std::pair{"XDG_CONFIG_HOME", "~/.config"}, std::pair{"XDG_DATA_HOME", "~/.local/share"},
              std::pair{"XDG_CACHE_HOME", "~/.cache"}}) {
            const QByteArray v(var);
            QTest::addRow("%s absolute", var) << v << QByteArray("/srv/x") << "/srv/x/vantoric";
            QTest::addRow("%s trailing slash", var) << v << QByteArray("/srv/x//") << "/srv/x/vantoric";
            QTest::addRow("%s unset", var) << v << unset << QString(fallback) + "/vantoric";
            QTest::addRow("%s empty", var) << v << QByteArray("") << QString(fallback) + "/vantoric";
            // A relative value is invalid by the XDG rules and must not make paths relative to the cwd.
            QTest::addRow("%s relative", var)
                << v << QByteArray("rel/dir") << QString(fallback) + "/vantoric";
        }
    }
    void baseFolders()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        // Resolved when the row runs. The rows with an absolute value hold no "~" and pass through
        // unchanged.
        expected.replace('~', qEnvironmentVariable("HOME"));
        CEnvGuard guard(variable.constData(), value);
        std::string got;
        if (variable == "XDG_CONFIG_HOME")
            got = SuitePaths::ConfigHome();
        else if (variable == "XDG_DATA_HOME")
            got = SuitePaths::DataHome();
        else
            got = SuitePaths::CacheHome();
        QCOMPARE(QString::fromStdString(got), expected);
    }

    void profileFolders()
    {
        const std::string cfg = SuitePaths::ConfigHome();
        QCOMPARE(SuitePaths::ProfileConfigDir("anna"), cfg + "/profiles/anna");
        QCOMPARE(SuitePaths::ProfileDataDir("anna"), SuitePaths::DataHome() + "/profiles/anna");
        // A rejected name gives no folder at all, never a path outside the profiles.
        QCOMPARE(SuitePaths::ProfileConfigDir("../evil"), std::string());
        // A single ".." would name the parent of the profiles folder, so it is refused like a
        // longer path.
        QCOMPARE(SuitePaths::ProfileDataDir(".."), std::string());
    }

    void profileNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << QByteArray("anna") << true;
        QTest::newRow("spaces and dots") << QByteArray("Anna B. Smith") << true;
        QTest::newRow("hidden-looking") << QByteArray(".anna") << true;
        QTest::newRow("utf-8") << QByteArray("J\xC3\xB6rg") << true;
        // The limit counts bytes, not characters: 255 is the longest accepted name and 256 the
        // first one refused.
        QTest::newRow("255 bytes") << QByteArray(255, 'a') << true;
        QTest::newRow("256 bytes") << QByteArray(256, 'a') << false;
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("dot") << QByteArray(".") << false;
        QTest::newRow("dotdot") << QByteArray("..") << false;
        QTest::newRow("slash") << QByteArray("a/b") << false;
        QTest::newRow("traversal") << QByteArray("../../etc") << false;
        QTest::newRow("newline") << QByteArray("a\nb") << false;
        // The length is given because the constructor would otherwise stop at the zero byte and
        // test the valid name "a".
        QTest::newRow("nul") << QByteArray("a\0b", 3) << false;
        QTest::newRow("del") << QByteArray("a\x7f") << false;
    }
    void profileNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, valid);
        QCOMPARE(SuitePaths::IsValidProfileName(name.toStdString()), valid);
    }

    void makeDirs()
    {
        const QString base = TestWorld() + "/mk";
        const std::string leaf = (base + "/a//b/c").toStdString();
        QVERIFY(SuitePaths::MakeDirs(leaf));
        QVERIFY(SuitePaths::MakeDirs(leaf)); // existing: still fine
        // The folders made on the way must be as private as the last one, and the doubled slash in
        // "a//b" must not add a level.
        for (const QString& dir : {base, base + "/a", base + "/a/b", base + "/a/b/c"}) {
            const QFileInfo fi(dir);
            QVERIFY2(fi.isDir(), qPrintable(dir));
            QCOMPARE(fi.permissions() & QFileDevice::ReadOther, QFileDevice::Permissions());
            QCOMPARE(fi.permissions() & QFileDevice::ReadGroup, QFileDevice::Permissions());
        }

        // A plain file in the way makes the call fail both as the folder itself and as a parent of
        // it.
        WriteWhole(base + "/file", "x");
        QVERIFY(!SuitePaths::MakeDirs((base + "/file").toStdString()));
        QVERIFY(!SuitePaths::MakeDirs((base + "/file/sub").toStdString()));
        QVERIFY(!SuitePaths::MakeDirs(""));
    }

    void userNameIsAUsableProfileName() { QVERIFY(SuitePaths::IsValidProfileName(SuitePaths::UserName())); }
};

QTEST_GUILESS_MAIN(TestSuitePaths)
#include "tst_suitepaths.moc"
