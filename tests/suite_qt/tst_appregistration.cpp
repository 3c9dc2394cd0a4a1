/*
 * Checks how the suite becomes the desktop's handler for mailto links, from turning a
 * Windows-style open command into an Exec line to the handler in force afterwards. Apart from the
 * pure text conversion, the tests work on real files: a desktop entry under XDG_DATA_HOME,
 * mimeapps.list under XDG_CONFIG_HOME and the registry storage, which outlive a single test and
 * are therefore cleared by the tests that need a fresh start. SetXdgMimeProgram decides whether
 * xdg-mime or the suite keeps the default handler, so the tests that depend on it call it before
 * registering, and cleanup resets it.
 */
#include "SuiteTestWorld.h"
#include "suite/CApplicationRegistration.h"
#include "suite/CRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {
// The user's own desktop entries live here; by the XDG rules they come before entries of the same
// name found through XDG_DATA_DIRS.
QString applicationsDir()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
}

// Makes another mail program the desktop's handler the way the desktop would.
void makeOtherHandler(const QString& xdg)
{
    // The entry has to exist before it is named as the default, and its MimeType line is what
    // declares it able to open mailto links.
    WriteWhole(applicationsDir() + "/othermail.desktop",
               "[Desktop Entry]\nType=Application\nName=Other\nExec=othermail --compose %u\n"
               "MimeType=x-scheme-handler/mailto;\n");
    if (!xdg.isEmpty()) {
        QCOMPARE(QProcess::execute(xdg, {"default", "othermail.desktop", "x-scheme-handler/mailto"}), 0);
    } else {
        WriteWhole(qEnvironmentVariable("XDG_CONFIG_HOME") + "/mimeapps.list",
                   "[Default Applications]\nx-scheme-handler/mailto=othermail.desktop;\n");
    }
}
} // namespace

class TstAppRegistration : public QObject
{
    Q_OBJECT
private slots:
    // The machine's own programs (in /usr/share/applications) must not answer for the test's desktop.
    void initTestCase()
    {
        REQUIRE_PRIVATE_WORLD();
        // Entries for the whole machine are looked up here from now on;
        // installedEntryIsUsedOnlyForThisProgram places its entry in this folder.
        qputenv("XDG_DATA_DIRS", (TestWorld() + "/system-data").toUtf8());
        qputenv("XDG_CONFIG_DIRS", (TestWorld() + "/system-config").toUtf8());
    }

    // Runs after each test and each data row, since the chosen program is static and would
    // otherwise carry over into the next one.
    void cleanup() { CApplicationRegistration::SetXdgMimeProgram(QString()); }

