// Import speed and large-folder enumeration of the mail store, on a store in a temp folder.
//   bench_store [--import N] [--enumerate N]
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageMgr.h"
#include "maileng/Notifications.h"
#include "notify/NotificationQueue.h"
#include "store/CMailStore.h"
#include "store/FileUtil.h"

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// About 10 KB on average; one in ten carries a base64 attachment.
std::string Generate(int n, std::mt19937& rng)
{
    // The unsigned remainder against the array's size keeps the index in range, so words can be
    // added or removed freely.
    static const char* words[] = {"meeting", "report", "budget", "lunch", "project", "update", "review", "plan",
                                  "schedule", "invoice", "travel", "design", "release", "question", "answer"};
    auto word = [&] { return std::string(words[rng() % std::size(words)]); };
    std::string subject = word() + " " + word() + " " + std::to_string(n);
    std::string body;
    // The target lies between 2000 and 15999 bytes. It is tested only between lines, so a body can
    // overshoot by up to one line of twelve words.
    const std::size_t target = 2000 + rng() % 14000;
    while (body.size() < target) {
        for (int i = 0; i < 12; ++i)
            body += word() + " ";
        body += "\r\n";
    }
    // The remainder gives 500 senders that repeat: messages 3 and 503 both come from Sender 3. The
    // Message-ID uses the full number and so differs for each generated message.
    std::string head = "From: Sender " + std::to_string(n % 500) + " <sender" + std::to_string(n % 500) +
                       "@example.org>\r\nTo: Me <me@example.org>\r\nSubject: " + subject +
                       "\r\nDate: Tue, 2 Jan 2024 08:30:00 +0000\r\nMessage-ID: <gen" + std::to_string(n) +
                       "@example.org>\r\nMIME-Version: 1.0\r\n";
    // Messages 0, 10, 20 and so on fall through to the multipart form below.
    if (n % 10 != 0)
        return head + "Content-Type: text/plain; charset=utf-8\r\n\r\n" + body;
    std::string att;
    for (int i = 0; i < 40; ++i)
        att += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAx\r\n";
    return head + "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n" + body +
           "\r\n--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"data.bin\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" +
           att + "--b--\r\n";
}

// Receives the enumeration that main starts and turns each announced message ID into a held
// record. Main polls done to learn when to stop consuming.
class CListWnd : public CEngineWnd
{
public:
    explicit CListWnd(CMessageMgr& mgr, FolderID folder) : m_mgr(mgr), m_folder(folder) {}
    std::intptr_t OnEngineMessage(std::uint32_t msg, std::uintptr_t, std::intptr_t lParam) override
    {
        if (msg == WM_ME_MESSAGE_ENUMERATED) {
            // GetMessageInfo hands the record back through info, and rows takes ownership of it. A
            // failed lookup adds no row, so rows.size() counts the records really obtained.
            CMessageInfo* info = nullptr;
            if (m_mgr.GetMessageInfo(m_folder, static_cast<MessageID>(lParam), info))
                rows.emplace_back(info);
        } else if (msg == WM_ME_MESSAGE_ENUM_DONE) {
            done = true;
        }
        return 0;
    }
    std::vector<std::unique_ptr<CMessageInfo>> rows;
    bool done = false;

private:
    CMessageMgr& m_mgr;
    FolderID m_folder;
};

// Stands as the queue's registered consumer and ignores what it receives, because main drains the
// queue by calling ConsumeMessages itself.
class CConsumer : public CEngineWnd
{
public:
    std::intptr_t OnEngineMessage(std::uint32_t, std::uintptr_t, std::intptr_t) override { return 0; }
};
}  // namespace

int main(int argc, char** argv)
{
    int importCount = 20000, enumerateCount = 100000;
    // Arguments are read in pairs of option and value. An unknown option is skipped with its
    // value, and a last option without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--import"))
            importCount = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--enumerate"))
            enumerateCount = std::atoi(argv[i + 1]);
    }
    const std::string dir = FileUtil::MakeTempDir("bench-store-");
    // Declared outside the inner block so that it outlives the store, the managers and the list
    // window.
    CConsumer consumer;
    CNotificationQueue::Instance().SetConsumer(&consumer, WM_MBX_CONSUME_ENGINE_MESSAGES);
    CNotificationQueue::Instance().SetBurstRate(0);
    {
        CMailStore store;
        if (store.Open(dir) != CMailStore::EOpenResult::Opened)
            return 1;
        CMailFolderTree tree(store);
        CMessageMgr mgr(store);
        std::mt19937 rng(7);

        // The whole corpus is built before the clock starts, so generating text does not count as
        // import time. At the default 20000 messages it takes roughly 180 MB of memory.
        std::vector<std::string> corpus;
        std::size_t bytes = 0;
        for (int i = 0; i < importCount; ++i) {
            corpus.push_back(Generate(i, rng));
            bytes += corpus.back().size();
        }
        auto t0 = Clock::now();
        for (const std::string& raw : corpus) {
            MessageID id;
            mgr.AddRawMessageToFolder(raw, tree.GetInboxFolderID(), id);
        }
        const double s = Seconds(t0);
        std::printf("import: %d messages (%.1f MB) in %.2f s = %.0f messages/s\n", importCount, bytes / 1e6, s,
                    importCount / s);

        // A large folder: fill it with small records quickly (the import path is measured above).
        const TFolderInfo* big = nullptr;
        tree.CreateNewFolder(tree.GetRootFolderID(), "Big", &big);
        for (int i = 0; i < enumerateCount; ++i) {
            MessageID id;
            // The corpus is reused in a cycle: with the default counts each message goes in five
            // times, cut to its first 600 bytes.
            mgr.AddRawMessageToFolder(corpus[i % corpus.size()].substr(0, 600), big->id, id);
        }
        // Notifications still queued from the imports are consumed here, before the heap reading
        // and the clock, so they stay out of the enumeration figures.
        CNotificationQueue::Instance().ConsumeMessages();
        CListWnd list(mgr, big->id);
        const std::size_t heapBefore = mallinfo2().uordblks;
        t0 = Clock::now();
        mgr.EnumerateMessagesInFolder(big->id, &list);
        // Consuming runs the list's handler, so the measured time includes fetching each record as
        // well as delivering its notification.
        while (!list.done)
            CNotificationQueue::Instance().ConsumeMessages();
        const double e = Seconds(t0);
        // Both readings become double before the subtraction, as the unsigned counters would wrap
        // if the heap had shrunk. The growth includes the rows vector's own storage: 40,000,000
        // bytes over 100,000 rows would print 400.
        const double perRecord = (double(mallinfo2().uordblks) - double(heapBefore)) / double(list.rows.size());
        std::printf("enumerate: %zu records to the done notification in %.3f s; %.0f heap bytes per record held\n",
                    list.rows.size(), e, perRecord);
    }
    // The block above has ended, so the store and everything using it are destroyed before their
    // folder is deleted.
    std::filesystem::remove_all(dir);
    return 0;
}
