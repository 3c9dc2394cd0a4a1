// The packs as the store's database records them: reading a source wherever it lies, sweeping
// packs no message uses, moving the sources of sparse packs back into the database (see
// CSourcePacks.h).

#include "engine/comm/CProfileLock.h"
#include "engine/store/CSourcePacks.h"
#include "engine/store/SourceChecksum.h"
#include "engine/store/SqlDb.h"

#include <set>
#include <utility>

bool CSourcePacks::ReadSource(const CSqlStmt& st, int col, std::string& out) const
{
    if (st.IsNull(col + 1)) {
        out = st.Text(col);
    } else {
        const std::int64_t offset = st.Int(col + 2), length = st.Int(col + 3);
        if (offset < 0 || length < 0 ||
            !Read(st.Int(col + 1), static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(length),
                  out))
            return false;
    }
    // NULL: a row whose source could not be read when checksums came in; nothing to hold it to.
    return st.IsNull(col + 4) || CSourceChecksum::Of(out) == static_cast<std::uint32_t>(st.Int(col + 4));
}

std::string CSourcePacks::SourceAt(const CSqlStmt& st, int col) const
{
    std::string out;
    if (!ReadSource(st, col, out))
        throw CSqlError(SQLITE_CORRUPT, "a message source is damaged or missing from its pack");
    return out;
}

std::string CSourcePacks::SourceForIndex(const CSqlStmt& st, int col) const
{
    // A damaged source is indexed as empty: searched for, it is never found, and the indexer
    // does not come back to it forever.
    std::string out;
    if (!ReadSource(st, col, out))
        out.clear();
    return out;
}

void CSourcePacks::SweepPacks(CSqlDb& db, bool orphans) const
{
    if (Folder().empty())
        return;
    try {
        std::vector<std::int64_t> dead;
        {
            CSqlStmt st = db.Prepare("SELECT id FROM packs WHERE live <= 0");
            while (st.Step())
                dead.push_back(st.Int(0));
        }
        if (!dead.empty()) {
            // The rows go first: a crash before the unlink leaves an orphan file, never a row
            // naming a file that is gone. The foreign key refuses a row still in use.
            CSqlTxn txn(db);
            for (std::int64_t id : dead)
                db.Prepare("DELETE FROM packs WHERE id = ? AND live <= 0").Bind(1, id).Run();
            txn.Commit();
            for (std::int64_t id : dead)
                ForgetPack(db, id);
        }
        if (!orphans)
            return;
        // Only a receive run writes packs, and it holds this lock from before it writes one
        // until after the commit naming it: with the lock free, an unnamed pack is an orphan.
        const CProfileLock receiving(DataFolder() + "/" + CProfileLock::kReceiveFile);
        if (!receiving.Ok())
            return;
        std::set<std::int64_t> named;
        {
            CSqlStmt st = db.Prepare("SELECT id FROM packs");
            while (st.Step())
                named.insert(st.Int(0));
        }
        // Only a pack this database made and no row names is an orphan; any other pack is kept
        // (UnknownPacks reports it).
        std::vector<std::int64_t> own;
        {
            CSqlStmt st = db.Prepare("SELECT id FROM own_packs");
            while (st.Step())
                own.push_back(st.Int(0));
        }
        for (std::int64_t id : own)
            if (!named.count(id))
                ForgetPack(db, id);
    } catch (const std::exception&) {
        // Left for the next sweep; nothing in use is touched.
    }
}

void CSourcePacks::ForgetPack(CSqlDb& db, std::int64_t id) const
{
    // The file goes before the record that it is ours: a crash between the two leaves a record
    // of a file that is gone (dropped at the next sweep), never a file of ours we no longer know.
    if (Remove(id))
        db.Prepare("DELETE FROM own_packs WHERE id = ?").Bind(1, id).Run();
}

void CSourcePacks::UnpackSparse(CSqlDb& db) const
{
    std::vector<std::pair<std::int64_t, std::int64_t>> live; // pack, bytes still used
    {
        CSqlStmt st =
            db.Prepare("SELECT pack, sum(pack_length) FROM sources WHERE pack IS NOT NULL GROUP BY pack");
        while (st.Step())
            live.emplace_back(st.Int(0), st.Int(1));
    }
    for (const auto& [pack, used] : live) {
        const std::int64_t size = Size(pack);
        if (size < 0 || used * 2 >= size)
            continue;
        std::vector<std::pair<std::int64_t, std::string>> moved;
        bool sound = true;
        {
            static const std::string sql =
                std::string("SELECT s.id, ") + kSourceColumns + " FROM sources s WHERE s.pack = ?";
            CSqlStmt st = db.Prepare(sql.c_str());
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
        CSqlTxn txn(db);
        for (const auto& [id, raw] : moved)
            db.Prepare(
                  "UPDATE sources SET raw = ?, pack = NULL, pack_offset = 0, pack_length = 0 WHERE id = ?")
                .BindBlob(1, raw)
                .Bind(2, id)
                .Run();
        txn.Commit();
    }
    SweepPacks(db, false);
}