    void execFromOpenCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("plain path") << "/usr/bin/vantoric \"%1\""
                                    << "/usr/bin/vantoric %u" << QStringList{"/usr/bin/vantoric", "%u"};
        QTest::newRow("quoted path with blank")
            << "\"/opt/my apps/vantoric\" \"%1\""
            << "\"/opt/my apps/vantoric\" %u" << QStringList{"/opt/my apps/vantoric", "%u"};
        // Without quotes, everything before the "%1" argument counts as one program path, so the
        // blank in it does not split it. The Exec line then needs quotes that the input did not
        // have.
        QTest::newRow("unquoted path with blank")
            << "/opt/my apps/vantoric \"%1\""
            << "\"/opt/my apps/vantoric\" %u" << QStringList{"/opt/my apps/vantoric", "%u"};
        // Inside quotes an Exec line must escape the double quote, the dollar sign and the
        // backtick. SplitExec takes the backslashes off again, so the argument is the real path.
        QTest::newRow("shell characters")
            << "\"/opt/a\\\"b$c`d/vantoric\" \"%1\""
            << "\"/opt/a\\\"b\\$c\\`d/vantoric\" %u" << QStringList{"/opt/a\"b$c`d/vantoric", "%u"};
        // Here the blank does separate program and option, and %1 is replaced by %u within the
        // argument instead of standing alone.
        QTest::newRow("option with the URL")
            << "/usr/bin/prog --mail=%1"
            << "/usr/bin/prog --mail=%u" << QStringList{"/usr/bin/prog", "--mail=%u"};
        // A percent sign starts a field code in an Exec line, so a literal one is doubled.
        // SplitExec only splits and unquotes: the argument still holds both signs.
        QTest::newRow("percent in the path")
            << "/opt/100%/vantoric \"%1\""
            << "/opt/100%%/vantoric %u" << QStringList{"/opt/100%%/vantoric", "%u"};
        QTest::newRow("empty") << ""
                               << "" << QStringList{};
    }
    // The expected Exec text serves twice, as the result of the conversion and as the input for
    // SplitExec, so the two must agree about quoting.
    void execFromOpenCommand()
    {
        QFETCH(QString, command);
        QFETCH(QString, exec);
        QFETCH(QStringList, args);
        QCOMPARE(CApplicationRegistration::ExecFromOpenCommand(command), exec);
        QCOMPARE(CApplicationRegistration::SplitExec(exec), args);
    }

    // With the desktop's xdg-mime, and without it (the suite then keeps mimeapps.list itself).
    void roundTrip_data()
    {
        QTest::addColumn<QString>("xdgMime");
        // findExecutable returns an empty string when the tool is not installed, which makes
        // roundTrip skip this row. The other row's "-" is not empty and so is never skipped.
        QTest::newRow("xdg-mime") << QStandardPaths::findExecutable("xdg-mime");
        QTest::newRow("without xdg-mime") << QString("-");
    }
    void roundTrip()
    {
        REQUIRE_PRIVATE_WORLD();
        QFETCH(QString, xdgMime);
        if (xdgMime.isEmpty())
            QSKIP("xdg-mime is not installed");
        // Both rows register the same protocol, so entries, default handler and registry record of
        // the row before must go, or the checks for an unregistered start would fail.
        QDir(applicationsDir()).removeRecursively();
        QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + "/mimeapps.list");
        QFile::remove(CRegistry::StoragePath());
        CApplicationRegistration::SetXdgMimeProgram(xdgMime);

        CApplicationRegistration reg("mailto");
        QCOMPARE(reg.GetOpenCommand(), QString());
        QVERIFY(!reg.IsApplicationRegistered("Browser"));

        // A program path with a blank in it, as an installation folder may have.
        const QString program = TestWorld() + "/my apps/vantoric";
        QVERIFY(WriteWhole(program, "#!/bin/sh\n"));
        // The file is created without regard to its mode, so the owner's execute bit is added to
        // make it a program that can be started.
        QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
        QVERIFY(reg.RegisterApplication(program + " \"%1\"", "[open(\"%1\")]", "Browser", "system"));
        QVERIFY(reg.SetDefaultIcon("/opt/vantoric/lib/libMailDoc.so,0"));

        const QByteArray desktop = ReadWhole(applicationsDir() + "/vantoric-mail.desktop");
        QVERIFY(desktop.contains("\nMimeType=x-scheme-handler/mailto;\n"));
        QVERIFY(desktop.contains("\nIcon=internet-mail\n")); // a library is no image
        QCOMPARE(reg.CurrentHandler(), QString("vantoric-mail.desktop"));
        // The arguments are compared, not the raw line, because the blank in the path forces
        // quotes into the Exec text.
        QCOMPARE(CApplicationRegistration::SplitExec(reg.GetOpenCommand()), (QStringList{program, "%u"}));
        QVERIFY(reg.GetOpenCommand().contains("vantoric"));
        QVERIFY(reg.IsApplicationRegistered("Browser"));
        // The application name is matched without regard to letter case.
        QVERIFY(reg.IsApplicationRegistered("browser"));
        QVERIFY(!reg.IsApplicationRegistered("Other"));

        const QString icon = TestWorld() + "/mail.png";
        // The ",0" is an icon index in the Windows manner; it is cut off before the path goes into
        // the entry.
        QVERIFY(reg.SetDefaultIcon(icon + ",0"));
        QVERIFY(ReadWhole(applicationsDir() + "/vantoric-mail.desktop")
                    .contains(("\nIcon=" + icon + "\n").toUtf8()));

        // Another program takes mailto over: its command is the open command, and our record alone
        // no longer makes us the handler.
        makeOtherHandler(xdgMime == "-" ? QString() : xdgMime);
        QCOMPARE(reg.CurrentHandler(), QString("othermail.desktop"));
        // The open command comes from the entry of the current handler, so the other program's
        // Exec line is returned as it stands, with its %u.
        QCOMPARE(reg.GetOpenCommand(), QString("othermail --compose %u"));
        QVERIFY(!reg.IsApplicationRegistered("Browser"));

        // Registering again takes it back.
        QVERIFY(reg.RegisterApplication(program + " \"%1\"", "[open(\"%1\")]", "Browser", "system"));
        // This needs both the stored record and the default handler to be ours; the record was
        // still there a moment ago, but the handler was not.
        QVERIFY(reg.IsApplicationRegistered("Browser"));
    }

    // An installed suite carries its own entry; running from that installation, registering makes
    // that entry the default and writes no second one. An entry that starts another copy of the
    // program (another installation) is left alone and the generated one is used instead.
    void installedEntryIsUsedOnlyForThisProgram_data()
    {
        QTest::addColumn<bool>("startsThisProgram");
        QTest::newRow("entry starts this program") << true;
        QTest::newRow("entry starts another copy") << false;
    }
    void installedEntryIsUsedOnlyForThisProgram()
    {
        REQUIRE_PRIVATE_WORLD();
        QFETCH(bool, startsThisProgram);
        const QString xdg = QStandardPaths::findExecutable("xdg-mime");
        if (xdg.isEmpty())
            QSKIP("xdg-mime is not installed");
        QDir(applicationsDir()).removeRecursively();
        QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + "/mimeapps.list");
        QFile::remove(CRegistry::StoragePath());
        CApplicationRegistration::SetXdgMimeProgram(xdg);

        const QString system = TestWorld() + "/system-data/applications";
        QVERIFY(QDir().mkpath(system));
        const QString installed = system + "/org.vantoric.Vantoric.desktop";
        // The running test binary plays the part of the suite, so an entry with its path counts as
        // starting this program, while /usr/bin/true stands for another copy.
        const QString exec =
            startsThisProgram ? QCoreApplication::applicationFilePath() : QString("/usr/bin/true");
        QVERIFY(WriteWhole(installed, ("[Desktop Entry]\nType=Application\nName=Vantoric\nExec=" + exec +
                                       " %u\nMimeType=x-scheme-handler/mailto;\n")
                                          .toUtf8()));

        CApplicationRegistration reg("mailto");
        QCOMPARE(reg.UsesInstalledDesktopFile(), startsThisProgram);
        QVERIFY(reg.RegisterApplication(QCoreApplication::applicationFilePath() + " \"%1\"", "[open(\"%1\")]",
                                        "Browser", "system"));
        // Setting the icon succeeds in both rows, yet with the installed entry in use it must not
        // create a generated file either, as the check for vantoric-mail.desktop below shows.
        QVERIFY(reg.SetDefaultIcon("/opt/vantoric/share/icon.png,0"));
        const QString expected =
            startsThisProgram ? "org.vantoric.Vantoric.desktop" : "vantoric-mail.desktop";
        QCOMPARE(reg.CurrentHandler(), expected);
        QVERIFY(reg.IsApplicationRegistered("Browser"));
        QCOMPARE(QFileInfo::exists(applicationsDir() + "/vantoric-mail.desktop"), !startsThisProgram);
        // The path tells which entry is in use: the one in the system folder, or the generated one
        // in the user's folder.
        QCOMPARE(reg.DesktopFilePath(),
                 startsThisProgram ? installed : applicationsDir() + "/vantoric-mail.desktop");
        // The other tests clear only the user's applications folder, so this entry would stay
        // visible to them through XDG_DATA_DIRS.
        QFile::remove(installed);
    }

    // Without xdg-mime the suite writes mimeapps.list itself: a file it cannot parse is the user's,
    // left as it is, and the registration says it failed.
    void damagedMimeappsListIsNotOverwritten()
    {
        REQUIRE_PRIVATE_WORLD();
        QDir(applicationsDir()).removeRecursively();
        QFile::remove(CRegistry::StoragePath());
        CApplicationRegistration::SetXdgMimeProgram("-");
        const QString list = qEnvironmentVariable("XDG_CONFIG_HOME") + "/mimeapps.list";
        // The first two lines are valid and only the last one is not. One bad line is enough to
        // refuse the whole file, so that the user's text/html choice is not lost in a rewrite.
        const QByteArray damaged =
            "[Default Applications]\ntext/html=browser.desktop;\nthis line has no equals sign\n";
        QVERIFY(WriteWhole(list, damaged));
        CApplicationRegistration reg("mailto");
        QVERIFY(!reg.RegisterApplication("/bin/true \"%1\"", "[open(\"%1\")]", "Browser", "system"));
        // Compared byte by byte: even a harmless reformatting would count as a change.
        QCOMPARE(ReadWhole(list), damaged);
        QFile::remove(list);
    }

    void protocolThatIsNoSchemeWritesNothing()
    {
        REQUIRE_PRIVATE_WORLD();
        // A URL scheme begins with a letter and holds no slash. The protocol name goes towards a
        // file name, so this one could otherwise lead out of the applications folder.
        CApplicationRegistration bad("../../evil");
        QVERIFY(bad.DesktopFilePath().isEmpty());
        QVERIFY(!bad.RegisterApplication("/bin/true \"%1\"", "", "Browser", "system"));
        QVERIFY(!bad.IsApplicationRegistered("Browser"));
        QVERIFY(!QFileInfo::exists(qEnvironmentVariable("XDG_DATA_HOME") + "/evil.desktop"));
    }
};

QTEST_MAIN(TstAppRegistration)
#include "tst_appregistration.moc"
