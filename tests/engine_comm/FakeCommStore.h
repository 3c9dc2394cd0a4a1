/*
 * Keeps received messages, known UIDLs and the outbox in containers under one mutex, since the
 * communicator may store on another thread than the one the test inspects from. Incoming mail is
 * either added singly or collected in a pack and handed over as a batch, and both ways update the
 * same UIDL table that later duplicate checks use. Outgoing items stay in the outbox map after
 * sending and are only flagged, so a test can still read them. The accessors return copies, which
 * remain valid while a run goes on.
 */
#pragma once
// An in-memory store for the communicator's tests: what the communicator asks of the real store,
// with the records a test inspects and a few switches to make it fail.

#include "engine/comm/ICommStore.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CFakeCommStore : public ICommStore
{
public:
    struct TReceived
    {
        std::string account, uidl, raw;
        FolderID folder;
        MessageID id;
    };
    struct TOutboxItem
    {
        MessageID id;
        std::string raw;
        std::vector<std::string> recipients;
        EMessageState state = MS_WAITING;
        std::string error;
        bool sent = false;
    };

    std::unordered_map<std::string, std::uint64_t> KnownUidls(const std::string& account) override
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        // An account not seen before gets an empty table here, so the result is empty and not an
        // error.
        return m_uidls[account];
    }
    // The sources in memory: enough for the communicator's logic (the real store's pack is a file).
    class CPack final : public IReceivePack
    {
    public:
        void Begin() override { m_start = m_bytes.size(); }
        bool Append(std::string_view b) override
        {
            m_bytes.append(b);
            return true;
        }
        bool End() override
        {
            m_sources.push_back(m_bytes.substr(m_start));
            return true;
        }
        bool Drop() override
        {
            m_bytes.resize(m_start);
            return true;
        }
        std::size_t Count() const override { return m_sources.size(); }
        std::uint64_t Bytes() const override
        {
            // Counts finished sources only; bytes appended since the last Begin are left out until
            // End.
            std::uint64_t n = 0;
            for (const auto& src : m_sources)
                n += src.size();
            return n;
        }
        const std::string& Error() const override { return m_error; }
        std::vector<std::string> m_sources;

    private:
        std::string m_bytes, m_error;
        std::size_t m_start = 0;
    };
    std::unique_ptr<IReceivePack> NewReceivePack(std::string&) override { return std::make_unique<CPack>(); }
    bool AddReceived(const std::string& account, const std::string& uidl, const std::string& raw,
                     FolderID& folder, MessageID& message) override
    {
        std::function<bool()> hook;
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            // A simulated failure leaves the records and both output arguments untouched.
            if (m_failAdd)
                return false;
            folder = 1;
            // Nothing is removed from m_received, so its size gives unique ids: 1, 2, 3 and so on,
            // shared with the batch path.
            message = static_cast<MessageID>(m_received.size() + 1);
            m_received.push_back({account, uidl, raw, folder, message});
            // No size is passed in here, so a new UIDL gets kUnknownSize; emplace leaves the size
            // of an already known UIDL as it is.
            m_uidls[account].emplace(uidl, kUnknownSize);
            hook = m_afterAdd;
        }
        if (hook)
            hook();
        return true;
    }
    bool AddReceivedBatch(const std::string& account, std::unique_ptr<IReceivePack> pack,
                          const std::vector<ReceivedItem>& items, FolderID& folder,
                          std::vector<MessageID>& ids) override
    {
        // Filled before any check, so ids has one entry per item on every path, and an item that
        // is not stored keeps INVALID_MESSAGE_ID.
        ids.assign(items.size(), INVALID_MESSAGE_ID);
        auto* sources = dynamic_cast<CPack*>(pack.get());
        // Item i belongs to source i, so the counts must agree. A null pack or one of another type
        // fails here too, as the cast gives null.
        if (!sources || sources->Count() != items.size())
            return false;
        std::function<bool()> hook;
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            if (m_failAdd)
                return false;
            folder = 1;
            for (std::size_t i = 0; i < items.size(); ++i) {
                auto& known = m_uidls[account];
                const auto it = known.find(items[i].uidl);
                // An item is skipped when its UIDL is known with the same size, unless
                // uidlRepeated is set. With "u1" known at 500, a listing of 500 is skipped, while
                // 620 is stored and becomes the known size. The table is updated inside the loop,
                // so an equal pair within one batch is also caught.
                if (!items[i].uidlRepeated && it != known.end() && it->second == items[i].listedSize)
                    continue;
                known[items[i].uidl] = items[i].listedSize;
                ids[i] = static_cast<MessageID>(m_received.size() + 1);
                m_received.push_back({account, items[i].uidl, sources->m_sources[i], folder, ids[i]});
            }
            // Counts accepted batches, including one whose items were all skipped; failed calls
            // return earlier.
            ++m_batches;
            hook = m_afterAdd;
        }
        if (hook)
            hook();
        return true;
    }
    void FileReceived(FolderID, MessageID message) override
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_filed.push_back(message);
    }
    void ForgetUidlsNotIn(const std::string& account,
                          const std::unordered_set<std::string>& onServer) override
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        // An empty onServer clears the whole table of this account; messages already received stay
        // recorded.
        std::erase_if(m_uidls[account], [&](const auto& u) { return !onServer.count(u.first); });
    }
    std::vector<MessageID> OutboxWaiting() override
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        std::vector<MessageID> ids;
        // The map is ordered by id, so waiting items come out in the order they were added.
        for (const auto& [id, item] : m_outbox)
            if (!item.sent && item.state == MS_WAITING)
                ids.push_back(id);
        return ids;
    }
    bool LoadOutgoing(MessageID id, Outgoing& out) override
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        const auto it = m_outbox.find(id);
        // A sent item counts as gone from the outbox, so it can be neither loaded nor given a new
        // state, although its record still exists.
        if (it == m_outbox.end() || it->second.sent)
            return false;
        out.raw = it->second.raw;
        out.recipients = it->second.recipients;
        return true;
    }
    bool SetOutboxState(MessageID id, EMessageState state) override
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        const auto it = m_outbox.find(id);
        if (it == m_outbox.end() || it->second.sent)
            return false;
        it->second.state = state;
        // Only accepted changes are logged; the switch to MS_ORDINARY in MoveToSent does not
        // appear in this log.
        m_stateLog.push_back({id, state});
        return true;
    }
    bool MoveToSent(MessageID id) override
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        const auto it = m_outbox.find(id);
        if (it == m_outbox.end())
            return false;
        it->second.sent = true;
        it->second.state = MS_ORDINARY;
        return true;
    }
    bool RecordSendError(MessageID id, const std::string& error) override
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        const auto it = m_outbox.find(id);
        if (it == m_outbox.end())
            return false;
        // Stores the text only; the item's state must be changed separately through
        // SetOutboxState.
        it->second.error = error;
        return true;
    }

    // --- for the tests ---
    MessageID AddOutgoing(std::string raw, std::vector<std::string> recipients)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        // Items are never erased, so ids run 100, 101, 102 without reuse.
        const MessageID id = static_cast<MessageID>(m_outbox.size() + 100);
        m_outbox[id] = TOutboxItem{id, std::move(raw), std::move(recipients)};
        return id;
    }
    TOutboxItem Outgoing(MessageID id)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        // An unknown id makes at() throw std::out_of_range.
        return m_outbox.at(id);
    }
    std::vector<TReceived> Received()
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_received;
    }
    std::size_t FiledCount()
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        // Each FileReceived call counts, even a repeated one for the same message.
        return m_filed.size();
    }
    std::vector<std::pair<MessageID, EMessageState>> StateLog()
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_stateLog;
    }
    void SetFailAdd(bool fail)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        // Applies to both ways of adding, from the next call until it is switched back.
        m_failAdd = fail;
    }
    // A UIDL as an earlier run would have stored it.
    void AddKnownUidl(const std::string& account, const std::string& uidl, std::uint64_t size)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_uidls[account][uidl] = size;
    }
    std::size_t Batches()
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_batches;
    }
    // Runs right after each stored message or batch, on the thread that stored it (e.g. to cancel
    // there, or to make later commits fail).
    void SetAfterAdd(std::function<bool()> hook)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        // Each add copies the hook under the lock, so a replacement takes effect with the next
        // add. Whatever the hook captures by reference must outlive the run.
        m_afterAdd = std::move(hook);
    }

private:
    std::mutex m_mutex;
    // Account name to UIDL to the size it was listed with.
    std::map<std::string, std::unordered_map<std::string, std::uint64_t>> m_uidls;
    std::vector<TReceived> m_received;
    std::vector<MessageID> m_filed;
    std::map<MessageID, TOutboxItem> m_outbox;
    std::vector<std::pair<MessageID, EMessageState>> m_stateLog;
    bool m_failAdd = false;
    std::size_t m_batches = 0;
    std::function<bool()> m_afterAdd;
};
