#include "engine/store/CSearchIndexer.h"

#include "engine/store/CMailStore.h"

#include <chrono>

namespace {
// A batch's memory is its sources and texts (a few megabytes); the store's lock is held only for
// short steps of it (see CMailStore::IndexSomePending).
constexpr std::size_t kBatch = 256;
constexpr auto kBetweenBatches = std::chrono::milliseconds(1);
// Mail stored by a receive run or another process is picked up this soon (the look is an empty
// partial index scan when nothing waits).
constexpr auto kIdleCheck = std::chrono::seconds(1);
} // namespace

CSearchIndexer::CSearchIndexer(CMailStore& store) : m_store(store), m_thread([this] { Run(); }) {}

CSearchIndexer::~CSearchIndexer()
{
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_stop = true;
    }
    m_cv.notify_all();
    m_thread.join();
}

void CSearchIndexer::Wake()
{
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_woken = true;
    }
    m_cv.notify_all();
}

void CSearchIndexer::Run()
{
    for (;;) {
        std::size_t done = 0;
        try {
            done = m_store.IndexSomePending(kBatch);
        } catch (...) {
            done = 0; // a failing batch is retried at the next wake-up, never in a tight loop
        }
        std::unique_lock<std::mutex> lk(m_mutex);
        m_cv.wait_for(lk, done ? kBetweenBatches : kIdleCheck, [this] { return m_stop || m_woken; });
        if (m_stop)
            return;
        m_woken = false;
    }
}
