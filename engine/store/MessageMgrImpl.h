#pragma once
// The private state of CMessageMgr, shared by its two source files.

#include "config/FileUtil.h"
#include "engine/notify/CSubscriberList.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

// Set while a thread runs the engine's own work (the worker's jobs, filing received mail): such
// work never waits for the worker, which would wait for itself or order what the user did not.
inline thread_local int t_engineWork = 0;
struct EngineWorkScope
{
    EngineWorkScope() { ++t_engineWork; }
    ~EngineWorkScope() { --t_engineWork; }
    EngineWorkScope(const EngineWorkScope&) = delete;
    EngineWorkScope& operator=(const EngineWorkScope&) = delete;
};

struct CMessageMgr::Impl
{
    struct Job
    {
        std::function<bool()> work;
        CEngineWnd* wnd = nullptr;
        std::uint32_t doneMsg = 0;
    };
    std::mutex jobMutex;
    std::condition_variable jobCv;
    std::condition_variable idleCv;
    std::deque<Job> jobs;
    bool running = false; // a job is being worked on
    bool stopping = false;
    std::thread worker;
    // Completion windows: one channel per window, so a post reaches only that window and a
    // destroyed window leaves the list by the queue's forget hook before anything dangles.
    CSubscriberList completion;

    struct OpenEntry
    {
        int count = 0;
        std::string dir;
        std::string bodyPath;
        std::string sourcePath;
    };
    std::mutex openMutex;
    std::unordered_map<std::uint64_t, OpenEntry> open;
    std::string tempRoot;

    // Records loaded by the last enumeration, handed out (and dropped) by GetMessageInfo while
    // nothing changed in the store since.
    std::mutex cacheMutex;
    std::uint64_t cacheGeneration = 0;
    FolderID cacheFolder = INVALID_FOLDER_ID;
    std::unordered_map<MessageID, CMessageInfo> cache;

    ~Impl()
    {
        std::error_code ec;
        if (!tempRoot.empty())
            std::filesystem::remove_all(tempRoot, ec);
    }

    void Loop()
    {
        const EngineWorkScope engineWork;
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lk(jobMutex);
                jobCv.wait(lk, [&] { return stopping || !jobs.empty(); });
                if (jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
                running = true;
            }
            bool ok = false;
            try {
                ok = job.work();
            } catch (const std::exception&) {
                ok = false;
            }
            const auto channel = reinterpret_cast<std::uintptr_t>(job.wnd);
            if (job.wnd)
                completion.Post(channel, job.doneMsg, ok ? 1 : 0);
            {
                std::lock_guard<std::mutex> lk(jobMutex);
                running = false;
            }
            idleCv.notify_all();
        }
    }

    // The user's order: a change asked after queued ones lands after them.
    void AwaitQueued()
    {
        if (t_engineWork > 0)
            return;
        std::unique_lock<std::mutex> lk(jobMutex);
        idleCv.wait(lk, [&] { return jobs.empty() && !running; });
    }

    bool Queue(CEngineWnd* wnd, std::uint32_t doneMsg, std::function<bool()> work)
    {
        if (wnd)
            completion.Add(wnd, reinterpret_cast<std::uintptr_t>(wnd));
        std::lock_guard<std::mutex> lk(jobMutex);
        if (stopping)
            return false;
        jobs.push_back(Job{std::move(work), wnd, doneMsg});
        if (!worker.joinable())
            worker = std::thread([this] { Loop(); });
        jobCv.notify_one();
        return true;
    }

    void Stop()
    {
        {
            std::lock_guard<std::mutex> lk(jobMutex);
            stopping = true;
        }
        jobCv.notify_all();
        if (worker.joinable())
            worker.join();
    }

    const std::string& TempRoot()
    {
        std::lock_guard<std::mutex> lk(openMutex);
        if (tempRoot.empty())
            tempRoot = FileUtil::MakeTempDir("mailbox-open-");
        return tempRoot;
    }
};
