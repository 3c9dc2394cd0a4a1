#include "StoreTestUtil.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>

#include <atomic>
#include <fstream>
#include <thread>

namespace
{
std::string ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().toStdString();
}

void WriteAll(const QString& path, const std::string& bytes)
{
    std::ofstream(path.toStdString(), std::ios::binary | std::ios::trunc) << bytes;
}

// The message the importing child stores as number n: big enough to span pages.
std::string Numbered(int n)
{
    return MakeMail("sender@example.org", "me@example.org", "number " + std::to_string(n),
                    std::string(6000, char('a' + n % 26)) + " end " + std::to_string(n));
}

std::string PragmaText(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}
}  // namespace

class TestMailStore : public QObject
{
    Q_OBJECT

private slots:
    void openResults_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("expected");
        const int opened = int(CMailStore::EOpenResult::Opened);
        const int createFailed = int(CMailStore::EOpenResult::CreateFailed);
        const int openFailed = int(CMailStore::EOpenResult::OpenFailed);
        QTest::newRow("fresh folder") << "fresh" << opened;
        QTest::newRow("folder to be made") << "missing-dir" << opened;
        QTest::newRow("a file where the folder should be") << "file-as-dir" << createFailed;
        QTest::newRow("folder under /proc") << "proc" << createFailed;
        QTest::newRow("garbage store") << "garbage" << openFailed;
        QTest::newRow("store from a newer version") << "newer" << openFailed;
        QTest::newRow("some other database") << "foreign" << openFailed;
        QTest::newRow("store is a folder") << "store-dir" << openFailed;
        QTest::newRow("empty file (creation cut short)") << "empty" << opened;
    }

    void openResults()
    {
        QFETCH(QString, setup);
        QFETCH(int, expected);
        QTemporaryDir tmp;
        QString dir = tmp.path() + "/profile";
        QDir().mkpath(dir);
        const QString db = dir + "/mailstore.db";
        std::string before;
        if (setup == "missing-dir") {
            dir = tmp.path() + "/a/b/c";
        } else if (setup == "file-as-dir") {
            dir = tmp.path() + "/plainfile";
            WriteAll(dir, "x");
        } else if (setup == "proc") {
            dir = "/proc/mailbox-store-test";
        } else if (setup == "garbage") {
            before = std::string(5000, '\x5A') + "not a database";
            WriteAll(db, before);
        } else if (setup == "newer" || setup == "foreign") {
            sqlite3* h = nullptr;
            QCOMPARE(sqlite3_open(db.toUtf8().constData(), &h), SQLITE_OK);
            sqlite3_exec(h, setup == "newer" ? "PRAGMA user_version = 99" : "CREATE TABLE other(x)", nullptr,
                         nullptr, nullptr);
            sqlite3_close(h);
            before = ReadAll(db);
        } else if (setup == "store-dir") {
            QDir().mkpath(db);
        } else if (setup == "empty") {
            WriteAll(db, "");
        }

        CMailStore store;
        QCOMPARE(int(store.Open(dir.toStdString())), expected);
        if (expected == int(CMailStore::EOpenResult::Opened)) {
            CMailFolderTree tree(store);
            QCOMPARE(tree.GetChildFolders(tree.GetRootFolderID()).size(), std::size_t(6));
            store.Close();
            const std::string path = (dir + "/mailstore.db").toStdString();
            QCOMPARE(PragmaText(path, "PRAGMA integrity_check"), std::string("ok"));
            QCOMPARE(PragmaText(path, "PRAGMA journal_mode"), std::string("wal"));
            QCOMPARE(PragmaText(path, "PRAGMA user_version"), std::to_string(CMailStore::kSchemaVersion));
        } else {
            QVERIFY(!store.IsOpen());
            if (!before.empty())
                QCOMPARE(ReadAll(db), before);  // left untouched
            if (setup == "file-as-dir")
                QCOMPARE(ReadAll(dir), std::string("x"));
        }
    }

    void foreignKeysGuardTheTree()
    {
        // A folder that still holds messages cannot disappear underneath them, even by mistake.
        TStoreFixture fx;
        QVERIFY(fx.Open());
        const FolderID inbox = fx.folders->GetInboxFolderID();
        fx.Add(inbox, MakeMail("x@example.org", "me@example.org", "a", "1"));
        const std::string path = fx.store.GetPath();
        sqlite3* h = nullptr;
        QCOMPARE(sqlite3_open(path.c_str(), &h), SQLITE_OK);
        sqlite3_busy_timeout(h, 5000);
        sqlite3_extended_result_codes(h, 1);
        sqlite3_exec(h, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        const std::string sql = "DELETE FROM folders WHERE id = " + std::to_string(inbox);
        QCOMPARE(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_CONSTRAINT_FOREIGNKEY);
        sqlite3_close(h);
    }

    void compactRunsBesideReaders()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        const FolderID inbox = fx.folders->GetInboxFolderID();
        std::vector<MessageID> ids;
        for (int i = 0; i < 300; ++i)
            ids.push_back(fx.Add(inbox, Numbered(i)));
        for (std::size_t i = 0; i < ids.size(); i += 2)
            QVERIFY(fx.messages->PermanentlyDeleteMessage(inbox, ids[i]));
        std::atomic<bool> done{false};
        bool compacted = false;
        std::thread worker([&] {
            compacted = fx.store.Compact();
            done = true;
        });
        std::uint32_t total = 0, unread = 0;
        int reads = 0;
        while (!done) {
            QVERIFY(fx.store.Counts(inbox, total, unread));
            QVERIFY(fx.messages->GetMessageInfo(inbox, ids[1]));
            ++reads;
        }
        worker.join();
        QVERIFY(compacted);
        QCOMPARE(total, 150u);
        std::string raw;
        QVERIFY(fx.messages->GetRawMessage(inbox, ids[299], raw));
        QCOMPARE(raw, Numbered(299));
        QVERIFY(reads > 0);
    }

    void killedImportLeavesWholeMessagesOnly()
    {
        QTemporaryDir tmp;
        const std::string dir = tmp.path().toStdString();
        int acks[2];
        QCOMPARE(::pipe(acks), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The child only stores, and says after each durable store which number it was.
            ::close(acks[0]);
            CMailStore store;
            if (store.Open(dir) != CMailStore::EOpenResult::Opened)
                ::_exit(2);
            for (int n = 0;; ++n) {
                FolderID f;
                MessageID m;
                if (!store.AddReceived("acct", "u" + std::to_string(n), Numbered(n), f, m))
                    ::_exit(3);
                if (::write(acks[1], &n, sizeof n) != sizeof n)
                    ::_exit(4);
            }
        }
        ::close(acks[1]);
        int last = -1, n = 0;
        while (last < 40 && ::read(acks[0], &n, sizeof n) == sizeof n)
            last = n;
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        while (::read(acks[0], &n, sizeof n) == sizeof n)
            last = n;  // acknowledged before the kill landed
        ::close(acks[0]);
        QVERIFY(WIFSIGNALED(status));
        QVERIFY(last >= 40);

        CMailStore store;
        QCOMPARE(store.Open(dir), CMailStore::EOpenResult::Opened);  // passed the integrity check
        CMailFolderTree tree(store);
        CMessageMgr mgr(store);
        const std::unordered_set<std::string> uidls = UidlsOf(store.KnownUidls("acct"));
        const std::vector<MessageID> ids = mgr.GetMessageIDs(tree.GetInboxFolderID());
        // Every acknowledged store survived; a UIDL exists exactly for each stored message.
        for (int k = 0; k <= last; ++k)
            QVERIFY2(uidls.count("u" + std::to_string(k)), qPrintable(QString::number(k)));
        QCOMPARE(ids.size(), uidls.size());
        for (MessageID id : ids) {
            auto info = mgr.GetMessageInfo(tree.GetInboxFolderID(), id);
            QVERIFY(info);
            const std::string subject(info->GetSubject());
            QVERIFY(subject.rfind("number ", 0) == 0);
            std::string raw;
            QVERIFY(mgr.GetRawMessage(tree.GetInboxFolderID(), id, raw));
            QCOMPARE(raw, Numbered(std::stoi(subject.substr(7))));
        }
    }
};

QTEST_GUILESS_MAIN(TestMailStore)
#include "tst_mailstore.moc"
