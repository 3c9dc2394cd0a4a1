// Received batches large enough keep their sources in pack files beside the database: the bytes
// must come back exact, a pack must go when its last message goes (and not before), and a crash
// between writing a pack and committing its rows must leave neither loss nor litter.

#include "StoreTestUtil.h"

#include "comm/CProfileLock.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
// Enough bytes for a pack: n messages of about 150 KB, each different.
std::vector<TReceivedMail> BigBatch(const std::string& tag, int n)
{
    std::vector<TReceivedMail> out;
    for (int i = 0; i < n; ++i) {
        std::string body;
        for (int line = 0; line < 4000; ++line)
            body += tag + " message " + std::to_string(i) + " line " + std::to_string(line) + " ...........\r\n";
        out.push_back({tag + "-" + std::to_string(i), MakeMail("s@example.org", "me@example.org", tag, body)});
    }
    return out;
}

QStringList Packs(const QTemporaryDir& dir)
{
    return QDir(dir.path() + "/packs").entryList({"*.pack"}, QDir::Files, QDir::Name);
}

std::int64_t SqlInt(const std::string& dbPath, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::int64_t v = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
}
}  // namespace

class TestSourcePacks : public QObject
{
    Q_OBJECT

private slots:
    // Exact bytes through every reader; deleting part keeps the pack, a copy keeps it alive,
    // deleting the rest removes it.
    void packLivesAsLongAsAMessageUsesIt()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        CMailStore& store = fx.store;
        const FolderID inbox = store.Special(FK_INBOX), trash = store.Special(FK_TRASH);
        const auto items = BigBatch("a", 10);
        FolderID folder = INVALID_FOLDER_ID;
        std::vector<MessageID> ids;
        QVERIFY(AddReceivedMails(store, "acct", items, folder, ids));
        QCOMPARE(Packs(fx.dir).size(), 1);
        // The bytes live in the pack, not in the database's rows.
        QCOMPARE(SqlInt(store.GetPath(), "SELECT sum(length(raw)) FROM sources"), 0);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            std::string raw;
            QVERIFY(store.Raw(inbox, ids[i], raw));
            QCOMPARE(raw, items[i].raw);
        }
        // Found by its body: the search index reads sources from the pack too.
        QCOMPARE(store.Find(inbox, "a message 7 line 3999", std::nullopt), std::vector<MessageID>{ids[7]});

        std::vector<MessageID> copies;
        QVERIFY(store.Copy(inbox, {ids[0]}, trash, &copies));
        QVERIFY(store.Destroy(inbox, std::vector<MessageID>(ids.begin(), ids.begin() + 5)));
        QCOMPARE(Packs(fx.dir).size(), 1);
        QVERIFY(store.Destroy(inbox, std::vector<MessageID>(ids.begin() + 5, ids.end())));
        QCOMPARE(Packs(fx.dir).size(), 1);  // the copy still reads from it
        std::string raw;
        QVERIFY(store.Raw(trash, copies[0], raw));
        QCOMPARE(raw, items[0].raw);
        QVERIFY(store.Destroy(trash, copies));
        QCOMPARE(Packs(fx.dir).size(), 0);
        QCOMPARE(SqlInt(store.GetPath(), "SELECT count(*) FROM packs"), 0);
    }

    // A batch of only known messages needs no pack; a failed batch leaves none behind.
    void noPackWithoutRows_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("every message known") << "known";
        QTest::newRow("commit refused") << "refused";
        QTest::newRow("pack folder unusable") << "folder";
    }
    void noPackWithoutRows()
    {
        QFETCH(QString, why);
        TStoreFixture fx;
        QVERIFY(fx.Open());
        FolderID folder = INVALID_FOLDER_ID;
        std::vector<MessageID> ids;
        const auto items = BigBatch("k", 10);
        if (why == "known") {
            QVERIFY(AddReceivedMails(fx.store, "acct", items, folder, ids));
            QVERIFY(fx.store.Destroy(fx.store.Special(FK_INBOX), ids));  // UIDLs stay known
            QVERIFY(AddReceivedMails(fx.store, "acct", items, folder, ids));
            QVERIFY(std::all_of(ids.begin(), ids.end(), [](MessageID id) { return id == INVALID_MESSAGE_ID; }));
        } else {
            if (why == "refused") {
                RefuseUidl(fx.store.GetPath(), "k-9");
            } else {
                QFile blocker(fx.dir.path() + "/packs");
                QVERIFY(blocker.open(QIODevice::WriteOnly));
            }
            QVERIFY(!AddReceivedMails(fx.store, "acct", items, folder, ids));
            QVERIFY(fx.store.KnownUidls("acct").empty());
            QVERIFY(fx.store.MessageIds(fx.store.Special(FK_INBOX)).empty());
        }
        QCOMPARE(Packs(fx.dir).size(), 0);
    }

    // Killed after the pack was written but before its rows committed: the next open removes the
    // orphan, unless a receive run (which may be just there) holds the profile.
    void orphanPackRemovedAtOpen_data()
    {
        QTest::addColumn<bool>("receiverAlive");
        QTest::newRow("left by a crash") << false;
        QTest::newRow("a receive run is writing it") << true;
    }
    void orphanPackRemovedAtOpen()
    {
        QFETCH(bool, receiverAlive);
        QTemporaryDir dir;
        const std::string path = dir.path().toStdString();
        std::vector<MessageID> ids;
        const auto items = BigBatch("o", 10);
        {
            CMailStore store;
            QCOMPARE(store.Open(path), CMailStore::EOpenResult::Opened);
            FolderID folder = INVALID_FOLDER_ID;
            QVERIFY(AddReceivedMails(store, "acct", items, folder, ids));
        }
        const QStringList named = Packs(dir);
        QCOMPARE(named.size(), 1);
        QFile orphan(dir.path() + "/packs/999.pack");
        QVERIFY(orphan.open(QIODevice::WriteOnly));
        orphan.write("half a batch");
        orphan.close();

        const int fd = ::open((path + "/" + CProfileLock::kReceiveFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        if (receiverAlive)
            QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        CMailStore store;
        QCOMPARE(store.Open(path), CMailStore::EOpenResult::Opened);
        ::close(fd);
        QCOMPARE(Packs(dir), receiverAlive ? named + QStringList{"999.pack"} : named);
        std::string raw;
        QVERIFY(store.Raw(store.Special(FK_INBOX), ids[3], raw));
        QCOMPARE(raw, items[3].raw);
    }

    // Compacting gives up a pack mostly unused: its survivors move into the database, whole.
    void compactGivesUpSparsePacks()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        CMailStore& store = fx.store;
        const FolderID inbox = store.Special(FK_INBOX);
        FolderID folder = INVALID_FOLDER_ID;
        std::vector<MessageID> sparse, full;
        const auto a = BigBatch("s", 10), b = BigBatch("f", 10);
        QVERIFY(AddReceivedMails(store, "acct", a, folder, sparse));
        QVERIFY(AddReceivedMails(store, "acct", b, folder, full));
        QCOMPARE(Packs(fx.dir).size(), 2);
        QVERIFY(store.Destroy(inbox, std::vector<MessageID>(sparse.begin(), sparse.begin() + 8)));
        QVERIFY(store.Destroy(inbox, {full[0]}));
        QVERIFY(store.Compact());
        QCOMPARE(Packs(fx.dir).size(), 1);
        for (std::size_t i = 8; i < 10; ++i) {
            std::string raw;
            QVERIFY(store.Raw(inbox, sparse[i], raw));
            QCOMPARE(raw, a[i].raw);
        }
        std::string raw;
        QVERIFY(store.Raw(inbox, full[9], raw));
        QCOMPARE(raw, b[9].raw);
    }

    // A store made before packs existed opens, keeps its messages, and takes packs afterwards.
    void olderStoreIsMigrated()
    {
        QTemporaryDir dir;
        const std::string path = dir.path().toStdString();
        MessageID old = INVALID_MESSAGE_ID;
        const std::string oldRaw = MakeMail("s@example.org", "me@example.org", "old", "from before");
        {
            CMailStore store;
            QCOMPARE(store.Open(path), CMailStore::EOpenResult::Opened);
            QVERIFY(store.Insert(store.Special(FK_INBOX), CMailStore::FieldsFromRaw(oldRaw), oldRaw, old));
        }
        {
            // Back to the earlier layout.
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open_v2((path + "/" + CMailStore::kFileName).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
                     SQLITE_OK);
            QCOMPARE(sqlite3_exec(db,
                                  "DROP TRIGGER sources_pack_added; DROP TRIGGER sources_pack_dropped; "
                                  "DROP TRIGGER sources_pack_changed; DROP INDEX sources_pack; "
                                  "ALTER TABLE sources DROP COLUMN pack; ALTER TABLE sources DROP COLUMN pack_offset; "
                                  "ALTER TABLE sources DROP COLUMN pack_length; DROP TABLE packs; "
                                  "ALTER TABLE uidls DROP COLUMN size; PRAGMA user_version = 1;",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(db);
        }
        CMailStore store;
        QCOMPARE(store.Open(path), CMailStore::EOpenResult::Opened);
        QCOMPARE(SqlInt(store.GetPath(), "PRAGMA user_version"), CMailStore::kSchemaVersion);
        std::string raw;
        QVERIFY(store.Raw(store.Special(FK_INBOX), old, raw));
        QCOMPARE(raw, oldRaw);
        FolderID folder = INVALID_FOLDER_ID;
        std::vector<MessageID> ids;
        const auto items = BigBatch("m", 10);
        QVERIFY(AddReceivedMails(store, "acct", items, folder, ids));
        QVERIFY(store.Raw(folder, ids[9], raw));
        QCOMPARE(raw, items[9].raw);
    }
};

QTEST_GUILESS_MAIN(TestSourcePacks)
#include "tst_sourcepacks.moc"
