// The store's side of receiving and sending: UIDLs, received batches and their packs, the Outbox
// (the ICommStore interface, see ICommStore.h).

#include "config/FileUtil.h"
#include "engine/store/MailStoreImpl.h"
#include "engine/store/SourceChecksum.h"

#include <algorithm>
#include <set>
#include <thread>

using mailstore::DecodeListCopy;

std::unordered_map<std::string, std::uint64_t> CMailStore::KnownUidls(const std::string& account)
{
    std::unordered_map<std::string, std::uint64_t> out;
    Guard([&] {
        CSqlStmt st = m_db.Prepare("SELECT uidl, size FROM uidls WHERE account = ?");
        st.Bind(1, account);
        while (st.Step())
            out.emplace(st.Text(0),
                        st.IsNull(1) || st.Int(1) < 0 ? kUnknownSize : static_cast<std::uint64_t>(st.Int(1)));
        return true;
    });
    return out;
}

namespace {
// A receive run's pack: the sources it streams, where each one lies and its checksum, taken as
// the bytes go by. Its file goes with it unless a committed row names it.
class CReceivePack final : public ICommStore::IReceivePack
{
public:
    CReceivePack(CMailStore& store, const CSourcePacks& packs, std::int64_t id)
        : m_store(store), m_writer(packs, id)
    {
    }
    ~CReceivePack() override
    {
        if (!m_keep)
            m_store.DropNewPack(m_writer.Id());
    }
    void Keep() { m_keep = true; }
    void Begin() override
    {
        m_start = m_writer.Size();
        m_crc = CSourceChecksum();
    }
    bool Append(std::string_view bytes) override
    {
        m_crc.Add(bytes);
        return m_writer.Append(bytes);
    }
    bool End() override
    {
        if (!m_writer.Ok())
            return false;
        m_slices.push_back({m_start, m_writer.Size() - m_start});
        m_crcs.push_back(m_crc.Value());
        m_bytes += m_slices.back().length;
        return true;
    }
    bool Drop() override { return m_writer.Cut(m_start); }
    std::size_t Count() const override { return m_slices.size(); }
    std::uint64_t Bytes() const override { return m_bytes; }
    const std::string& Error() const override { return m_writer.Error(); }

    CSourcePacks::CWriter& Writer() { return m_writer; }
    const std::vector<CSourcePacks::TSlice>& Slices() const { return m_slices; }
    const std::vector<std::uint32_t>& Checksums() const { return m_crcs; }
    // Of the whole file: what was dropped was cut off again, so the file is the sources back to back.
    std::uint32_t FileChecksum() const
    {
        std::uint32_t crc = 0;
        for (std::size_t i = 0; i < m_slices.size(); ++i)
            crc = CSourceChecksum::Combine(crc, m_crcs[i], m_slices[i].length);
        return crc;
    }

private:
    CMailStore& m_store;
    CSourcePacks::CWriter m_writer;
    bool m_keep = false;
    std::uint64_t m_start = 0;
    std::uint64_t m_bytes = 0;
    CSourceChecksum m_crc;
    std::vector<CSourcePacks::TSlice> m_slices;
    std::vector<std::uint32_t> m_crcs;
};
} // namespace

std::unique_ptr<ICommStore::IReceivePack> CMailStore::NewReceivePack(std::string& error)
{
    std::int64_t id = 0;
    if (!NewPack(id, error))
        return nullptr;
    auto pack = std::make_unique<CReceivePack>(*this, m_packs, id);
    if (!pack->Writer().Ok()) {
        error = pack->Error();
        return nullptr;
    }
    return pack;
}

bool CMailStore::AddReceived(const std::string& account, const std::string& uidl, const std::string& raw,
                             FolderID& folder, MessageID& message)
{
    folder = Special(FK_INBOX);
    message = INVALID_MESSAGE_ID;
    if (folder == INVALID_FOLDER_ID)
        return false;
    if (!uidl.empty()) {
        bool known = false;
        Guard([&] {
            CSqlStmt st = m_db.Prepare("SELECT 1 FROM uidls WHERE account = ? AND uidl = ?");
            st.Bind(1, account).Bind(2, uidl);
            known = st.Step();
            return true;
        });
        // Already stored by an earlier run: nothing to add, and the server copy may go.
        if (known)
            return true;
    }
    TStoredFields fields = FieldsFromRaw(raw);
    fields.state = MS_ORDINARY;
    fields.unread = true;
    fields.received = FileUtil::Now();
    const std::pair<std::string, std::string> u{account, uidl};
    return Insert(folder, fields, raw, message, uidl.empty() ? nullptr : &u, true);
}

