// The store's search: the word index, how it is filled, and how Find uses it (see CMailStore.h).

#include "engine/mime/MimeMessage.h"
#include "engine/store/CMailStore.h"
#include "engine/store/SearchText.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

namespace {
using Clock = std::chrono::steady_clock;

// Extracting a message's words holds its source, its parse and its text at once: several times
// its size. A larger message is never indexed and stays for Find to read, as an unindexed one is,
// so the indexer's memory is bounded whatever arrives (a receive accepts messages of hundreds of
// megabytes). The same bound caps the sources of one batch together.
constexpr std::int64_t kLargestIndexed = std::int64_t{8} * 1024 * 1024;
// A query word matching more index terms than this narrows too little to be worth the lookups;
// the walk then reads messages instead (and usually meets a match soon, as such words are common).
constexpr std::size_t kMaxTerms = 4000;
// Terms looked up per index query.
constexpr std::size_t kTermsPerQuery = 48;
constexpr auto kProgressEvery = std::chrono::milliseconds(50);

// Subject and body of the folded search text, compared apart so a match never spans the two.
bool TextContains(const std::string& folded, const std::string& q)
{
    const std::size_t nl = folded.find('\n');
    if (nl == std::string::npos)
        return folded.find(q) != std::string::npos;
    const std::string_view all(folded);
    return all.substr(0, nl).find(q) != std::string_view::npos ||
           all.substr(nl + 1).find(q) != std::string_view::npos;
}

// What the index says about a query, read in one snapshot: the messages it does not hold yet,
// and (when a word of the query narrows) the messages that can contain the query at all.
struct TIndexAnswer
{
    std::unordered_set<std::int64_t> unindexed;
    bool narrowed = false;
    std::unordered_set<std::int64_t> candidates;
    bool exact = false; // a candidate surely matches
};

// The index terms matching one query word, or nothing when there are too many.
std::optional<std::vector<std::string>> TermsFor(CSqlDb& db, const SearchText::TQuery::TWord& w)
{
    std::vector<std::string> terms;
    using M = SearchText::TQuery::EMatch;
    if (w.match == M::Exact) {
        CSqlStmt st = db.Prepare("SELECT term FROM search_terms WHERE term = ?");
        st.Bind(1, w.text);
        while (st.Step())
            terms.push_back(st.Text(0));
        return terms;
    }
    // UTF-8 never holds 0xFF, so every term with the prefix sorts below prefix + 0xFF.
    CSqlStmt st = w.match == M::Prefix
                      ? db.Prepare("SELECT term FROM search_terms WHERE term >= ?1 AND term < ?2")
                      : db.Prepare("SELECT term FROM search_terms");
    if (w.match == M::Prefix)
        st.Bind(1, w.text).Bind(2, w.text + '\xFF');
    while (st.Step()) {
        const std::string_view term = st.View(0);
        if (SearchText::TermMatches(term, w)) {
            if (terms.size() == kMaxTerms)
                return std::nullopt;
            terms.emplace_back(term);
        }
    }
    return terms;
}

TIndexAnswer AskIndex(CSqlDb& db, FolderID folder, const SearchText::TQuery& query)
{
    TIndexAnswer a;
    CSqlReadTxn snapshot(db);
    {
        CSqlStmt st = db.Prepare(
            "SELECT id FROM messages INDEXED BY messages_unindexed WHERE folder = ? AND indexed = 0");
        st.Bind(1, static_cast<std::int64_t>(folder));
        while (st.Step())
            a.unindexed.insert(st.Int(0));
    }
    // The word with the fewest terms narrows; the others are left to the comparison.
    std::optional<std::vector<std::string>> best;
    for (const auto& w : query.words) {
        std::optional<std::vector<std::string>> terms = TermsFor(db, w);
        if (terms && (!best || terms->size() < best->size()))
            best = std::move(terms);
    }
    if (!best)
        return a;
    a.narrowed = true;
    a.exact = query.indexAnswers;
    for (std::size_t i = 0; i < best->size(); i += kTermsPerQuery) {
        // Terms hold word characters only, so quoting them is enough to make each one string.
        std::string match;
        for (std::size_t k = i; k < std::min(best->size(), i + kTermsPerQuery); ++k) {
            if (!match.empty())
                match += " OR ";
            match += '"' + (*best)[k] + '"';
        }
        CSqlStmt st = db.Prepare("SELECT rowid FROM search WHERE search MATCH ?");
        st.Bind(1, match);
        while (st.Step())
            a.candidates.insert(st.Int(0));
    }
    return a;
}
} // namespace

