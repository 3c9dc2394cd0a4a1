/*
 * Checks CMailStore where it meets the disk, other connections and sudden death of its process.
 * The helpers read and write files byte for byte and query a store through a separate SQLite
 * connection, so results do not rest on the store's own code. In the kill trials a forked child
 * changes the store and reports each finished change through a pipe; the parent kills it, opens
 * the store again and compares it with a state computed from the number of reports. This works
 * only because each operation is determined by its index, and because a report is written after
 * the change has returned.
 */
#include "StoreTestUtil.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().toStdString();
}

void WriteAll(const QString& path, const std::string& bytes)
{
    // An empty string still creates a file of length zero, which the "empty" setup relies on.
    std::ofstream(path.toStdString(), std::ios::binary | std::ios::trunc) << bytes;
}

// The message the importing child stores as number n: big enough to span pages.
std::string Numbered(int n)
{
    // Number 27 gets 6000 times 'b', as 27 % 26 is 1, followed by " end 27". The number in the
    // subject is enough to rebuild the whole message, and the number at the end shows up a body
    // that was cut short.
    return MakeMail("sender@example.org", "me@example.org", "number " + std::to_string(n),
                    std::string(6000, char('a' + n % 26)) + " end " + std::to_string(n));
}

// Gives the first column of the first row as text. A failure at any step gives an empty string,
// which matches none of the values the callers expect.
std::string PragmaText(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // The text belongs to the statement and is gone after sqlite3_finalize, so it is copied
        // into out first.
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    // Also needed when the open failed, because SQLite normally hands out a handle even then;
    // closing a null handle does nothing.
    sqlite3_close(db);
    return out;
}
} // namespace

// The kill trials: a child makes changes one after another and acknowledges each once it
// returned; op i of each kind is fixed, so the store after k ops is known.
enum class EKillKind
{
    Move,   // op i moves batch i % 3 (four messages at once) to the other folder
    Copy,   // op i copies message i % 12 from the Inbox to the other folder
    Delete, // op i deletes message i of the Inbox (into the Trash)
    Draft,  // op i saves the draft again as version i (a replacement)
};
// Twelve messages make up the three batches of four that Move cycles through, and Copy starts over
// at message 0 after the twelfth. Delete uses a larger number, since each of its operations uses
// up a message.
constexpr int kKillMessages = 12;

// Subjects per folder (Inbox, other, Trash, Drafts), sorted: the store as the user sees it.
using TFolderSubjects = std::array<std::vector<std::string>, 4>;

// Computes the state from the operation count alone, without touching a store. Subjects are
// sorted, so the order within a folder is not compared, but a lost or doubled message changes the
// list.
TFolderSubjects ExpectedAfter(EKillKind kind, int ops, int messages)
{
    TFolderSubjects out;
    for (int n = 0; n < messages; ++n)
        out[0].push_back("number " + std::to_string(n));
    if (kind == EKillKind::Move) {
        out[0].clear();
        for (int n = 0; n < messages; ++n) {
            const int batch = n / 4;
            // The batches take turns, so the first ops % 3 of them have had one move more. After 5
            // operations batches 0 and 1 have moved twice and batch 2 once.
            const int moves = ops / 3 + (batch < ops % 3 ? 1 : 0);
            // An even number of moves puts a batch back in the Inbox (index 0), an odd number
            // leaves it in the other folder (index 1).
            out[moves % 2].push_back("number " + std::to_string(n));
        }
    } else if (kind == EKillKind::Copy) {
        // Copies pile up: after 14 operations on 12 messages, numbers 0 and 1 are there twice.
        for (int i = 0; i < ops; ++i)
            out[1].push_back("number " + std::to_string(i % messages));
    } else if (kind == EKillKind::Delete) {
        out[0].clear();
        // After 3 deletions numbers 0 to 2 are in the Trash. A count beyond the number of messages
        // gives the same state as the full count, so asking for one operation more is harmless at
        // the end.
        for (int n = 0; n < messages; ++n)
            out[n < ops ? 2 : 0].push_back("number " + std::to_string(n));
    }
    // Operation i saves version i, so the last version after ops operations is ops - 1. With no
    // operations that is "draft v-1", the subject the setup gives the first draft, and the other
    // kinds leave that draft alone.
    out[3].push_back("draft v" + std::to_string(kind == EKillKind::Draft ? ops - 1 : -1));
    for (auto& v : out)
        std::sort(v.begin(), v.end());
    return out;
}

