// The store's bookkeeping of source packs: reading a source wherever it lies, sweeping packs no
// message uses, making and dropping new ones (see CSourcePacks.h).

#include "store/MailStoreImpl.h"

#include "comm/CProfileLock.h"
#include "store/SourceChecksum.h"

#include <set>

bool CMailStore::ReadSource(const CSqlStmt& st, int col, std::string& out) const
{
    if (st.IsNull(col + 1)) {
        out = st.Text(col);
    } else {
        const std::int64_t offset = st.Int(col + 2), length = st.Int(col + 3);
        if (offset < 0 || length < 0 ||
            !m_packs.Read(st.Int(col + 1), static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(length), out))
            return false;
    }
    // NULL: a row whose source could not be read when checksums came in; nothing to hold it to.
    return st.IsNull(col + 4) || CSourceChecksum::Of(out) == static_cast<std::uint32_t>(st.Int(col + 4));
}

std::string CMailStore::SourceAt(const CSqlStmt& st, int col) const
{
    std::string out;
    if (!ReadSource(st, col, out))
        throw CSqlError(SQLITE_CORRUPT, "a message source is damaged or missing from its pack");
    return out;
}

std::string CMailStore::SourceForIndex(const CSqlStmt& st, int col) const
{
    // A damaged source is indexed as empty: searched for, it is never found, and the indexer
    // does not come back to it forever.
    std::string out;
    if (!ReadSource(st, col, out))
        out.clear();
    return out;
}

void CMailStore::SweepPacks(bool orphans)
{
    if (m_packs.Folder().empty())
        return;
    try {
        std::vector<std::int64_t> dead;
        {
            CSqlStmt st = m_db.Prepare("SELECT id FROM packs WHERE live <= 0");
            while (st.Step())
                dead.push_back(st.Int(0));
        }
        if (!dead.empty()) {
            // The rows go first: a crash before the unlink leaves an orphan file, never a row
            // naming a file that is gone. The foreign key refuses a row still in use.
            CSqlTxn txn(m_db);
            for (std::int64_t id : dead)
                m_db.Prepare("DELETE FROM packs WHERE id = ? AND live <= 0").Bind(1, id).Run();
            txn.Commit();
            for (std::int64_t id : dead)
                ForgetPack(id);
        }
        if (!orphans)
            return;
        // Only a receive run writes packs, and it holds this lock from before it writes one
        // until after the commit naming it: with the lock free, an unnamed pack is an orphan.
        const CProfileLock receiving(m_dataDir + "/" + CProfileLock::kReceiveFile);
        if (!receiving.Ok())
            return;
        std::set<std::int64_t> named;
        {
            CSqlStmt st = m_db.Prepare("SELECT id FROM packs");
            while (st.Step())
                named.insert(st.Int(0));
        }
        // Only a pack this database made and no row names is an orphan; any other pack is kept
        // (UnknownPacks reports it).
        std::vector<std::int64_t> own;
        {
            CSqlStmt st = m_db.Prepare("SELECT id FROM own_packs");
            while (st.Step())
                own.push_back(st.Int(0));
        }
        for (std::int64_t id : own)
            if (!named.count(id))
                ForgetPack(id);
    } catch (const std::exception&) {
        // Left for the next sweep; nothing in use is touched.
    }
}

void CMailStore::ForgetPack(std::int64_t id)
{
    // The file goes before the record that it is ours: a crash between the two leaves a record
    // of a file that is gone (dropped at the next sweep), never a file of ours we no longer know.
    if (m_packs.Remove(id))
        m_db.Prepare("DELETE FROM own_packs WHERE id = ?").Bind(1, id).Run();
}

bool CMailStore::NewPack(std::int64_t& id, std::string& error)
{
    if (IsReadOnly()) {
        error = "the store is open for reading only (no space left on the disk)";
        return false;
    }
    std::int64_t minId = 1;
    if (!Guard([&] {
            CSqlStmt st = m_db.Prepare(
                "SELECT max(coalesce((SELECT max(id) FROM packs), 0), coalesce((SELECT max(id) FROM own_packs), 0)) + 1");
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
        ForgetPack(id);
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

void CMailStore::UnpackSparse()
{
    std::vector<std::pair<std::int64_t, std::int64_t>> live;  // pack, bytes still used
    {
        CSqlStmt st = m_db.Prepare("SELECT pack, sum(pack_length) FROM sources WHERE pack IS NOT NULL GROUP BY pack");
        while (st.Step())
            live.emplace_back(st.Int(0), st.Int(1));
    }
    for (const auto& [pack, used] : live) {
        const std::int64_t size = m_packs.Size(pack);
        if (size < 0 || used * 2 >= size)
            continue;
        std::vector<std::pair<std::int64_t, std::string>> moved;
        bool sound = true;
        {
            static const std::string sql =
                std::string("SELECT s.id, ") + kSourceColumns + " FROM sources s WHERE s.pack = ?";
            CSqlStmt st = m_db.Prepare(sql.c_str());
            st.Bind(1, pack);
            while (sound && st.Step()) {
                moved.emplace_back(st.Int(0), std::string());
                sound = ReadSource(st, 1, moved.back().second);
            }
        }
        // A damaged source stays where it is, in its pack, rather than moving into the database
        // looking sound; the pack stays with it.
        if (!sound)
            continue;
        CSqlTxn txn(m_db);
        for (const auto& [id, raw] : moved)
            m_db.Prepare("UPDATE sources SET raw = ?, pack = NULL, pack_offset = 0, pack_length = 0 WHERE id = ?")
                .BindBlob(1, raw)
                .Bind(2, id)
                .Run();
        txn.Commit();
    }
    SweepPacks(false);
}