bool CMailStore::AddReceivedBatch(const std::string& account, std::unique_ptr<IReceivePack> received,
                                  const std::vector<ReceivedItem>& items, FolderID& folder,
                                  std::vector<MessageID>& ids)
{
    folder = Special(FK_INBOX);
    ids.assign(items.size(), INVALID_MESSAGE_ID);
    auto* pack = dynamic_cast<CReceivePack*>(received.get());
    if (!pack || IsReadOnly())
        return false;
    const std::int64_t packId = pack->Writer().Id();
    if (folder == INVALID_FOLDER_ID || pack->Count() != items.size() || !pack->Writer().Flush())
        return false;
    const std::vector<CSourcePacks::TSlice>& slices = pack->Slices();

    // A large batch keeps its sources in the pack, flushed to the disk on a thread of its own
    // while the batch is parsed and its rows are inserted; the commit waits for it, so no
    // committed row can name a pack that is not on the disk. A small one goes into the database
    // itself (no file per trickle of mail), read back from the pack while it is still cached.
    const bool keepPack = pack->Bytes() >= kPackMinBytes;
    bool synced = false;
    std::thread syncer;
    if (keepPack)
        syncer = std::thread([&] { synced = pack->Writer().Sync(); });
    struct Join
    {
        std::thread& t;
        ~Join()
        {
            if (t.joinable())
                t.join();
        }
    } join{syncer};

    // What is parsed of each message: all of a batch of ordinary mail, read in one go; of a
    // message beyond kParseBytes only its start.
    constexpr std::uint64_t kReadWhole = 16u << 20;
    std::string whole;
    std::vector<std::string> heads;
    std::vector<std::string_view> views(items.size());
    if (pack->Bytes() <= kReadWhole || !keepPack) {
        const std::uint64_t end = slices.empty() ? 0 : slices.back().offset + slices.back().length;
        if (!m_packs.Read(packId, 0, end, whole))
            return false;
        for (std::size_t i = 0; i < items.size(); ++i)
            views[i] = std::string_view(whole).substr(slices[i].offset, slices[i].length);
    } else {
        heads.resize(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!m_packs.Read(packId, slices[i].offset,
                              std::min<std::uint64_t>(slices[i].length, kParseBytes), heads[i]))
                return false;
            views[i] = heads[i];
        }
    }

    // Parsed before the lock is taken, so other threads' reads and writes go on meanwhile, and on
    // a few threads, so the parse costs the receive run little beside the disk's write.
    std::vector<TStoredFields> fields(items.size());
    std::vector<std::uint32_t> crcs(items.size());
    const MailDate now = FileUtil::Now();
    const auto parse = [&](std::size_t from, std::size_t step) {
        for (std::size_t i = from; i < items.size(); i += step) {
            fields[i] = FieldsFromRaw(views[i].substr(0, kParseBytes));
            fields[i].state = MS_ORDINARY;
            fields[i].unread = true;
            fields[i].received = now;
        }
    };
    const std::size_t helpers = items.size() >= 8 ? 7 : 0;
    std::vector<std::thread> pool;
    for (std::size_t h = 1; h <= helpers; ++h)
        pool.emplace_back(parse, h, helpers + 1);
    parse(0, helpers + 1);
    for (std::thread& t : pool)
        t.join();
    std::vector<MessageID> added(items.size(), INVALID_MESSAGE_ID);
    const bool ok = Guard([&] {
        if (!m_folders.count(folder))
            return false;
        // Batches come one after another; copying the log back in each commit would double its
        // time.
        if (!m_checkpointer.Running())
            m_checkpointer.Install(m_db.Handle(), m_path);
        // FULL: the commit is on the disk when this returns, which is what allows the DELEs.
        m_db.Exec("PRAGMA synchronous = FULL");
        struct Restore
        {
            CSqlDb& db;
            ~Restore()
            {
                try {
                    db.Exec("PRAGMA synchronous = NORMAL");
                } catch (const CSqlError&) {
                }
            }
        } restore{m_db};
        Change change;
        CSqlTxn txn(m_db);
        if (keepPack) {
            m_db.Prepare("INSERT INTO packs(id, live, crc) VALUES (?, 0, ?)")
                .Bind(1, packId)
                .Bind(2, static_cast<std::int64_t>(pack->FileChecksum()))
                .Run();
            change.sourcesDropped = true; // a batch of only known messages leaves the pack unused
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            const ReceivedItem& item = items[i];
            if (!item.uidl.empty() && !item.uidlRepeated) {
                CSqlStmt st = m_db.Prepare("SELECT size FROM uidls WHERE account = ? AND uidl = ?");
                st.Bind(1, account).Bind(2, item.uidl);
                // Stored before from this very message (same UIDL, same size): durable, and safe
                // to delete on the server.
                if (st.Step() && !st.IsNull(0) && st.Int(0) == static_cast<std::int64_t>(item.listedSize))
                    continue;
            }
            if (!item.uidl.empty())
                m_db.Prepare("INSERT INTO uidls(account, uidl, size) VALUES (?, ?, ?) "
                             "ON CONFLICT(account, uidl) DO UPDATE SET size = excluded.size")
                    .Bind(1, account)
                    .Bind(2, item.uidl)
                    .Bind(3, static_cast<std::int64_t>(item.listedSize))
                    .Run();
            const TPackRef ref{packId, slices[i], pack->Checksums()[i]};
            InsertRow(change, folder, fields[i], keepPack ? std::string() : std::string(views[i]), added[i],
                      keepPack ? &ref : nullptr, &pack->Checksums()[i]);
        }
        if (syncer.joinable()) {
            syncer.join();
            if (!synced)
                throw CSqlError(SQLITE_IOERR, "the batch's pack could not be written");
        }
        Commit(txn, change);
        return true;
    });
    if (syncer.joinable())
        syncer.join(); // the rollback came before the flush ended: the file is complete now
    if (ok) {
        ids = std::move(added);
        if (keepPack)
            pack->Keep();
    }
    return ok;
}