class TestMailStore : public QObject
{
    Q_OBJECT

private slots:
    // CreateFailed stands for a folder that cannot be made, OpenFailed for something at the
    // store's path that cannot be used as a store.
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
        // The folder is made for every setup; some rows then point dir elsewhere, while db keeps
        // naming the file in this one.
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
            // Linux does not let even root make folders under /proc, so this row does not depend
            // on the user who runs the tests.
            dir = "/proc/mailbox-store-test";
        } else if (setup == "garbage") {
            before = std::string(5000, '\x5A') + "not a database";
            WriteAll(db, before);
        } else if (setup == "newer" || setup == "foreign") {
            // Both are proper SQLite files. One carries user_version 99, a number SQLite keeps for
            // the application; the other holds an unrelated table and has no version set.
            sqlite3* h = nullptr;
            QCOMPARE(sqlite3_open(db.toUtf8().constData(), &h), SQLITE_OK);
            sqlite3_exec(h, setup == "newer" ? "PRAGMA user_version = 99" : "CREATE TABLE other(x)", nullptr,
                         nullptr, nullptr);
            sqlite3_close(h);
            // Read only after the handle is closed, when SQLite has finished writing the file.
            before = ReadAll(db);
        } else if (setup == "store-dir") {
            QDir().mkpath(db);
        } else if (setup == "empty") {
            // SQLite takes a file of length zero for an empty database, so the store can still set
            // itself up in it.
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
            // Rows that put no file at db leave before empty, and there is nothing to compare.
            if (!before.empty())
                QCOMPARE(ReadAll(db), before); // left untouched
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
        // A raw connection goes round the store's own code, so only the schema can stop the
        // deletion.
        QCOMPARE(sqlite3_open(path.c_str(), &h), SQLITE_OK);
        // The fixture still has the store open; if it holds a lock, the statement waits up to five
        // seconds and does not fail at once.
        sqlite3_busy_timeout(h, 5000);
        // Without extended codes SQLite would return the plain SQLITE_CONSTRAINT, which does not
        // tell which kind of constraint was hit.
        sqlite3_extended_result_codes(h, 1);
        // SQLite enforces foreign keys per connection and leaves them off by default, so the
        // setting of the store's connection does not help this one.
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
        ids.reserve(300);
        for (int i = 0; i < 300; ++i)
            ids.push_back(fx.Add(inbox, Numbered(i)));
        // Every second message goes, which leaves free space in the file to compact. The 150 with
        // an odd index stay, among them 1 and 299, which are read below.
        for (std::size_t i = 0; i < ids.size(); i += 2)
            QVERIFY(fx.messages->PermanentlyDeleteMessage(inbox, ids[i]));
        // Both threads use this flag while they run, so it is atomic. The plain bool compacted is
        // read only after join, which orders it after the worker's write.
        std::atomic<bool> done{false};
        bool compacted = false;
        std::thread worker([&] {
            compacted = fx.store.Compact();
            done = true;
        });
        std::uint32_t total = 0, unread = 0;
        int reads = 0;
        // Reads go on through the same store object for as long as the worker compacts, and each
        // of them has to succeed.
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
        // Had the compaction ended before the loop began, no read would have run beside it and the
        // test would have shown nothing.
        QVERIFY(reads > 0);
    }

    // Another process commits to the same store (maileng import while the mailbox runs): the
    // listeners hear of it as of this store's own changes, and of their own changes only once.
    void foreignChangesReachTheListeners()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        const FolderID inbox = fx.store.Special(FK_INBOX);
        CRecorderWnd rec;
        QVERIFY(fx.store.MessageListeners().Add(&rec, inbox));
        QVERIFY(fx.store.FolderListeners().Add(&rec));
        const MessageID first = fx.Add(inbox, MakeMail("a@example.org", "me@example.org", "first", "1"));
        const MessageID gone = fx.Add(inbox, MakeMail("a@example.org", "me@example.org", "gone", "2"));
        Drain();
        // Delivers and discards the notices of the two messages just added, so that the counts
        // below see only what the second connection causes.
        rec.log.clear();

        CMailStore other; // its own connection, as another process has
        QCOMPARE(other.Open(fx.dir.path().toStdString()), CMailStore::EOpenResult::Opened);
        const std::string raw = MakeMail("b@example.org", "me@example.org", "from outside", "3");
        MessageID added = INVALID_MESSAGE_ID;
        QVERIFY(other.Insert(inbox, CMailStore::FieldsFromRaw(raw), raw, added));
        QVERIFY(other.SetUnread(inbox, {first}, false));
        QVERIFY(other.Destroy(inbox, {gone}));
        FolderID work = INVALID_FOLDER_ID;
        QVERIFY(other.CreateFolder(other.Special(FK_ROOT), "Work", work));
        // Counts notices instead of just finding one, so a change announced twice gives 2 and
        // fails. INVALID_MESSAGE_ID as the message matches every message.
        const auto has = [&](std::uint32_t msg, FolderID folder, MessageID message) {
            return std::count_if(rec.log.begin(), rec.log.end(), [&](const TDelivered& d) {
                return d.msg == msg && d.folder == folder &&
                       (message == INVALID_MESSAGE_ID || d.message == message);
            });
        };
        // The comma expression drains the queue on each try, for up to 1500 ms. The folder was
        // created last, so its notice is the one to wait for; the checks after it do not wait.
        QTRY_VERIFY_WITH_TIMEOUT((Drain(), has(WM_ME_FOLDER_ADDED, work, INVALID_MESSAGE_ID) == 1), 1500);
        QCOMPARE(has(WM_ME_MESSAGE_ADDED, inbox, added), 1);
        QCOMPARE(has(WM_ME_MESSAGE_UNREAD_CHANGED, inbox, first), 1);
        QCOMPARE(has(WM_ME_MESSAGE_REMOVED, inbox, gone), 1);
        // The insertion, the read mark and the removal all concern unread messages of the Inbox,
        // yet one notice with the final count is expected.
        QCOMPARE(has(WM_ME_UNREAD_COUNT_CHANGED, inbox, INVALID_MESSAGE_ID), 1);
        std::uint32_t total = 0, unread = 0;
        QVERIFY(fx.store.Counts(inbox, total, unread));
        // Two messages, one added and one destroyed, make 2. Of these "first" was marked read, so
        // only the added one is unread.
        QCOMPARE(total, 2u);
        QCOMPARE(unread, 1u);

        rec.log.clear();
        const MessageID own = fx.Add(inbox, MakeMail("a@example.org", "me@example.org", "own", "4"));
        // Its notice shows that the store has looked at the log of outside changes again; by then
        // its own addition must not have been announced a second time.
        QVERIFY(other.SetUnread(inbox, {added}, false)); // one foreign change after it
        QTRY_VERIFY_WITH_TIMEOUT((Drain(), has(WM_ME_MESSAGE_UNREAD_CHANGED, inbox, added) == 1), 1500);
        QCOMPARE(has(WM_ME_MESSAGE_ADDED, inbox, own), 1);
        // The listener lists hold a plain pointer to rec, which is destroyed before fx, so it is
        // taken out of them first.
        fx.store.MessageListeners().Remove(&rec, inbox);
        fx.store.FolderListeners().Remove(&rec);
    }

    // Killed at random moments while it moves, copies, deletes or saves a draft, 20 times each:
    // the store opens, and holds what it held after the acknowledged changes, or after one more
    // (the change in flight), whole and never twice.
    void killedChangesLoseAndDuplicateNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("folder moves") << int(EKillKind::Move);
        QTest::newRow("copies") << int(EKillKind::Copy);
        QTest::newRow("deletes") << int(EKillKind::Delete);
        QTest::newRow("draft saves") << int(EKillKind::Draft);
    }
    void killedChangesLoseAndDuplicateNothing()
    {
        QFETCH(int, kind);
        const auto k = static_cast<EKillKind>(kind);
        // The parent waits for at most 29 reports before the kill, so 400 messages make it
        // unlikely that the child runs out of work.
        const int messages = k == EKillKind::Delete ? 400 : kKillMessages;
        // The seed is fixed per kind, so each run uses the same report counts and delays. Where in
        // a change the kill lands still depends on scheduling.
        QRandomGenerator rng(42 + kind);
        for (int trial = 0; trial < 20; ++trial) {
            QTemporaryDir tmp;
            const std::string dir = tmp.path().toStdString();
            std::vector<MessageID> ids;
            MessageID draft = INVALID_MESSAGE_ID;
            FolderID other = INVALID_FOLDER_ID;
            {
                // This store is closed before the fork, because a SQLite connection must not be
                // carried into a child process. The child and later the parent open their own.
                CMailStore store;
                QCOMPARE(store.Open(dir), CMailStore::EOpenResult::Opened);
                CMessageMgr mgr(store);
                QVERIFY(store.CreateFolder(store.Special(FK_ROOT), "Other", other));
                for (int n = 0; n < messages; ++n) {
                    ids.push_back(INVALID_MESSAGE_ID);
                    QVERIFY(mgr.AddRawMessageToFolder(Numbered(n), store.Special(FK_INBOX), ids.back()));
                }
                CMessageInfo record;
                record.SetSender({"Me", "me@example.org"});
                record.SetSubject("draft v-1");
                QVERIFY(mgr.CreateDraftInFolder(record, "first", {}, store.Special(FK_DRAFTS), draft));
            }
            int acks[2];
            QCOMPARE(::pipe(acks), 0);
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                ::close(acks[0]);
                CMailStore store;
                // The child leaves through _exit, which skips the exit handlers and output buffers
                // it inherited from the test process.
                if (store.Open(dir) != CMailStore::EOpenResult::Opened)
                    ::_exit(2);
                CMessageMgr mgr(store);
                const FolderID inbox = store.Special(FK_INBOX), drafts = store.Special(FK_DRAFTS);
                std::vector<int> at(3, 0); // where each batch is: 0 the Inbox, 1 the other folder
                // Deletion ends after the last message; the other kinds go on until the kill.
                for (int i = 0; k != EKillKind::Delete || i < messages; ++i) {
                    bool ok = false;
                    MessageID made = INVALID_MESSAGE_ID;
                    if (k == EKillKind::Move) {
                        // Operation 4 takes batch 1, ids 4 to 7. Operation 1 had moved it to the
                        // other folder, so at[1] is 1 and it goes back to the Inbox.
                        const int batch = i % 3;
                        const std::vector<MessageID> moved(ids.begin() + std::ptrdiff_t{batch} * 4,
                                                           ids.begin() + std::ptrdiff_t{batch} * 4 + 4);
                        ok = store.Move(at[batch] ? other : inbox, moved, at[batch] ? inbox : other);
                        at[batch] ^= 1;
                    } else if (k == EKillKind::Copy) {
                        ok = mgr.CopyMessage(inbox, ids[i % messages], other, made);
                    } else if (k == EKillKind::Delete) {
                        ok = mgr.DeleteMessage(inbox, ids[i]);
                    } else {
                        CMessageInfo record;
                        record.SetSender({"Me", "me@example.org"});
                        record.SetSubject("draft v" + std::to_string(i));
                        ok = mgr.ReplaceDraftInFolder(record, "body of version " + std::to_string(i), {},
                                                      drafts, draft, made);
                        // Replacing a draft gives it a new id, which the next operation has to
                        // name.
                        draft = made;
                    }
                    // Reported only after the change has returned, so the parent's count is not
                    // ahead of the store. Any failure ends the child with code 3, which the parent
                    // can tell from its own kill.
                    if (!ok || ::write(acks[1], &i, sizeof i) != sizeof i)
                        ::_exit(3);
                }
                ::_exit(0);
            }
            ::close(acks[1]);
            // bounded excludes its upper limit, so this is 1 to 29.
            const int wanted = static_cast<int>(rng.bounded(1, 30));
            int done = 0, n = 0;
            while (done < wanted && ::read(acks[0], &n, sizeof n) == sizeof n)
                ++done;
            ::usleep(static_cast<useconds_t>(rng.bounded(1500)));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            // The child is dead and the parent has closed its own writing end, so read returns 0
            // once the pipe is empty and the loop ends.
            while (::read(acks[0], &n, sizeof n) == sizeof n)
                ++done; // acknowledged before the kill landed
            ::close(acks[0]);
            // A normal exit with code 0 can only be a Delete child that got through its messages
            // before the signal.
            QVERIFY2(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0),
                     qPrintable(QString("trial %1: the child failed on its own").arg(trial)));

            CMailStore store;
            QCOMPARE(store.Open(dir), CMailStore::EOpenResult::Opened); // passed the integrity check
            CMessageMgr mgr(store);
            const FolderID folders[4] = {store.Special(FK_INBOX), other, store.Special(FK_TRASH),
                                         store.Special(FK_DRAFTS)};
            TFolderSubjects seen;
            for (int f = 0; f < 4; ++f) {
                for (MessageID id : mgr.GetMessageIDs(folders[f])) {
                    auto info = mgr.GetMessageInfo(folders[f], id);
                    QVERIFY(info);
                    const std::string subject(info->GetSubject());
                    seen[f].push_back(subject);
                    std::string raw;
                    QVERIFY(mgr.GetRawMessage(folders[f], id, raw));
                    // The first three folders hold numbered messages, and "number " and "draft v"
                    // are both seven characters long: "number 12" gives 12. The draft from the
                    // setup has the body "first" and is accepted by its subject.
                    if (f < 3)
                        QCOMPARE(raw, Numbered(std::stoi(subject.substr(7))));
                    else
                        QVERIFY(raw.find("body of version " + subject.substr(7)) != std::string::npos ||
                                subject == "draft v-1");
                }
                std::sort(seen[f].begin(), seen[f].end());
            }
            // With 7 reports the child may have died inside change 8 or between committing and
            // reporting it, so the state after 7 or after 8 is right, and nothing between them.
            QVERIFY2(seen == ExpectedAfter(k, done, messages) || seen == ExpectedAfter(k, done + 1, messages),
                     qPrintable(QString("trial %1: not the store after %2 or %3 changes")
                                    .arg(trial)
                                    .arg(done)
                                    .arg(done + 1)));
        }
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
            // The loop has no end of its own; the child stops by the kill or by a failure, which
            // has an exit code.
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
        // Stops at number 40, so at least 41 messages have been stored before the kill.
        while (last < 40 && ::read(acks[0], &n, sizeof n) == sizeof n)
            last = n;
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        while (::read(acks[0], &n, sizeof n) == sizeof n)
            last = n; // acknowledged before the kill landed
        ::close(acks[0]);
        // Unlike in the trials above, the child cannot finish its work, so any normal exit is a
        // failure.
        QVERIFY(WIFSIGNALED(status));
        QVERIFY(last >= 40);

        CMailStore store;
        QCOMPARE(store.Open(dir), CMailStore::EOpenResult::Opened); // passed the integrity check
        CMailFolderTree tree(store);
        CMessageMgr mgr(store);
        const std::unordered_set<std::string> uidls = UidlsOf(store.KnownUidls("acct"));
        const std::vector<MessageID> ids = mgr.GetMessageIDs(tree.GetInboxFolderID());
        // Every acknowledged store survived; a UIDL exists exactly for each stored message.
        for (int k = 0; k <= last; ++k)
            QVERIFY2(uidls.count("u" + std::to_string(k)), qPrintable(QString::number(k)));
        // The message in flight may have been stored without a report, so the two counts are
        // compared with each other and not with last. A message without its UIDL, or the reverse,
        // would make them differ.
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
