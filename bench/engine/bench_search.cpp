// Times the search index and Find on a profile filled by `maileng import`:
//  - the index's size against the corpus (target <= 0.5x);
//  - the background indexer from an empty index: messages per second (target >= 10,000), the
//    longest another caller waited for the store meanwhile (target < 100 ms) and the memory it
//    took (target < 100 MB);
//  - Find (the walk in the list's order, newest first) for several kinds of text, with the index
//    complete and with only half of it built (every match is found either way).
//
// Usage: mb_bench_search DATADIR CORPUS_BYTES

#include "engine/store/CMailStore.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

long PeakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

long RssKb()
{
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::int64_t IndexBytes(const std::string& dbPath)
{
    CSqlDb db;
    if (db.Open(dbPath, SQLITE_OPEN_READONLY) != SQLITE_OK)
        return -1;
    try {
        CSqlStmt st = db.Prepare("SELECT sum(pgsize) FROM dbstat WHERE name LIKE 'search%'");
        if (st.Step())
            return st.Int(0);
    } catch (const CSqlError&) {
    }
    CSqlStmt st = db.Prepare("SELECT sum(length(block)) FROM search_data");
    return st.Step() ? st.Int(0) : -1;
}

void EmptyIndex(const std::string& dbPath)
{
    CSqlDb db;
    db.Open(dbPath, SQLITE_OPEN_READWRITE);
    db.Exec("INSERT INTO search(search) VALUES ('delete-all')");
    db.Exec("UPDATE messages SET indexed = 0");
    db.Exec("VACUUM");
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DATADIR CORPUS_BYTES\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const double corpus = std::strtod(argv[2], nullptr);
    CMailStore store;
    if (store.Open(dir) != CMailStore::EOpenResult::Opened) {
        std::fprintf(stderr, "cannot open the store in %s\n", dir.c_str());
        return 1;
    }
    const FolderID inbox = store.Special(FK_INBOX);
    std::vector<MessageID> order = store.MessageIds(inbox);
    std::reverse(order.begin(), order.end()); // newest first, as the list shows them
    const std::size_t n = order.size();
    const std::string dbPath = store.GetPath();
    std::printf("folder of %zu messages, corpus %.0f MB; pending after import: %zu\n", n, corpus / 1e6,
                store.PendingIndexCount());
    const std::int64_t atImport = IndexBytes(dbPath);
    std::printf("index size after import: %.1f MB = %.3fx the corpus (target <= 0.5x)\n", atImport / 1e6,
                atImport / corpus);

    // The background indexer's work from nothing, with a caller probing the store meanwhile.
    store.Close();
    EmptyIndex(dbPath);
    if (store.Open(dir) != CMailStore::EOpenResult::Opened)
        return 1;
    std::atomic<bool> stop{false};
    double worstWait = 0;
    std::thread probe([&] {
        while (!stop) {
            const auto t0 = Clock::now();
            std::uint32_t total = 0, unread = 0;
            store.State(inbox, order.front());
            store.Counts(inbox, total, unread);
            worstWait = std::max(worstWait, Since(t0));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const long rssBefore = RssKb();
    long rssPeak = rssBefore;
    auto t0 = Clock::now();
    std::size_t done = 0;
    while (std::size_t k = store.IndexSomePending(256)) {
        done += k;
        rssPeak = std::max(rssPeak, RssKb());
    }
    const double secs = Since(t0);
    stop = true;
    probe.join();
    std::printf("indexer: %zu messages in %.2f s = %.0f messages/s (target >= 10000)\n", done, secs,
                done / secs);
    std::printf(
        "indexer: longest wait of another store caller %.1f ms (target < 100 ms); memory grew %.1f MB "
        "(target < 100 MB; peak RSS %.0f MB)\n",
        worstWait * 1000, (rssPeak - rssBefore) / 1024.0, PeakRssKb() / 1024.0);
    const std::int64_t indexed = IndexBytes(dbPath);
    std::printf("index size: %.1f MB = %.3fx the corpus (target <= 0.5x)\n", indexed / 1e6, indexed / corpus);

    const char* const queries[] = {
        "smörgåsbord", "quarterly", "uarterl", "SS", "Ö", "deadline tomorrow", "no such words anywhere"};
    auto runFinds = [&](const char* label) {
        for (const char* q : queries) {
            std::size_t total = 0;
            const auto f0 = Clock::now();
            const std::ptrdiff_t first =
                store.FindFirst(inbox, q, order, nullptr, [&](std::size_t, std::size_t t) { total = t; });
            std::printf("Find \"%s\" (%s): first match at row %td in %.1f ms, %zu messages to read\n", q,
                        label, first, Since(f0) * 1000, total);
        }
        const auto f0 = Clock::now();
        const std::size_t all = store.Find(inbox, "smörgåsbord").size();
        std::printf("every match of \"smörgåsbord\" (%s): %zu in %.1f ms\n", label, all, Since(f0) * 1000);
    };
    runFinds("index complete");

    store.Close();
    EmptyIndex(dbPath);
    if (store.Open(dir) != CMailStore::EOpenResult::Opened)
        return 1;
    while (store.PendingIndexCount() > n / 2 && store.IndexSomePending(256)) {
    }
    runFinds("half indexed");
    // Leave the profile indexed for what follows.
    while (store.IndexSomePending(256)) {
    }
    return 0;
}