bool CMailStore::NewPack(std::int64_t& id, std::string& error)
{
    if (IsReadOnly()) {
        error = "the store is open for reading only (no space left on the disk)";
        return false;
    }
    std::int64_t minId = 1;
    if (!Guard([&] {
            CSqlStmt st = m_db.Prepare("SELECT max(coalesce((SELECT max(id) FROM packs), 0), "
                                       "coalesce((SELECT max(id) FROM own_packs), 0)) + 1");
            if (st.Step())
                minId = st.Int(0);
            return !m_packs.Folder().empty();
        })) {
        error = "the store is not open";
        return false;
    }
    if (!m_packs.Create(minId, id, error))
        return false;
    // Recorded before a byte of mail goes in: from here on a crash leaves an orphan the next open
    // may sweep, because this database made it.
    const bool recorded = Guard([&] {
        CSqlTxn txn(m_db);
        m_db.Prepare("INSERT OR IGNORE INTO own_packs(id) VALUES (?)").Bind(1, id).Run();
        txn.Commit();
        return true;
    });
    if (!recorded) {
        m_packs.Remove(id);
        error = "the store cannot record a new pack: " + m_db.LastError();
        return false;
    }
    return true;
}

void CMailStore::DropNewPack(std::int64_t id)
{
    Guard([&] {
        m_packs.ForgetPack(m_db, id);
        return true;
    });
}

std::vector<std::int64_t> CMailStore::UnknownPacks() const
{
    std::vector<std::int64_t> out;
    const_cast<CMailStore*>(this)->Guard([&] {
        std::set<std::int64_t> known;
        for (const char* sql : {"SELECT id FROM packs", "SELECT id FROM own_packs"}) {
            CSqlStmt st = m_db.Prepare(sql);
            while (st.Step())
                known.insert(st.Int(0));
        }
        for (std::int64_t id : m_packs.Present())
            if (!known.count(id))
                out.push_back(id);
        return true;
    });
    return out;
}

void CMailStore::FileReceived(FolderID folder, MessageID message)
{
    std::function<void(FolderID, MessageID)> handler;
    {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        handler = m_fileReceived;
    }
    if (handler)
        handler(folder, message);
}

