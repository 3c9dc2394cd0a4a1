#include "engine/store/BatchImport.h"

#include "config/FileUtil.h"
#include "engine/store/DiskFull.h"
#include "engine/store/MailStoreImpl.h"
#include "engine/store/SourceChecksum.h"
#include "engine/store/SqlDb.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

// Messages waiting to be parsed or stored at most; Add blocks beyond it.
constexpr std::size_t kInFlight = 4096;
// An open transaction holds the store's write lock: it is committed this soon even when the
// caller feeds slowly, so the program using the store is never kept waiting long.
constexpr auto kMaxTxnAge = std::chrono::milliseconds(300);
// How much is stored between restarts of the log (see WaitForLogRestart).
constexpr std::uint64_t kLogRestartBytes = 48u << 20;
// Failures remembered by text (all are counted).
constexpr std::size_t kFailureTexts = 100;

// The columns written, which must all exist; any other required column without a default means
// a layout this code does not know.
const char* const kMessageColumns[] = {"folder",      "state",       "unread",  "has_att", "body_type",
                                       "received",    "header_date", "sent",    "size",    "has_sender",
                                       "sender_name", "sender_addr", "to_list", "cc_list", "bcc_list",
                                       "subject",     "message_id",  "indexed"};
const char* const kSourceColumns[] = {"id", "raw", "crc"};

bool KnowsTable(CSqlDb& db, const char* table, const char* const* columns, std::size_t count)
{
    std::set<std::string> mine(columns, columns + count);
    std::set<std::string> present;
    const std::string sql = std::string("PRAGMA table_info(") + table + ")";
    CSqlStmt st = db.Prepare(sql.c_str());
    while (st.Step()) {
        const std::string name = st.Text(1);
        present.insert(name);
        const bool required = st.Int(3) != 0 && st.IsNull(4) && st.Int(5) == 0;
        if (required && !mine.count(name))
            return false;
    }
    return std::includes(present.begin(), present.end(), mine.begin(), mine.end());
}
} // namespace

struct CBatchImport::Impl
{
    struct Slot
    {
        std::string raw;
        MailDate received = NULL_MAIL_DATE;
        bool unread = true;
        bool parsed = false;
        std::uint32_t crc = 0;
        std::string origin;
        TStoredFields fields;
        std::string searchText; // folded, for the search index
    };

    CSqlDb db;
    FolderID folder = INVALID_FOLDER_ID;

    std::mutex mutex;
    std::condition_variable parseCv;         // work for the parsers
    std::condition_variable writeCv;         // the oldest message is parsed, or input ended
    std::condition_variable spaceCv;         // room for Add
    std::deque<std::unique_ptr<Slot>> order; // what waits to be stored, in the order given
    std::deque<Slot*> toParse;
    bool closing = false;
    std::vector<std::thread> parsers;
    std::thread writer;
    std::thread checkpointer;
    std::string path;
    std::condition_variable checkpointCv;
    bool writerDone = false;
    std::uint64_t commits = 0;
    std::uint64_t backfilled = 0; // the last commit whose pages are all in the database
    std::condition_variable backfilledCv;
    std::uint64_t bytesSinceRestart = 0; // the writer's

    std::atomic<std::uint64_t> stored{0};
    std::atomic<std::uint64_t> handled{0};
    TResult result; // the writer's, read after it is joined

    void NoteFailure(const std::string& text)
    {
        ++result.failed;
        if (result.failures.size() < kFailureTexts)
            result.failures.push_back(text);
    }

    void ParseLoop()
    {
        for (;;) {
            Slot* s = nullptr;
            {
                std::unique_lock<std::mutex> lk(mutex);
                parseCv.wait(lk, [&] { return closing || !toParse.empty(); });
                if (toParse.empty())
                    return;
                s = toParse.front();
                toParse.pop_front();
            }
            // The MIME side never throws and never fails: a message it cannot read is kept as
            // plain text, as the message manager does.
            // The search index is filled here too, from the same parse: an import leaves nothing for
            // the background indexer to catch up on.
            s->fields = CMailStore::FieldsFromRaw(s->raw, &s->searchText);
            s->crc = CSourceChecksum::Of(s->raw);
            {
                std::lock_guard<std::mutex> lk(mutex);
                s->parsed = true;
            }
            writeCv.notify_one();
        }
    }

    void InsertOne(Slot& s)
    {
        s.fields.state = MS_ORDINARY;
        s.fields.unread = s.unread;
        s.fields.received = s.received;
        const std::int64_t id = mailstore::InsertMessageRow(db, folder, s.fields, s.raw.size(), true);
        db.Prepare("INSERT INTO sources(id, raw, crc) VALUES (?, ?, ?)")
            .Bind(1, id)
            .BindBlob(2, s.raw)
            .Bind(3, static_cast<std::int64_t>(s.crc))
            .Run();
        db.Prepare("INSERT INTO search(rowid, text) VALUES (?, ?)").Bind(1, id).Bind(2, s.searchText).Run();
    }