std::ptrdiff_t CMailStore::SearchIds(FolderID folder, const std::string& text,
                                     const std::vector<MessageID>& ids, bool firstOnly,
                                     const std::atomic<bool>* cancel, const TSearchProgress& progress,
                                     std::vector<std::size_t>* all) const
{
    const std::string q = SearchText::Fold(text);
    std::string path;
    {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        if (q.empty() || !m_db.IsOpen() || !m_folders.count(folder))
            return kNoMatch;
        path = m_path;
    }
    const SearchText::TQuery query = SearchText::ParseQuery(q);
    TIndexAnswer index;
    {
        CSqlDb db;
        if (db.Open(path, SQLITE_OPEN_READONLY) != SQLITE_OK)
            return kNoMatch;
        try {
            index = AskIndex(db, folder, query);
        } catch (const CSqlError&) {
            index = TIndexAnswer{}; // unreadable index: read every message
            CSqlStmt st = db.Prepare("SELECT id FROM messages WHERE folder = ?");
            st.Bind(1, static_cast<std::int64_t>(folder));
            while (st.Step())
                index.unindexed.insert(st.Int(0));
        }
    }
    auto mustRead = [&](MessageID id) {
        return index.unindexed.count(id) || !index.narrowed || (index.candidates.count(id) && !index.exact);
    };
    auto surely = [&](MessageID id) {
        return !index.unindexed.count(id) && index.narrowed && index.exact && index.candidates.count(id);
    };
    std::size_t toRead = 0;
    for (MessageID id : ids)
        toRead += mustRead(id);
    std::size_t read = 0;
    Clock::time_point lastReport = Clock::now();
    if (progress)
        progress(0, toRead);
    std::ptrdiff_t first = kNoMatch;
    for (std::size_t pos = 0; pos < ids.size(); ++pos) {
        if (cancel && cancel->load())
            return kCancelled;
        const MessageID id = ids[pos];
        bool match = surely(id);
        if (!match && mustRead(id)) {
            std::string raw;
            // A message gone since the list was taken does not match.
            match = Raw(folder, id, raw) && TextContains(SearchText::Fold(mime::TextForSearch(raw)), q);
            ++read;
            if (progress && Clock::now() - lastReport >= kProgressEvery) {
                lastReport = Clock::now();
                progress(read, toRead);
            }
        }
        if (!match)
            continue;
        if (first == kNoMatch)
            first = static_cast<std::ptrdiff_t>(pos);
        if (all)
            all->push_back(pos);
        if (firstOnly)
            break;
    }
    if (progress)
        progress(toRead, toRead);
    return first;
}

std::ptrdiff_t CMailStore::FindFirst(FolderID folder, const std::string& text,
                                     const std::vector<MessageID>& ids, const std::atomic<bool>* cancel,
                                     const TSearchProgress& progress) const
{
    return SearchIds(folder, text, ids, true, cancel, progress, nullptr);
}

std::vector<MessageID> CMailStore::Find(FolderID folder, const std::string& text,
                                        std::optional<MessageID> only) const
{
    std::vector<MessageID> ids;
    if (only) {
        if (State(folder, *only))
            ids.push_back(*only);
    } else {
        ids = MessageIds(folder);
    }
    std::vector<std::size_t> hits;
    SearchIds(folder, text, ids, false, nullptr, {}, &hits);
    std::vector<MessageID> out;
    out.reserve(hits.size());
    for (std::size_t pos : hits)
        out.push_back(ids[pos]);
    std::sort(out.begin(), out.end());
    return out;
}

void CMailStore::CloseIndexConnection()
{
    std::lock_guard<std::mutex> ik(m_indexMutex);
    m_indexDb.Close();
    m_indexPath.clear();
}

std::size_t CMailStore::IndexSomePending(std::size_t limit)
{
    if (limit == 0)
        return 0;
    std::lock_guard<std::mutex> ik(m_indexMutex);
    std::string path;
    {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        if (m_db.IsOpen() && !m_readOnly)
            path = m_path;
    }
    if (path.empty()) {
        m_indexDb.Close();
        m_indexPath.clear();
        return 0;
    }
    try {
        if (!m_indexDb.IsOpen() || m_indexPath != path) {
            m_indexDb.Close();
            m_indexPath.clear();
            if (m_indexDb.Open(path, SQLITE_OPEN_READWRITE) != SQLITE_OK) {
                m_indexDb.Close();
                return 0;
            }
            // As the store's own connection: a commit is safe in the log without waiting for the disk.
            m_indexDb.Exec("PRAGMA synchronous = NORMAL");
            m_indexPath = path;
        }
        return IndexBatch(limit);
    } catch (const std::exception&) {
        // The batch rolled back with its transaction; the next call starts on a fresh connection.
        m_indexDb.Close();
        m_indexPath.clear();
        return 0;
    }
}