void CMailStore::ForgetUidlsNotIn(const std::string& account, const std::unordered_set<std::string>& onServer)
{
    Guard([&] {
        std::vector<std::string> gone;
        {
            CSqlStmt st = m_db.Prepare("SELECT uidl FROM uidls WHERE account = ?");
            st.Bind(1, account);
            while (st.Step())
                if (!onServer.count(st.Text(0)))
                    gone.push_back(st.Text(0));
        }
        CSqlTxn txn(m_db);
        for (const auto& u : gone)
            m_db.Prepare("DELETE FROM uidls WHERE account = ? AND uidl = ?")
                .Bind(1, account)
                .Bind(2, u)
                .Run();
        txn.Commit();
        return true;
    });
}

std::vector<MessageID> CMailStore::OutboxWaiting()
{
    std::vector<MessageID> out;
    Guard([&] {
        CSqlStmt st = m_db.Prepare("SELECT id FROM messages WHERE folder = ? AND state = 2 ORDER BY id");
        st.Bind(1, static_cast<std::int64_t>(m_special[FK_OUTBOX]));
        while (st.Step())
            out.push_back(static_cast<MessageID>(st.Int(0)));
        return true;
    });
    return out;
}

bool CMailStore::LoadOutgoing(MessageID outboxMessage, Outgoing& out)
{
    return Guard([&] {
        static const std::string sql =
            std::string("SELECT ") + CSourcePacks::kSourceColumns +
            ", m.to_list, m.cc_list, m.bcc_list "
            "FROM messages m JOIN sources s ON s.id = m.id WHERE m.id = ? AND m.folder = ?";
        CSqlStmt st = m_db.Prepare(sql.c_str());
        st.Bind(1, static_cast<std::int64_t>(outboxMessage))
            .Bind(2, static_cast<std::int64_t>(m_special[FK_OUTBOX]));
        if (!st.Step())
            return false;
        out.raw = m_packs.SourceAt(st, 0);
        out.recipients.clear();
        for (int col = 5; col <= 7; ++col)
            for (const TAddress& a : DecodeListCopy(st.View(col)))
                if (!a.address.empty())
                    out.recipients.push_back(a.address);
        return true;
    });
}

bool CMailStore::SetOutboxState(MessageID outboxMessage, EMessageState state)
{
    if (state != MS_WAITING && state != MS_LOCKED)
        return false;
    return SetState(Special(FK_OUTBOX), outboxMessage, state);
}

bool CMailStore::MoveToSent(MessageID outboxMessage)
{
    return Guard([&] {
        const FolderID outbox = m_special[FK_OUTBOX], sent = m_special[FK_SENT];
        if (!State(outbox, outboxMessage) || sent == INVALID_FOLDER_ID)
            return false;
        Change change;
        Touch(change, outbox);
        Touch(change, sent);
        std::int64_t wasUnread = 0;
        {
            CSqlStmt u = m_db.Prepare("SELECT unread FROM messages WHERE id = ?");
            u.Bind(1, static_cast<std::int64_t>(outboxMessage));
            wasUnread = u.Step() && u.Int(0) != 0 ? 1 : 0;
        }
        change.delta[outbox].first -= 1;
        change.delta[outbox].second -= wasUnread;
        change.delta[sent].first += 1;
        CSqlTxn txn(m_db);
        m_db.Prepare("UPDATE messages SET folder = ?, state = 0, unread = 0, sent = ?, send_error = '' WHERE "
                     "id = ?")
            .Bind(1, static_cast<std::int64_t>(sent))
            .Bind(2, FileUtil::Now())
            .Bind(3, static_cast<std::int64_t>(outboxMessage))
            .Run();
        change.events.push_back({Change::MessageRemoved, outbox, outboxMessage, 0});
        change.events.push_back({Change::MessageAdded, sent, outboxMessage, 0});
        Commit(txn, change);
        return true;
    });
}

bool CMailStore::RecordSendError(MessageID outboxMessage, const std::string& error)
{
    return Guard([&] {
        const FolderID outbox = m_special[FK_OUTBOX];
        auto state = State(outbox, outboxMessage);
        if (!state)
            return false;
        Change change;
        CSqlTxn txn(m_db);
        m_db.Prepare("UPDATE messages SET send_error = ? WHERE id = ?")
            .Bind(1, error)
            .Bind(2, static_cast<std::int64_t>(outboxMessage))
            .Run();
        // The list re-reads the record on a state notification; the state itself is unchanged.
        change.events.push_back({Change::StateChanged, outbox, outboxMessage, *state});
        Commit(txn, change);
        return true;
    });
}
