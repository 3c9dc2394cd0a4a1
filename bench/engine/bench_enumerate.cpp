// Times what the message list does when it opens a large folder: EnumerateMessagesInFolder, then
// GetMessageInfo for every WM_ME_MESSAGE_ENUMERATED as it is delivered, up to WM_ME_MESSAGE_ENUM_DONE.
// Then measures the heap a CMessageInfo costs (record plus its text block) with mallinfo2.
//
// Usage: mb_bench_enumerate [N]   (default 100000; works on the profile "bench" under
// $XDG_DATA_HOME, filling its folder "Bench" to N messages first when needed)

#include "config/SuitePaths.h"
#include "engine/store/BatchImport.h"
#include "maileng/CEngineWnd.h"
#include "maileng/CMailEngine.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "maileng/Notifications.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

class CBenchWnd : public CEngineWnd
{
public:
    CMessageMgr* mgr = nullptr;
    FolderID folder = INVALID_FOLDER_ID;
    bool wake = false;
    bool done = false;
    bool keep = true;
    std::vector<std::unique_ptr<CMessageInfo>> records;

    std::intptr_t OnEngineMessage(std::uint32_t msg, std::uintptr_t, std::intptr_t lParam) override
    {
        if (msg == WM_ME_MESSAGE_ENUMERATED) {
            auto info = mgr->GetMessageInfo(folder, static_cast<MessageID>(lParam));
            if (info && keep)
                records.push_back(std::move(info));
        } else if (msg == WM_ME_MESSAGE_ENUM_DONE) {
            done = true;
        }
        return 0;
    }
    void PostEngineWakeup(std::uint32_t) override { wake = true; }
};

std::string Header(std::size_t i)
{
    static const char* const names[] = {"Alice Archer", "Bob Baker", "Carol Chen", "Dan Dunn", "Eve Evans"};
    const std::string n = std::to_string(i);
    return "From: " + std::string(names[i % 5]) + " <sender" + std::to_string(i % 97) +
           "@example.org>\n"
           "To: Team <team@example.org>\n" +
           (i % 3 == 0 ? "Cc: one@example.org, Two Person <two@example.org>\n" : "") +
           "Subject: Quarterly report number " + n +
           " for review\n"
           "Date: Mon, 1 Jan 2024 10:00:00 +0000\n"
           "Message-ID: <" +
           n +
           "@example.org>\n\n"
           "Body of message " +
           n + ".\n";
}

std::size_t HeapInUse()
{
    return mallinfo2().uordblks;
}
} // namespace

int main(int argc, char** argv)
{
    const std::size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    CBenchWnd wnd;
    CMailEngine engine;
    engine.SetProducerBurstRate(0);
    engine.SetWmConsumer(&wnd, WM_MBX_CONSUME_ENGINE_MESSAGES);
    if (engine.OpenProfile("bench") != OPR_OPEN) {
        std::fprintf(stderr, "cannot open the profile \"bench\" (is XDG_DATA_HOME set?)\n");
        return 1;
    }
    CMailFolderTree* tree = engine.GetMailFolderTree();
    FolderID folder = tree->FindFolderByPath("Bench");
    if (folder == INVALID_FOLDER_ID) {
        const TFolderInfo* info = nullptr;
        if (!tree->CreateNewFolder(tree->GetRootFolderID(), "Bench", &info))
            return 1;
        folder = info->id;
    }
    std::uint32_t total = 0, unread = 0;
    (void)tree->GetMessageCounts(folder, total, unread);
    if (total < n) {
        // The bulk path the import uses; the profile stays closed while it writes.
        engine.CloseProfile();
        const auto t0 = Clock::now();
        CBatchImport batch;
        std::string error;
        if (!batch.Open(SuitePaths::ProfileDataDir("bench"), folder, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        for (std::size_t i = total; i < n; ++i)
            batch.Add(Header(i), NULL_MAIL_DATE, true, std::to_string(i));
        if (batch.Finish().failed != 0)
            return 1;
        std::printf("filled the folder with %zu messages in %.1f s\n", n - total,
                    std::chrono::duration<double>(Clock::now() - t0).count());
    }
    // A fresh open, as when the program starts, so nothing of the filling is cached in the engine.
    engine.CloseProfile();
    if (engine.OpenProfile("bench") != OPR_OPEN)
        return 1;
    wnd.mgr = engine.GetMessageMgr();
    wnd.folder = folder;
    wnd.records.reserve(n + 16);

    double best = 1e9, first = 0;
    for (int run = 0; run < 3; ++run) {
        wnd.records.clear();
        wnd.done = false;
        const auto t0 = Clock::now();
        if (!wnd.mgr->EnumerateMessagesInFolder(folder, &wnd))
            return 1;
        while (!wnd.done && wnd.wake) {
            wnd.wake = false;
            engine.ConsumeMessages();
        }
        const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
        std::printf("run %d: enumerated %zu records to the done notification in %.3f s\n", run + 1,
                    wnd.records.size(), secs);
        best = std::min(best, secs);
        if (run == 0)
            first = secs;
    }
    std::printf(
        "enumerate+GetMessageInfo, %zu messages: first after open %.3f s, best %.3f s (target < 0.5 s)\n",
        wnd.records.size(), first, best);

    // Heap per record as a list holds it: a copy of each record made while the heap is watched.
    const std::size_t count = wnd.records.size();
    std::vector<std::unique_ptr<CMessageInfo>> copies;
    copies.reserve(count);
    const std::size_t before = HeapInUse();
    for (const auto& r : wnd.records)
        copies.push_back(std::make_unique<CMessageInfo>(*r));
    const std::size_t after = HeapInUse();
    std::size_t textBytes = 0;
    for (const auto& r : wnd.records)
        textBytes += r->TextBlockBytes();
    std::printf(
        "memory per CMessageInfo: %.1f bytes (heap delta / %zu records; sizeof %zu, text block %.1f on "
        "average; target < 400)\n",
        count ? static_cast<double>(after - before) / static_cast<double>(count) : 0.0, count,
        sizeof(CMessageInfo), count ? static_cast<double>(textBytes) / static_cast<double>(count) : 0.0);
    engine.CloseProfile();
    engine.SetWmConsumer(nullptr, 0);
    return 0;
}
