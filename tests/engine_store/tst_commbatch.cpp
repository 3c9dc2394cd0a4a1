// What the receive and send runs rely on in the store: batches of received mail committed all or
// nothing, and Outbox messages a crashed send left locked.

#include "StoreTestUtil.h"
#include "engine/comm/CProfileLock.h"

#include <QFileInfo>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
// The UIDL goes into the subject, and MakeMail hashes subject and body into the Message-ID, so
// different UIDLs give different mails. The body starts with a dot so that a comparison of raw
// text shows whether leading dots survive storage.
std::vector<TReceivedMail> Items(std::initializer_list<const char*> uidls)
{
    std::vector<TReceivedMail> out;
    for (const char* u : uidls)
        out.push_back(
            {u, MakeMail("s@example.org", "me@example.org", std::string("uidl ") + u, ".dot line\r\nbody")});
    return out;
}
} // namespace

class TestCommBatch : public QObject
{
    Q_OBJECT

private slots:
    void receivedBatchIsAllOrNothing()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        CMailStore& store = fx.store;
        const FolderID inbox = store.Special(FK_INBOX);

        FolderID folder = INVALID_FOLDER_ID;
        std::vector<MessageID> ids;
        const auto first = Items({"u1", "u2", "u3"});
        QVERIFY(AddReceivedMails(store, "acct", first, folder, ids));
        QCOMPARE(folder, inbox);
        QCOMPARE(ids.size(), std::size_t(3));
        // The mails reach the pack in pieces, so comparing the raw text shows they were joined
        // again without loss and that ids follow the order of the items.
        for (std::size_t i = 0; i < ids.size(); ++i) {
            std::string raw;
            QVERIFY(store.Raw(inbox, ids[i], raw));
            QCOMPARE(raw, first[i].raw);
        }

        // Known before, and twice in one batch: stored once, reported as known.
        QVERIFY(AddReceivedMails(store, "acct", Items({"u3", "u4", "u4"}), folder, ids));
        // u3 came with the first batch and the second u4 repeats its neighbour, so the middle item
        // alone gets an id.
        QVERIFY(ids[0] == INVALID_MESSAGE_ID && ids[1] != INVALID_MESSAGE_ID && ids[2] == INVALID_MESSAGE_ID);
        // The same UIDL on another account is another message.
        QVERIFY(AddReceivedMails(store, "other", Items({"u1"}), folder, ids));
        QVERIFY(ids[0] != INVALID_MESSAGE_ID);

        // A failure in the middle of a batch takes back its first part too.
        RefuseUidl(store.GetPath(), "bad");
        QVERIFY(!AddReceivedMails(store, "acct", Items({"u5", "bad", "u6"}), folder, ids));
        // ids still holds the valid id of the previous call when the failing one starts, so this
        // also checks that the call does not leave old results behind.
        QVERIFY(std::all_of(ids.begin(), ids.end(), [](MessageID id) { return id == INVALID_MESSAGE_ID; }));
        // If u5 stayed known after the rollback, a later receive would take it for stored and the
        // mail would be missed.
        QCOMPARE(UidlsOf(store.KnownUidls("acct")),
                 (std::unordered_set<std::string>{"u1", "u2", "u3", "u4"}));
        std::uint32_t total = 0, unread = 0;
        QVERIFY(store.Counts(inbox, total, unread));
        // Five are u1 to u4 of "acct" plus u1 of "other"; u5 left no message behind.
        QCOMPARE(total, 5u);
        QCOMPARE(store.MessageIds(inbox).size(), std::size_t(5));

