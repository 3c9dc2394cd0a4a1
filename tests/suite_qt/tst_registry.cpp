/*
 * Checks a registry in the Windows manner that is kept in a text file: keys below a root, values
 * that are text or 32-bit numbers, and handles with access rights. A CRegistry object is used in a
 * fixed order: Connect picks the root, OpenKey or CreateKey makes a key current, and then values
 * are read or written. Objects share the one storage file, so several tests write through one
 * object and look through another. Before each test that file is removed, and some tests put their
 * own text in its place.
 */
#include "SuiteTestWorld.h"
#include "suite/CRegistry.h"

#include <QTest>

namespace {
// This is kParent, a backslash and kGuid written out; deleteTwice opens the parent and deletes by
// the last part, so the three must stay in step.
const QString kKey =
    "SOFTWARE\\Vantoric Network\\5.0\\Browser\\Component\\{F1678322-E792-11D2-8596-0050041B9D8E}";
const QString kParent = "SOFTWARE\\Vantoric Network\\5.0\\Browser\\Component";
const QString kGuid = "{F1678322-E792-11D2-8596-0050041B9D8E}";
} // namespace

class TstRegistry : public QObject
{
    Q_OBJECT
private slots:
    // Starts each test with no storage file at all; connecting still works then and gives an empty
    // registry.
    void init()
    {
        REQUIRE_PRIVATE_WORLD();
        QFile::remove(CRegistry::StoragePath());
    }