    // A transaction that begins when every page of the log is in the database writes the log
    // from its start again. Now and then the writer lets the checkpointer catch up for that, so
    // the log stays near kLogRestartBytes instead of growing to the size of the whole import.
    void WaitForLogRestart()
    {
        if (bytesSinceRestart < kLogRestartBytes)
            return;
        std::unique_lock<std::mutex> lk(mutex);
        // A reader of another program can hold old pages in the log; then go on without.
        backfilledCv.wait_for(lk, std::chrono::seconds(2), [&] { return backfilled == commits; });
        bytesSinceRestart = 0;
    }

    void WriteLoop()
    {
        bool inTxn = false;
        std::uint64_t inTxnCount = 0;
        Clock::time_point txnStart;
        auto commit = [&] {
            if (!inTxn)
                return;
            inTxn = false;
            try {
                db.Exec("COMMIT");
                result.imported += inTxnCount;
                {
                    std::lock_guard<std::mutex> lk(mutex);
                    ++commits;
                }
                checkpointCv.notify_one();
            } catch (const CSqlError& e) {
                try {
                    db.Exec("ROLLBACK");
                } catch (const CSqlError&) {
                }
                stored -= inTxnCount;
                for (std::uint64_t i = 0; i < inTxnCount; ++i)
                    NoteFailure(std::string("a transaction of ") + std::to_string(inTxnCount) +
                                " messages failed: " + e.what());
            }
            inTxnCount = 0;
        };

        for (;;) {
            std::unique_ptr<Slot> s;
            {
                std::unique_lock<std::mutex> lk(mutex);
                auto ready = [&] {
                    return (!order.empty() && order.front()->parsed) || (closing && order.empty());
                };
                while (!ready()) {
                    if (inTxn && Clock::now() - txnStart >= kMaxTxnAge) {
                        lk.unlock();
                        commit();
                        lk.lock();
                        continue;
                    }
                    writeCv.wait_for(lk, kMaxTxnAge);
                }
                if (order.empty())
                    break;
                s = std::move(order.front());
                order.pop_front();
            }
            spaceCv.notify_one();

            try {
                if (!inTxn) {
                    WaitForLogRestart();
                    db.Exec("BEGIN IMMEDIATE");
                    inTxn = true;
                    txnStart = Clock::now();
                }
                // One message's rows go in or stay out together, without undoing the others.
                db.Exec("SAVEPOINT one");
                try {
                    InsertOne(*s);
                    db.Exec("RELEASE one");
                    bytesSinceRestart += s->raw.size();
                    ++inTxnCount;
                    ++stored;
                } catch (const CSqlError& e) {
                    db.Exec("ROLLBACK TO one");
                    db.Exec("RELEASE one");
                    NoteFailure(s->origin + ": " + e.what());
                }
            } catch (const CSqlError& e) {
                // The transaction itself broke (BEGIN or the savepoint failed): what it held is lost.
                NoteFailure(s->origin + ": " + e.what());
                if (inTxn) {
                    try {
                        db.Exec("ROLLBACK");
                    } catch (const CSqlError&) {
                    }
                    stored -= inTxnCount;
                    for (std::uint64_t i = 0; i < inTxnCount; ++i)
                        NoteFailure(std::string("a transaction failed: ") + e.what());
                    inTxn = false;
                    inTxnCount = 0;
                }
            }
            ++handled;
            if (inTxnCount >= kBatchSize || (inTxn && Clock::now() - txnStart >= kMaxTxnAge))
                commit();
        }
        commit();
    }

    // Copies committed pages from the log into the database on its own connection while the
    // writer goes on (a passive checkpoint never blocks the writer). Once everything is copied,
    // the writer's next transaction starts the log from the beginning again.
    void CheckpointLoop()
    {
        CSqlDb ck;
        if (ck.Open(path, SQLITE_OPEN_READWRITE) != SQLITE_OK)
            return;
        try {
            // A connection learns that the file is in WAL mode on its first read.
            CSqlStmt touch = ck.Prepare("SELECT count(*) FROM sqlite_master");
            touch.Step();
        } catch (const CSqlError&) {
            return;
        }
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lk(mutex);
                checkpointCv.wait(lk, [&] { return writerDone || commits != seen; });
                if (commits == seen && writerDone)
                    return;
                seen = commits;
            }
            int logFrames = -1, copied = -1;
            const int rc = sqlite3_wal_checkpoint_v2(ck.Handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                                     &logFrames, &copied);
            // Busy or failing: the next commit tries again, Finish once more at the end.
            if (rc == SQLITE_OK && logFrames == copied) {
                {
                    std::lock_guard<std::mutex> lk(mutex);
                    backfilled = seen;
                }
                backfilledCv.notify_all();
            }
        }
    }

    void Stop()
    {
        {
            std::lock_guard<std::mutex> lk(mutex);
            closing = true;
        }
        parseCv.notify_all();
        writeCv.notify_all();
        for (std::thread& t : parsers)
            if (t.joinable())
                t.join();
        parsers.clear();
        if (writer.joinable())
            writer.join();
        {
            std::lock_guard<std::mutex> lk(mutex);
            writerDone = true;
        }
        checkpointCv.notify_all();
        if (checkpointer.joinable())
            checkpointer.join();
    }
};

