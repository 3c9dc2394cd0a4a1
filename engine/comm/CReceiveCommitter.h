#pragma once
// Stores the messages a receive session downloads, on a thread of its own, several per durable
// transaction (group commit): while one commit waits for the disk, the next messages arrive and
// go into the following one together. The communication thread learns which messages are durable,
// and only those may then be deleted on the server. After each commit every new message is filed
// (blocked senders, filters) and announced, one by one.
//
// Threads: Add, Take, Idle, Failed and Finish on the communication thread; the commits on the
// committer's thread; the filing and the WM_ME_NEW_MAIL_RECEIVED notices on a filing thread, so
// that filter rules reading each message do not hold up the next commit.

#include "engine/comm/ICommStore.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class IRunHost;

class CReceiveCommitter
{
public:
    // A batch is handed over once this much is in its pack (or sooner, when nothing is being
    // committed); a message larger than kBatchBytes goes alone.
    static constexpr std::size_t kBatchMessages = 256;
    static constexpr std::size_t kBatchBytes = 8u << 20;
    // Add blocks while this much waits to be committed, so what a crash would make the server
    // send again stays bounded.
    static constexpr std::size_t kQueuedBytes = 32u << 20;

    // Messages streamed into one pack, ready to be committed together.
    struct TBatch
    {
        std::unique_ptr<ICommStore::IReceivePack> pack;
        std::vector<ICommStore::ReceivedItem> items; // one per message of the pack
        std::vector<std::uint32_t> numbers;          // their message numbers on the server
        std::uint32_t lastPosition = 0;              // the highest position among them
    };

    struct TCommitted
    {
        bool ok = false;                    // false: nothing of these was stored
        std::vector<std::uint32_t> numbers; // their message numbers on the server
        std::uint32_t added = 0;            // new in the store (the rest were known before)
        std::uint32_t lastPosition = 0;     // the highest position given to Add
    };

    CReceiveCommitter(ICommStore& store, IRunHost& host, std::string account);
    // Finish().
    ~CReceiveCommitter();
    CReceiveCommitter(const CReceiveCommitter&) = delete;
    CReceiveCommitter& operator=(const CReceiveCommitter&) = delete;

    // Queues a batch. After a failed commit it is dropped (not stored, so it stays on the server).
    void Add(TBatch batch);
    // What was committed (or failed) since the last call, in order. wait: blocks until there is
    // something, unless nothing is queued or being committed.
    std::vector<TCommitted> Take(bool wait);
    // Nothing waits and nothing is being committed (filing may still run).
    bool Idle() const;
    // A commit failed: later messages are no longer stored.
    bool Failed() const;
    // Commits what is queued, files it, and stops the thread. Take still gives the results.
    void Finish();

private:
    void Work();
    void FileWork();

    ICommStore& m_store;
    IRunHost& m_host;
    const std::string m_account;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<TBatch> m_queue;
    std::size_t m_queuedBytes = 0;
    bool m_committing = false;
    bool m_failed = false;
    bool m_stop = false;
    std::vector<TCommitted> m_done;
    std::deque<std::pair<FolderID, MessageID>> m_toFile;
    bool m_commitsOver = false; // the committer's thread ended: the filing thread may end too
    std::thread m_thread;
    std::thread m_filer;
};