    void valuesSurviveAnotherConnection()
    {
        {
            CRegistry reg;
            QVERIFY(reg.Connect(CRegistry::keyLocalMachine));
            QVERIFY(reg.CreateKey(kKey, CRegistry::kAllAccess));
            QVERIFY(reg.SetValue("Component", QString("/opt/vantoric/lib/libMailDoc.so")));
            QVERIFY(reg.SetValue("Internal Name", QString("MailDoc")));
            // The explicit type selects the number overload; the type is stored with the value and
            // matters when it is read.
            QVERIFY(reg.SetValue("Priority", std::uint32_t(10)));
            QVERIFY(reg.SetValue("Odd", QString("quote \" back \\ line\nnext ; [x] = üñ")));
            // An empty name stands for the key's default value, which the file writes as "@".
            QVERIFY(reg.SetValue(QString(), QString("default value")));
        }
        // The first object is gone with its block, so what is read from here on has to come from
        // the storage.
        CRegistry reg;
        QVERIFY(reg.Connect(CRegistry::keyLocalMachine));
        // Key and value names ignore letter case, as the registry's do.
        QVERIFY(reg.OpenKey(kKey.toLower(), CRegistry::kRead));
        QString text;
        std::uint32_t number = 0;
        QVERIFY(reg.QueryValue("COMPONENT", text));
        QCOMPARE(text, QString("/opt/vantoric/lib/libMailDoc.so"));
        QVERIFY(reg.QueryValue("Priority", number));
        QCOMPARE(number, 10u);
        QVERIFY(reg.QueryValue("Odd", text));
        QCOMPARE(text, QString("quote \" back \\ line\nnext ; [x] = üñ"));
        QVERIFY(reg.QueryValue(QString(), text));
        QCOMPARE(text, QString("default value"));
        // A value of the other type, or a missing one, is not there.
        QVERIFY(!reg.QueryValue("Priority", text));
        QVERIFY(!reg.QueryValue("Internal Name", number));
        QVERIFY(!reg.QueryValue("Missing", text));
        // The same key under another root is another key.
        QVERIFY(reg.Connect(CRegistry::keyCurrentUser));
        QVERIFY(!reg.OpenKey(kKey));
        QVERIFY(QFileInfo(CRegistry::StoragePath())
                    .absolutePath()
                    .startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    }

    // Unregistering twice: the second delete finds no key.
    void deleteTwice()
    {
        CRegistry reg;
        QVERIFY(reg.Connect(CRegistry::keyLocalMachine));
        // Creates the keys above it as well, so kKey exists from here on without having been named
        // itself.
        QVERIFY(reg.CreateKey(kKey + "\\Below"));
        QVERIFY(reg.SetValue("x", std::uint32_t(1)));
        QVERIFY(reg.CreateKey(kParent + "\\Sibling"));

        CRegistry del;
        QVERIFY(del.Connect(CRegistry::keyLocalMachine));
        QVERIFY(del.OpenKey(kParent, CRegistry::kAllAccess));
        // The name is relative to the key that del has open, which is the parent.
        QVERIFY(del.DeleteKey(kGuid));
        QVERIFY(!del.DeleteKey(kGuid));

        CRegistry check;
        QVERIFY(check.Connect(CRegistry::keyLocalMachine));
        QVERIFY(!check.OpenKey(kKey));
        QVERIFY(!check.OpenKey(kKey + "\\Below")); // went with its parent
        // Only the named key and what lies below it go; its neighbour under the same parent stays.
        QVERIFY(check.OpenKey(kParent + "\\Sibling"));
        // A handle on the deleted key cannot write into it any more.
        QVERIFY(!reg.OpenKey(kKey));
        // The key is made anew through reg and becomes its current key, and then del removes it
        // behind reg's back. The write must fail, or it would bring the deleted key to life again.
        QVERIFY(reg.CreateKey(kKey));
        QVERIFY(del.DeleteKey(kGuid));
        QVERIFY(!reg.SetValue("late", QString("x")));
    }

    void refusals()
    {
        CRegistry reg;
        QVERIFY(!reg.CreateKey(kKey)); // not connected
        QVERIFY(reg.Connect(CRegistry::keyLocalMachine));
        QVERIFY(!reg.SetValue("x", QString("no key open")));
        // Opening never creates: a key that does not exist is refused.
        QVERIFY(!reg.OpenKey("SOFTWARE\\Nobody"));
        QVERIFY(reg.CreateKey(kKey));
        // Opening the same key again replaces the handle's rights, so the object that could write
        // a moment ago now can only read.
        QVERIFY(reg.OpenKey(kKey, CRegistry::kRead));
        QVERIFY(!reg.SetValue("x", QString("read-only handle")));
        QVERIFY(!reg.DeleteKey("anything"));
        QVERIFY(reg.OpenKey(kKey, CRegistry::kAllAccess));
        QVERIFY(!reg.DeleteKey("Missing"));
        // The storage is read line by line, so a line break in a key name would tear its heading
        // apart.
        QVERIFY(!reg.CreateKey("SOFTWARE\\bad\nname"));

        // Storage that exists but cannot be read is not connected to, and not overwritten.
        QFile::remove(CRegistry::StoragePath());
        // A folder in the file's place gives a path that exists but cannot be read as a file.
        QVERIFY(QDir().mkpath(CRegistry::StoragePath()));
        CRegistry blocked;
        QVERIFY(!blocked.Connect(CRegistry::keyLocalMachine));
        // Removing a folder this way works only while it is there and empty, so this also shows
        // that nothing replaced it. The next init could not clear it, since QFile::remove does not
        // delete folders.
        QVERIFY(QDir().rmdir(CRegistry::StoragePath()));
    }

    void damagedLinesCostOnlyThemselves()
    {
        // Three lines are bad in different ways: one has no form at all, one has letters that are
        // no hexadecimal digits, and one lacks its closing quote. The section after them must
        // still be read.
        QVERIFY(WriteWhole(CRegistry::StoragePath(), "[HKEY_LOCAL_MACHINE\\A]\n"
                                                     "\"good\"=\"yes\"\n"
                                                     "garbage line\n"
                                                     "\"bad number\"=dword:zz\n"
                                                     "\"unterminated\"=\"abc\n"
                                                     "[HKEY_LOCAL_MACHINE\\A\\B]\n"
                                                     "\"n\"=dword:0000002a\n"));
        CRegistry reg;
        QVERIFY(reg.Connect(CRegistry::keyLocalMachine));
        QVERIFY(reg.OpenKey("A"));
        QString text;
        QVERIFY(reg.QueryValue("good", text));
        QCOMPARE(text, QString("yes"));
        QVERIFY(!reg.QueryValue("unterminated", text));
        std::uint32_t n = 0;
        QVERIFY(!reg.QueryValue("bad number", n));
        QVERIFY(reg.OpenKey("A\\B"));
        QVERIFY(reg.QueryValue("n", n));
        // Numbers are stored in hexadecimal: 2a is 2 * 16 + 10 = 42.
        QCOMPARE(n, 42u);
    }

    // A file as the registration wrote it before it shared the suite's key=value format: it loads,
    // and the first change rewrites it without losing anything.
    void earlierFilesLoadAndSurviveARewrite()
    {
        // In the file itself the quotes and backslashes inside names and texts are escaped, a tab
        // is \t and the control character is \x01; reading has to undo each of these.
        QVERIFY(WriteWhole(CRegistry::StoragePath(),
                           "; Registration of the suite's components and protocols.\n"
                           "\n[HKEY_CLASSES_ROOT]\n"
                           "\n[HKEY_CLASSES_ROOT\\news]\n"
                           "@=\"URL:news Protocol\"\n"
                           "\"URL Protocol\"=\"\"\n"
                           "\n[HKEY_CLASSES_ROOT\\news\\shell\\open\\command]\n"
                           "@=\"\\\"/opt/my apps/vantoric\\\" \\\"%1\\\"\"\n"
                           "\"Odd \\\"name\\\"\"=\"back \\\\ slash\\ttab \\x01\"\n"
                           "\"Priority\"=dword:0000000a\n"));
        // Run before and after the rewrite, with a new object each time, so both runs read the
        // storage and not something remembered.
        const auto check = [] {
            CRegistry reg;
            QVERIFY(reg.Connect(CRegistry::keyClassesRoot));
            QString text;
            QVERIFY(reg.OpenKey("news"));
            QVERIFY(reg.QueryValue(QString(), text));
            QCOMPARE(text, QString("URL:news Protocol"));
            QVERIFY(reg.QueryValue("URL Protocol", text));
            QCOMPARE(text, QString());
            QVERIFY(reg.OpenKey("news\\shell\\open\\command"));
            QVERIFY(reg.QueryValue(QString(), text));
            QCOMPARE(text, QString("\"/opt/my apps/vantoric\" \"%1\""));
            QVERIFY(reg.QueryValue("Odd \"name\"", text));
            QCOMPARE(text, QString("back \\ slash\ttab \x01"));
            std::uint32_t n = 0;
            QVERIFY(reg.QueryValue("Priority", n));
            QCOMPARE(n, 10u);
        };
        check();
        CRegistry reg;
        QVERIFY(reg.Connect(CRegistry::keyClassesRoot));
        QVERIFY(reg.CreateKey("news\\shell\\open\\ddeexec")); // a key without values survives too
        QVERIFY(reg.OpenKey("news", CRegistry::kAllAccess));
        // The first changed value on top of the new key; the whole file is written again in the
        // present format, and the earlier values must come through it unchanged.
        QVERIFY(reg.SetValue("Added", QString("later")));
        check();
        // The key holds no value, so it survives only if the file keeps headings with nothing
        // under them.
        QVERIFY(reg.OpenKey("news\\shell\\open\\ddeexec"));
    }
};

QTEST_MAIN(TstRegistry)
#include "tst_registry.moc"
