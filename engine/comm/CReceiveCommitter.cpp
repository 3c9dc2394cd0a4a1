/*
 * Batches pass from Add through m_queue to Work, which stores each with one store call, then
 * leaves the outcome in m_done for Take and the new ids in m_toFile for FileWork. One mutex guards
 * this shared state, and one condition variable serves every kind of waiter, hence notify_all. The
 * store calls run outside the lock. Finish has to follow the last Add, as a batch queued after
 * Work returns stays uncommitted.
 */
#include "engine/comm/CReceiveCommitter.h"

#include "engine/comm/RunHost.h"
#include "maileng/Notifications.h"

#include <pthread.h>

CReceiveCommitter::CReceiveCommitter(ICommStore& store, IRunHost& host, std::string account)
    : m_store(store), m_host(host), m_account(std::move(account))
{
    m_thread = std::thread([this] {
        ::pthread_setname_np(::pthread_self(), "mb-commit");
        Work();
        // Set only once Work has returned, so the filing thread cannot end while a commit may
        // still give it ids.
        std::lock_guard<std::mutex> lk(m_mutex);
        m_commitsOver = true;
        m_changed.notify_all();
    });
    m_filer = std::thread([this] {
        ::pthread_setname_np(::pthread_self(), "mb-file");
        FileWork();
    });
}

CReceiveCommitter::~CReceiveCommitter()
{
    Finish();
}

void CReceiveCommitter::Add(TBatch batch)
{
    if (batch.items.empty())
        return;
    std::unique_lock<std::mutex> lk(m_mutex);
    // The size is checked before the new batch counts: with 31 MB queued, an 8 MB batch still
    // enters, making 39 MB.
    m_changed.wait(lk, [&] { return m_failed || m_queue.empty() || m_queuedBytes < kQueuedBytes; });
    if (m_failed)
        return;
    m_queuedBytes += batch.pack->Bytes();
    m_queue.push_back(std::move(batch));
    m_changed.notify_all();
}

std::vector<CReceiveCommitter::TCommitted> CReceiveCommitter::Take(bool wait)
{
    std::unique_lock<std::mutex> lk(m_mutex);
    if (wait)
        m_changed.wait(lk, [&] { return !m_done.empty() || (m_queue.empty() && !m_committing); });
    std::vector<TCommitted> out;
    out.swap(m_done);
    return out;
}

bool CReceiveCommitter::Idle() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_queue.empty() && !m_committing;
}

bool CReceiveCommitter::Failed() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_failed;
}

void CReceiveCommitter::Finish()
{
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_stop = true;
        m_changed.notify_all();
    }
    // The joinable checks make a second call, such as the destructor's after an explicit Finish,
    // do nothing.
    if (m_thread.joinable())
        m_thread.join();
    if (m_filer.joinable())
        m_filer.join();
}

void CReceiveCommitter::FileWork()
{
    for (;;) {
        std::pair<FolderID, MessageID> next;
        {
            std::unique_lock<std::mutex> lk(m_mutex);
            m_changed.wait(lk, [&] { return m_commitsOver || !m_toFile.empty(); });
            // Ids left over when the commits end are still filed, because only an empty queue ends
            // the loop.
            if (m_toFile.empty())
                return;
            next = m_toFile.front();
            m_toFile.pop_front();
        }
        m_store.FileReceived(next.first, next.second);
        m_host.PostToListeners(WM_ME_NEW_MAIL_RECEIVED);
    }
}

void CReceiveCommitter::Work()
{
    for (;;) {
        TBatch batch;
        bool drop = false;
        {
            std::unique_lock<std::mutex> lk(m_mutex);
            m_changed.wait(lk, [&] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty())
                return; // stopped, and everything is committed
            batch = std::move(m_queue.front());
            m_queue.pop_front();
            m_queuedBytes -= batch.pack->Bytes();
            // Set under the same lock as the pop, so Idle cannot report true between taking a
            // batch and committing it.
            m_committing = true;
            drop = m_failed;
            m_changed.notify_all(); // room for Add
        }

        TCommitted result;
        result.numbers = std::move(batch.numbers);
        result.lastPosition = batch.lastPosition;
        FolderID folder = INVALID_FOLDER_ID;
        std::vector<MessageID> ids;
        // A dropped batch's pack goes with it: its messages will come again from the server.
        result.ok =
            !drop && m_store.AddReceivedBatch(m_account, std::move(batch.pack), batch.items, folder, ids);
        // Ids {7, INVALID_MESSAGE_ID, 9} count as two added, and only 7 and 9 are filed.
        if (result.ok)
            for (MessageID id : ids)
                result.added += id != INVALID_MESSAGE_ID ? 1 : 0;
        batch.pack.reset();
        std::lock_guard<std::mutex> lk(m_mutex);
        if (!result.ok)
            m_failed = true;
        // Published under the same lock that clears m_committing, so a caller that sees Idle()
        // true finds the result with Take(false).
        m_done.push_back(std::move(result));
        // Known ones (stored by an earlier run from this very message) were filed back then.
        for (MessageID id : ids)
            if (id != INVALID_MESSAGE_ID)
                m_toFile.emplace_back(folder, id);
        m_committing = false;
        m_changed.notify_all();
    }
}
