// Received batches large enough keep their sources in pack files beside the database: the bytes
// must come back exact, a pack must go when its last message goes (and not before), and a crash
// between writing a pack and committing its rows must leave neither loss nor litter.

#include "StoreTestUtil.h"
#include "engine/comm/CProfileLock.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
// Enough bytes for a pack: n messages of about 150 KB, each different.
std::vector<TReceivedMail> BigBatch(const std::string& tag, int n)
{
    std::vector<TReceivedMail> out;
    for (int i = 0; i < n; ++i) {
        std::string body;
        for (int line = 0; line < 4000; ++line)
            body +=
                tag + " message " + std::to_string(i) + " line " + std::to_string(line) + " ...........\r\n";
        out.push_back(
            {tag + "-" + std::to_string(i), MakeMail("s@example.org", "me@example.org", tag, body)});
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
} // namespace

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
        QCOMPARE(Packs(fx.dir).size(), 1); // the copy still reads from it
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
            QVERIFY(fx.store.Destroy(fx.store.Special(FK_INBOX), ids)); // UIDLs stay known
            QVERIFY(AddReceivedMails(fx.store, "acct", items, folder, ids));
            QVERIFY(
                std::all_of(ids.begin(), ids.end(), [](MessageID id) { return id == INVALID_MESSAGE_ID; }));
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
    // orphan it made, unless a receive run (which may be just there) holds the profile. A pack the
    // database never made is kept whatever holds the profile: it may be the only copy of mail.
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
        std::int64_t orphan = 0;
        {
            CMailStore store;
            QCOMPARE(store.Open(path), CMailStore::EOpenResult::Opened);
            FolderID folder = INVALID_FOLDER_ID;
            QVERIFY(AddReceivedMails(store, "acct", items, folder, ids));
            std::string error;
            QVERIFY(store.NewPack(orphan, error)); // and then the crash
        }
        QFile half(dir.path() + "/packs/" + QString::number(orphan) + ".pack");
        QVERIFY(half.open(QIODevice::WriteOnly));
        half.write("half a batch");
        half.close();
        QFile unknown(dir.path() + "/packs/999.pack");
        QVERIFY(unknown.open(QIODevice::WriteOnly));
        unknown.write("mail this database does not know");
        unknown.close();
        const QStringList named = Packs(dir);
        QCOMPARE(named.size(), 3);

        const int fd =
            ::open((path + "/" + CProfileLock::kReceiveFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        if (receiverAlive)
            QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        CMailStore store;
        QCOMPARE(store.Open(path), CMailStore::EOpenResult::Opened);
        ::close(fd);
        QStringList expected = named;
        if (!receiverAlive)
            expected.removeAll(QString::number(orphan) + ".pack");
        QCOMPARE(Packs(dir), expected);
        QCOMPARE(store.UnknownPacks(), std::vector<std::int64_t>{999});
        std::string raw;
        QVERIFY(store.Raw(store.Special(FK_INBOX), ids[3], raw));
        QCOMPARE(raw, items[3].raw);
    }

    // A source whose bytes changed on the disk after they were written (in the database, where
    // SQLite's integrity check does not look, or in its pack) reads as damaged, never as mail;
    // verify names it (and its pack); compacting neither fails nor launders it into a sound row.
    void damagedSourceReadsAsDamaged_data()
    {
        QTest::addColumn<bool>("inPack");
        QTest::newRow("source in the database") << false;
        QTest::newRow("source in a pack") << true;
    }
    void damagedSourceReadsAsDamaged()
    {
        QFETCH(bool, inPack);
        QTemporaryDir dir;
        const std::string path = dir.path().toStdString();
        const auto items = BigBatch("d", 10);
        std::vector<MessageID> ids;
        FolderID inbox = INVALID_FOLDER_ID;
        {
            CMailStore store;
            QCOMPARE(store.Open(path), CMailStore::EOpenResult::Opened);
            inbox = store.Special(FK_INBOX);
            if (inPack) {
                QVERIFY(AddReceivedMails(store, "acct", items, inbox, ids));
            } else {
                for (const auto& item : items) {
                    ids.push_back(INVALID_MESSAGE_ID);
                    QVERIFY(store.Insert(inbox, CMailStore::FieldsFromRaw(item.raw), item.raw, ids.back()));
                }
            }
        }
        QFile file(inPack ? dir.path() + "/packs/" + Packs(dir).value(0)
                          : QString::fromStdString(path + "/mailstore.db"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        const qsizetype at = bytes.indexOf("d message 6 line 2000 ");
        QVERIFY(at > 0);
        QVERIFY(file.seek(at) && file.write("D") == 1);
        file.close();

        CMailStore store;
        QCOMPARE(store.Open(path), CMailStore::EOpenResult::Opened);
        std::string raw;
        QVERIFY(!store.Raw(inbox, ids[6], raw));
        QVERIFY(store.Raw(inbox, ids[5], raw));
        QCOMPARE(raw, items[5].raw);
        TStoreVerification v;
        QVERIFY(store.Verify(v));
        QCOMPARE(v.messages, std::uint64_t(10));
        QCOMPARE(v.damaged.size(), std::size_t(1));
        QCOMPARE(v.damaged[0].folder, inbox);
        QCOMPARE(v.damaged[0].message, ids[6]);
        QCOMPARE(v.damagedPacks.size(), std::size_t(inPack ? 1 : 0));
        QVERIFY(!v.Sound());

        // Most of the pack unused: compaction would move the survivors into the database.
        QVERIFY(store.Destroy(inbox, {ids[0], ids[1], ids[2], ids[3], ids[4], ids[7]}));
        QVERIFY(store.Compact());
        QVERIFY(!store.Raw(inbox, ids[6], raw));
        QVERIFY(store.Raw(inbox, ids[8], raw));
        QCOMPARE(raw, items[8].raw);
        QVERIFY(store.Find(inbox, "d message 6 line", std::nullopt).empty());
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

    // A store of an earlier layout opens, keeps its messages (with checksums from then on: a pack
    // of before is ours, a source damaged since then shows as damaged), and takes packs afterwards.
    void olderStoreIsMigrated_data()
    {
        QTest::addColumn<QString>("downgrade");
        QTest::newRow("before packs")
            << "DROP TRIGGER sources_pack_added; DROP TRIGGER sources_pack_dropped; "
               "DROP TRIGGER sources_pack_changed; DROP INDEX sources_pack; "
               "ALTER TABLE sources DROP COLUMN pack; ALTER TABLE sources DROP COLUMN "
               "pack_offset; ALTER TABLE sources DROP COLUMN pack_length; DROP TABLE packs; "
               "ALTER TABLE sources DROP COLUMN crc; DROP TABLE own_packs; "
               "ALTER TABLE uidls DROP COLUMN size; PRAGMA user_version = 1;";
        QTest::newRow("before checksums")
            << "ALTER TABLE sources DROP COLUMN crc; ALTER TABLE packs DROP COLUMN crc; "
               "DROP TABLE own_packs; ALTER TABLE uidls DROP COLUMN size; "
               "PRAGMA user_version = 2;";
        QTest::newRow("before announced sizes")
            << "ALTER TABLE uidls DROP COLUMN size; PRAGMA user_version = 3;";
    }
    void olderStoreIsMigrated()
    {
        QFETCH(QString, downgrade);
        const bool withPack = !downgrade.contains("user_version = 1");
        QTemporaryDir dir;
        const std::string path = dir.path().toStdString();
        MessageID old = INVALID_MESSAGE_ID;
        std::vector<MessageID> packed;
        const std::string oldRaw = MakeMail("s@example.org", "me@example.org", "old", "from before");
        const auto oldBatch = BigBatch("p", 10);
        {
            CMailStore store;
            QCOMPARE(store.Open(path), CMailStore::EOpenResult::Opened);
            QVERIFY(store.Insert(store.Special(FK_INBOX), CMailStore::FieldsFromRaw(oldRaw), oldRaw, old));
            FolderID folder = INVALID_FOLDER_ID;
            if (withPack)
                QVERIFY(AddReceivedMails(store, "acct", oldBatch, folder, packed));
        }
        {
            // Back to the earlier layout.
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open_v2((path + "/" + CMailStore::kFileName).c_str(), &db, SQLITE_OPEN_READWRITE,
                                     nullptr),
                     SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, downgrade.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        CMailStore store;
        QCOMPARE(store.Open(path), CMailStore::EOpenResult::Opened);
        QCOMPARE(SqlInt(store.GetPath(), "PRAGMA user_version"), CMailStore::kSchemaVersion);
        QCOMPARE(SqlInt(store.GetPath(), "SELECT count(*) FROM sources WHERE crc IS NULL"), 0);
        std::string raw;
        QVERIFY(store.Raw(store.Special(FK_INBOX), old, raw));
        QCOMPARE(raw, oldRaw);
        if (withPack) {
            QVERIFY(store.UnknownPacks().empty());
            QCOMPARE(SqlInt(store.GetPath(), "SELECT count(*) FROM packs WHERE crc IS NULL"), 0);
            QVERIFY(store.Raw(store.Special(FK_INBOX), packed[4], raw));
            QCOMPARE(raw, oldBatch[4].raw);
        }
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
