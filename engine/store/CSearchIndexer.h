#pragma once
// Fills the search index in the background, a small batch at a time, so the first Find in a large
// folder does not have to index it first. Owns one thread from construction to destruction.

#include <condition_variable>
#include <mutex>
#include <thread>

class CMailStore;

class CSearchIndexer
{
public:
    explicit CSearchIndexer(CMailStore& store);
    ~CSearchIndexer(); // stops and joins the thread
    CSearchIndexer(const CSearchIndexer&) = delete;
    CSearchIndexer& operator=(const CSearchIndexer&) = delete;

    // Any thread: new mail arrived, look again soon.
    void Wake();

private:
    void Run();

    CMailStore& m_store;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stop = false;
    bool m_woken = false;
    std::thread m_thread;
};