CBatchImport::CBatchImport() : d(std::make_unique<Impl>()) {}

CBatchImport::~CBatchImport()
{
    d->Stop();
}

bool CBatchImport::Open(const std::string& dataDir, FolderID folder, std::string& error)
{
    const std::string path = dataDir + "/" + CMailStore::kFileName;
    struct stat sb
    {
    };
    if (::stat(path.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode)) {
        error = path + ": no mail store";
        return false;
    }
    const diskfull::TSideFiles sideFiles = diskfull::SideFiles(path);
    if (d->db.Open(path, SQLITE_OPEN_READWRITE) != SQLITE_OK) {
        error = path + ": " + d->db.LastError();
        d->db.Close();
        return false;
    }
    try {
        d->db.Exec("PRAGMA foreign_keys = ON");
        d->db.Exec("PRAGMA synchronous = NORMAL");
        // The log is folded into the database by a thread of its own (see CheckpointLoop), so
        // storing never waits for the second copy of every page.
        d->db.Exec("PRAGMA wal_autocheckpoint = 0");
        if (d->db.UserVersion() != CMailStore::kSchemaVersion)
            throw CSqlError(SQLITE_ERROR, "a mail store of another version");
        {
            CSqlStmt mode = d->db.Prepare("PRAGMA journal_mode");
            if (!mode.Step() || mode.Text(0) != "wal")
                throw CSqlError(SQLITE_ERROR, "the mail store is not in WAL mode");
        }
        if (!KnowsTable(d->db, "messages", kMessageColumns, std::size(kMessageColumns)) ||
            !KnowsTable(d->db, "sources", kSourceColumns, std::size(kSourceColumns)))
            throw CSqlError(SQLITE_ERROR, "a mail store layout the batch import does not know");
        CSqlStmt f = d->db.Prepare("SELECT kind FROM folders WHERE id = ?");
        f.Bind(1, static_cast<std::int64_t>(folder));
        if (!f.Step())
            throw CSqlError(SQLITE_NOTFOUND, "no such folder");
        if (f.Int(0) == FK_ROOT || f.Int(0) == FK_OUTBOX)
            throw CSqlError(SQLITE_MISUSE, "mail cannot be added to the root or the Outbox");
    } catch (const CSqlError& e) {
        error = path + ": " + e.what();
        d->db.Close();
        diskfull::RemoveMadeSideFiles(path, sideFiles); // e.g. a half-made -shm on a full disk
        return false;
    }
    d->folder = folder;
    const unsigned hw = std::max(2u, std::thread::hardware_concurrency());
    const unsigned n = std::min(4u, hw - 1);
    for (unsigned i = 0; i < n; ++i)
        d->parsers.emplace_back([this] { d->ParseLoop(); });
    d->path = path;
    d->writer = std::thread([this] { d->WriteLoop(); });
    d->checkpointer = std::thread([this] { d->CheckpointLoop(); });
    return true;
}

void CBatchImport::Add(std::string raw, MailDate received, bool unread, std::string origin)
{
    auto slot = std::make_unique<Impl::Slot>();
    slot->raw = std::move(raw);
    slot->received = received == NULL_MAIL_DATE ? FileUtil::Now() : received;
    slot->unread = unread;
    slot->origin = std::move(origin);
    {
        std::unique_lock<std::mutex> lk(d->mutex);
        d->spaceCv.wait(lk, [&] { return d->order.size() < kInFlight; });
        d->toParse.push_back(slot.get());
        d->order.push_back(std::move(slot));
    }
    d->parseCv.notify_one();
}

std::uint64_t CBatchImport::Stored() const
{
    return d->stored.load();
}

std::uint64_t CBatchImport::Handled() const
{
    return d->handled.load();
}

CBatchImport::TResult CBatchImport::Finish()
{
    d->Stop();
    if (d->db.IsOpen()) {
        try {
            // Folds the log into the database so the next open does not start with a large one.
            d->db.Exec("PRAGMA wal_checkpoint(PASSIVE)");
        } catch (const CSqlError&) {
        }
        d->db.Close();
    }
    return std::move(d->result);
}
