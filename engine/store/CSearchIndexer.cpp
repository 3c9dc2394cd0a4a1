#include "store/CSearchIndexer.h"

#include "store/CMailStore.h"

#include <chrono>

namespace {
// Small batches: each holds the store's lock, which the UI thread may be waiting for.
constexpr std::size_t kBatch = 128;
constexpr auto kBetweenBatches = std::chrono::milliseconds(2);
constexpr auto kIdleCheck = std::chrono::seconds(5);
}  // namespace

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
            done = 0;  // a failing batch is retried at the next wake-up, never in a tight loop
        }
        std::unique_lock<std::mutex> lk(m_mutex);
        m_cv.wait_for(lk, done ? kBetweenBatches : kIdleCheck, [this] { return m_stop || m_woken; });
        if (m_stop)
            return;
        m_woken = false;
    }
}