        // What was committed is there after a reopen.
        const std::string dir = fx.dir.path().toStdString();
        store.Close();
        QCOMPARE(store.Open(dir), CMailStore::EOpenResult::Opened);
        QCOMPARE(store.MessageIds(inbox).size(), std::size_t(5));
        QCOMPARE(UidlsOf(store.KnownUidls("other")), (std::unordered_set<std::string>{"u1"}));
    }

    // Receiving leaves copying the log into the database to a thread of its own: that copy must
    // really happen in the pause after the batches, not only when the store closes.
    void logIsCopiedBackInThePauseAfterBatches()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        const QString db = QString::fromStdString(fx.store.GetPath());
        // The size is that of the database file itself; committed data still waiting in the log
        // does not count towards it.
        const qint64 before = QFileInfo(db).size();
        FolderID folder = INVALID_FOLDER_ID;
        std::vector<MessageID> ids;
        for (int batch = 0; batch < 4; ++batch) {
            std::vector<TReceivedMail> items;
            items.reserve(8);
            for (int i = 0; i < 8; ++i)
                items.push_back(
                    {"b" + std::to_string(batch) + "-" + std::to_string(i),
                     MakeMail("s@example.org", "me@example.org", "big", std::string(100000, 'x'))});
            QVERIFY(AddReceivedMails(fx.store, "acct", items, folder, ids));
        }
        // The bodies add up to 4 * 8 * 100000 = 3200000 bytes, so growth beyond 3000000 means
        // nearly all of them were copied. The store is still open here, which rules out the copy
        // made at closing.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(db).size() > before + 3000000, 10000);
    }

    void lockedOutboxMessagesWaitAgainAtOpen_data()
    {
        QTest::addColumn<bool>("senderAlive");
        QTest::addColumn<std::uint32_t>("expected");
        QTest::newRow("left by a crashed send") << false << std::uint32_t(MS_WAITING);
        QTest::newRow("in flight in another program") << true << std::uint32_t(MS_LOCKED);
    }
    void lockedOutboxMessagesWaitAgainAtOpen()
    {
        QFETCH(bool, senderAlive);
        QFETCH(std::uint32_t, expected);
        QTemporaryDir dir;
        const std::string path = dir.path().toStdString();
        MessageID locked = INVALID_MESSAGE_ID, waiting = INVALID_MESSAGE_ID, draft = INVALID_MESSAGE_ID;
        {
            // The inner scope closes this store before the next one opens, so the states checked
            // later have come through the database.
            CMailStore store;
            QCOMPARE(store.Open(path), CMailStore::EOpenResult::Opened);
            TStoredFields f =
                CMailStore::FieldsFromRaw(MakeMail("me@example.org", "a@example.org", "out", "x"));
            f.state = MS_WAITING;
            QVERIFY(store.Insert(store.Special(FK_OUTBOX), f, "raw", waiting));
            QVERIFY(store.Insert(store.Special(FK_OUTBOX), f, "raw", locked));
            QVERIFY(store.SetOutboxState(locked, MS_LOCKED));
            f.state = MS_DRAFT;
            QVERIFY(store.Insert(store.Special(FK_DRAFTS), f, "raw", draft));
        }
        // An flock belongs to the open file description, so a lock taken through this descriptor
        // conflicts with one the store tries through its own, even within one process.
        const int fd =
            ::open((path + "/" + CProfileLock::kSendFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        if (senderAlive)
            QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        CMailStore store;
        // The descriptor must stay open until Open returns: closing it drops the lock, and the
        // sender would then look dead.
        QCOMPARE(store.Open(path), CMailStore::EOpenResult::Opened);
        ::close(fd);
        QCOMPARE(store.State(store.Special(FK_OUTBOX), locked), std::optional<std::uint32_t>(expected));
        QCOMPARE(store.State(store.Special(FK_OUTBOX), waiting), std::optional<std::uint32_t>(MS_WAITING));
        QCOMPARE(store.State(store.Special(FK_DRAFTS), draft), std::optional<std::uint32_t>(MS_DRAFT));
        const std::vector<MessageID> toSend = store.OutboxWaiting();
        // With a live sender just the waiting message is listed; after a crash the formerly locked
        // one joins it. The draft counts in neither case.
        QCOMPARE(toSend.size(), senderAlive ? std::size_t(1) : std::size_t(2));
    }
};

QTEST_GUILESS_MAIN(TestCommBatch)
#include "tst_commbatch.moc"
