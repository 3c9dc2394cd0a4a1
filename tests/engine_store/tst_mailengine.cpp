/*
 * Drives CMailEngine through the life of a profile: open, use, reload, close and reopen. One test
 * prepares a profile folder on disk for each row of its table, intact or damaged, opens it, and
 * compares the result code and the parts the engine then hands out. The other walks a single
 * profile through junk mail, compaction, filter rule editing and reload; its steps run in a fixed
 * order, because the last checks count what the first ones stored.
 */
#include "StoreTestUtil.h"
#include "config/CMail.h"
#include "config/SuitePaths.h"
#include "maileng/CFilterRules.h"
#include "maileng/CMailCommunicator.h"
#include "maileng/CMailEngine.h"
#include "maileng/CPersonList.h"

#include <QDir>
#include <QFile>
#include <fstream>

namespace {
void WriteAll(const std::string& path, const std::string& bytes)
{
    // The temporary stream is destroyed at the end of the statement, which flushes and closes it,
    // so the bytes are in the file when the function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

class TestMailEngine : public QObject
{
    Q_OBJECT

private slots:
    // Each row has a profile name of its own, so that it does not open a profile which an earlier
    // row has already filled or damaged.
    void openResultsFromRealCauses_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("expected");
        QTest::newRow("nobody signed on") << ""
                                          << "" << int(OPR_NO_USER);
        QTest::newRow("name reaching outside") << "../x"
                                               << "" << int(OPR_NO_USER);
        QTest::newRow("first open") << "alice"
                                    << "" << int(OPR_OPEN);
        QTest::newRow("data folder is a file") << "bob"
                                               << "file-as-dir" << int(OPR_CREATE_FOLDERS_FAILED);
        QTest::newRow("garbage store") << "carol"
                                       << "garbage-store" << int(OPR_OPEN_FOLDERS_FAILED);
        QTest::newRow("damaged address book") << "dave"
                                              << "garbage-people" << int(OPR_COMPONENT_FAILED);
        QTest::newRow("damaged filter rules") << "erin"
                                              << "garbage-filters" << int(OPR_COMPONENT_FAILED);
        QTest::newRow("damaged blocked senders") << "frank"
                                                 << "garbage-blocked" << int(OPR_COMPONENT_FAILED);
    }

    void openResultsFromRealCauses()
    {
        QFETCH(QString, profile);
        QFETCH(QString, setup);
        QFETCH(int, expected);
        const std::string name = profile.toStdString();
        const std::string dataDir = SuitePaths::ProfileDataDir(name);
        // 4096 equal bytes cannot pass for a SQLite file, which has to begin with a fixed text
        // header.
        const std::string garbage(4096, '\x42');
        std::string kept;
        if (setup == "file-as-dir") {
            // Only the parent folder is made, so that the name of the data folder itself is still
            // free for a plain file.
            QVERIFY(SuitePaths::MakeDirs(QFileInfo(QString::fromStdString(dataDir)).path().toStdString()));
            WriteAll(dataDir, "x");
        } else if (setup.startsWith("garbage-")) {
            QVERIFY(SuitePaths::MakeDirs(dataDir));
            // Drops the eight characters of "garbage-": "garbage-people" becomes "people".
            const QString which = setup.mid(8);
            if (which != "store") {
                // A list goes bad in a profile that has lived: its store is there and sound.
                CMailEngine first;
                // The block ends right after this open, so the first engine is destroyed before
                // its list file is overwritten below.
                QCOMPARE(int(first.OpenProfile(name)), int(OPR_OPEN));
            }
            kept = dataDir + "/" +
                   (which == "store"     ? "mailstore.db"
                    : which == "people"  ? "people.db"
                    : which == "filters" ? "filters.db"
                                         : "blocked.db");
            WriteAll(kept, garbage);
        }

        CMailEngine engine;
        QCOMPARE(int(engine.OpenProfile(name)), expected);
        // The engine remembers how the open ended: after a failure this still gives the reason,
        // until CloseProfile resets it to OPR_FAILED.
        QCOMPARE(int(engine.ProfileIsOpen()), expected);
        if (expected == OPR_OPEN) {
            QVERIFY(engine.GetMailFolderTree());
            QVERIFY(engine.GetMessageMgr());
            QVERIFY(engine.GetAddressBook() && engine.GetBlockedSenderList() && engine.GetFilterRules());
            QVERIFY(engine.GetMailCommunicator() && engine.GetProfile());
            QCOMPARE(engine.GetMailFolderTree()
                         ->GetChildFolders(engine.GetMailFolderTree()->GetRootFolderID())
                         .size(),
                     std::size_t(6));
            QCOMPARE(engine.GetUserDictionaryPath(), dataDir + "/userdict.dic");
            QVERIFY(QFile::exists(QString::fromStdString(dataDir + "/mailstore.db")));
        } else {
            QVERIFY(!engine.GetMailFolderTree());
            QVERIFY(!engine.GetMessageMgr());
            QVERIFY(!engine.CompactMailFolders());
            // For a damaged list only the refusal is checked; whether the list file stays as it
            // was is not asserted.
            if (!kept.empty() && setup == "garbage-store")
                QCOMPARE(ReadAll(kept), garbage); // the damaged store is never touched
        }
        // Runs after failed opens too, so closing must also work when nothing was opened.
        engine.CloseProfile();
        QCOMPARE(int(engine.ProfileIsOpen()), int(OPR_FAILED));
        QVERIFY(!engine.GetMailFolderTree());
    }

    void openProfileServesThePartsTogether()
    {
        CMailEngine engine;
        QCOMPARE(engine.OpenProfile("grace"), OPR_OPEN);
        CMailFolderTree& t = *engine.GetMailFolderTree();
        CMessageMgr& m = *engine.GetMessageMgr();
        // Junk goes through the engine's own blocked-senders list.
        MessageID id = INVALID_MESSAGE_ID;
        QVERIFY(
            m.AddRawMessageToFolder(MakeMail("Spammer <spam@example.net>", "me@example.org", "buy", "now"),
                                    t.GetInboxFolderID(), id));
        // The list receives the bare address, without the display name "Spammer".
        QVERIFY(m.JunkMessage(t.GetInboxFolderID(), id));
        QVERIFY(engine.GetBlockedSenderList()->IsBlocked("spam@example.net"));

        // The three compactions are independent and each succeeds.
        QVERIFY(engine.CompactFolders());
        QVERIFY(engine.CompactAddressBook());
        QVERIFY(engine.CompactBlockedSenderList());
        QVERIFY(engine.CanCompactFolders());

        // Filter rules: a working copy for the editor, saved back.
        CFilterRules* copy = nullptr;
        QVERIFY(engine.OpenFilterRules(copy));
        // The copy belongs to the caller. SaveFilterRules only reads from it and must not delete
        // it, since the unique_ptr does so at the end.
        std::unique_ptr<CFilterRules> owned(copy);
        // Counted first because a new profile may already come with rules; only the difference of
        // one matters.
        const std::size_t before = copy->GetRules().size();
        CFilterRule rule;
        rule.SetRuleName("mine");
        copy->AddRule(rule);
        QVERIFY(engine.SaveFilterRules(copy));
        QCOMPARE(engine.GetFilterRules()->GetRules().size(), before + 1);

        // Configuration changes are picked up on reload.
        CMail changed;
        // The change is made through a separate CMail and written to disk, so the engine can learn
        // of it only by reading the profile again.
        QVERIFY(changed.Load("grace"));
        changed.SetName("grace@example.org");
        QVERIFY(changed.Save("grace"));
        QVERIFY(engine.ReloadProfile());
        QCOMPARE(engine.GetProfile()->GetName(), std::string("grace@example.org"));

        // Reopening finds the same store.
        engine.CloseProfile();
        QVERIFY(!engine.ReloadProfile());
        QCOMPARE(engine.OpenProfile("grace"), OPR_OPEN);
        // The one message is the spam junked before the profile was closed.
        QCOMPARE(engine.GetMessageMgr()->GetMessageIDs(engine.GetMailFolderTree()->GetJunkFolderID()).size(),
                 std::size_t(1));
        CFilterRules* none = nullptr;
        engine.CloseProfile();
        QVERIFY(!engine.OpenFilterRules(none));
        QCOMPARE(none, nullptr);
    }
};

QTEST_GUILESS_MAIN(TestMailEngine)
#include "tst_mailengine.moc"