std::size_t CMailStore::IndexBatch(std::size_t limit)
{
    struct TItem
    {
        std::int64_t id = 0;
        std::string raw;
        std::string text;
        bool parsed = false; // under readMutex
    };
    std::vector<TItem> batch(limit);
    // The parse is most of the cost: a few threads share it, each taking the next message as soon
    // as it has been read, and each message is written as soon as it is parsed, so reading and
    // writing overlap the parsing.
    std::mutex readMutex;
    std::condition_variable readCv;
    std::condition_variable parsedCv;
    std::size_t ready = 0;
    bool readingDone = false;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (;;) {
            const std::size_t i = next++;
            {
                std::unique_lock<std::mutex> lk(readMutex);
                readCv.wait(lk, [&] { return i < ready || readingDone; });
                if (i >= ready)
                    return;
            }
            TItem& item = batch[i];
            item.text = SearchText::DistinctWords(SearchText::Fold(mime::TextForSearch(item.raw)));
            std::string().swap(item.raw);
            {
                std::lock_guard<std::mutex> lk(readMutex);
                item.parsed = true;
            }
            parsedCv.notify_one();
        }
    };
    const std::size_t threads =
        std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, std::min<std::size_t>(8, limit));
    std::vector<std::thread> pool;
    struct TJoin
    {
        std::vector<std::thread>& pool;
        std::mutex& m;
        std::condition_variable& cv;
        bool& done;
        ~TJoin()
        {
            {
                std::lock_guard<std::mutex> lk(m);
                done = true;
            }
            cv.notify_all();
            for (std::thread& t : pool)
                t.join();
        }
    } join{pool, readMutex, readCv, readingDone};
    for (std::size_t t = 0; t < threads; ++t)
        pool.emplace_back(work);
    {
        // In id order, which is the order the sources were stored in.
        // length() of a blob is read from its header, not by loading it.
        static const std::string sql =
            std::string("SELECT m.id, ") + CSourcePacks::kSourceColumns +
            ", CASE WHEN s.pack IS NULL THEN length(s.raw) ELSE s.pack_length END AS size"
            " FROM messages m INDEXED BY messages_unindexed JOIN sources s ON s.id = m.id "
            "WHERE m.indexed = 0 AND size <= ? ORDER BY m.id LIMIT ?";
        CSqlStmt st = m_indexDb.Prepare(sql.c_str());
        st.Bind(1, kLargestIndexed).Bind(2, static_cast<std::int64_t>(limit));
        std::int64_t bytes = 0;
        for (std::size_t n = 0; n < limit && bytes < kLargestIndexed && st.Step(); ++n) {
            bytes += st.Int(6);
            batch[n].id = st.Int(0);
            batch[n].raw = m_packs.SourceForIndex(st, 1);
            {
                std::lock_guard<std::mutex> lk(readMutex);
                ready = n + 1;
            }
            readCv.notify_one();
        }
    }
    std::size_t count = 0;
    {
        std::lock_guard<std::mutex> lk(readMutex);
        readingDone = true;
        count = ready;
    }
    readCv.notify_all();
    if (count == 0)
        return 0;

    // The store's watcher takes any commit of another connection for another program's change and
    // rereads every message. This commit changes no message it tells about: when nothing else
    // was committed since the watcher's last look (checked as the transaction begins and keeps
    // other writers out) and nothing after this commit, the watcher is told it has seen this one.
    // The store's lock is taken first, as every caller takes it before SQLite's write lock, and
    // the write lock is only tried under it: another program's writer must not keep the lock held.
    std::optional<CSqlTxn> txn;
    bool othersPending = true;
    {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        sqlite3_busy_timeout(m_indexDb.Handle(), 0);
        try {
            txn.emplace(m_indexDb);
            othersPending = !m_db.IsOpen() || m_db.DataVersion() != m_dataVersion;
        } catch (const CSqlError&) {
        }
        sqlite3_busy_timeout(m_indexDb.Handle(), CSqlDb::kBusyTimeoutMs);
    }
    if (!txn)
        txn.emplace(m_indexDb);
    // Another connection's commit shows in this counter: it stays as it is now only while nobody
    // else commits.
    const std::int64_t mine = m_indexDb.DataVersion();
    for (std::size_t i = 0; i < count; ++i) {
        const TItem& item = batch[i];
        {
            std::unique_lock<std::mutex> lk(readMutex);
            parsedCv.wait(lk, [&] { return item.parsed; });
        }
        m_indexDb.Prepare("UPDATE messages SET indexed = 1 WHERE id = ? AND indexed = 0")
            .Bind(1, item.id)
            .Run();
        // Gone or indexed meanwhile: nothing to add (words twice would only waste room).
        if (m_indexDb.Changes() != 1)
            continue;
        m_indexDb.Prepare("INSERT INTO search(rowid, text) VALUES (?, ?)")
            .Bind(1, item.id)
            .Bind(2, item.text)
            .Run();
    }
    txn->Commit();
    if (!othersPending) {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        if (m_db.IsOpen() && m_indexDb.DataVersion() == mine)
            m_dataVersion = m_db.DataVersion();
    }
    return count;
}

std::size_t CMailStore::PendingIndexCount() const
{
    std::size_t n = 0;
    const_cast<CMailStore*>(this)->Guard([&] {
        CSqlStmt st =
            m_db.Prepare("SELECT count(*) FROM messages INDEXED BY messages_unindexed WHERE indexed = 0");
        if (st.Step())
            n = static_cast<std::size_t>(st.Int(0));
        return true;
    });
    return n;
}
