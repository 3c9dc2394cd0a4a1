// The message list's read of a whole folder (see CMessageMgr::ReadListRows): only the columns its
// order and flags need, and a large folder in parts read at once on connections of their own.

#include "engine/store/AddressListBlob.h"
#include "engine/store/CMailStore.h"
#include "maileng/RunOnThreads.h"

#include <algorithm>
#include <thread>

namespace {
// Below this many messages one pass on the store's own connection is quicker than opening others.
constexpr std::uint32_t kPartedFrom = 50000;
constexpr std::size_t kMaxParts = 4;

// Columns 0-9; the To list is column 10 when asked for.
constexpr const char* kListColumns =
    "SELECT id, state, unread, received, header_date, sent, has_sender, sender_name, sender_addr, subject";

void ReadRows(CSqlStmt& st, bool withTo, std::size_t part, const TListRowReader& reader)
{
    TListRow row;
    while (st.Step()) {
        row.id = static_cast<MessageID>(st.Int(0));
        row.state = static_cast<std::uint32_t>(st.Int(1));
        row.unread = st.Int(2) != 0;
        row.received = st.Int(3);
        row.headerDate = st.Int(4);
        row.sent = st.Int(5);
        row.hasSender = st.Int(6) != 0;
        row.sender = TAddressView{st.View(7), st.View(8)};
        row.subject = st.View(9);
        row.to.clear();
        if (withTo)
            AddressListBlob::Decode(st.View(10), row.to);
        reader.row(part, row);
    }
}

std::string ListQuery(bool withTo, const char* where)
{
    return std::string(kListColumns) + (withTo ? ", to_list" : "") + " FROM messages " + where;
}
} // namespace

bool CMailStore::ReadListRows(FolderID folder, bool withTo, const TListRowReader& reader) const
{
    std::string path;
    std::int64_t lo = 0, hi = -1;
    std::size_t parts = 1;
    std::uint32_t total = 0;
    auto alone = [&] {
        reader.start(1);
        static const std::string sql[2] = {ListQuery(false, "WHERE folder = ? ORDER BY id"),
                                           ListQuery(true, "WHERE folder = ? ORDER BY id")};
        CSqlStmt rows = m_db.Prepare(sql[withTo].c_str());
        rows.Bind(1, static_cast<std::int64_t>(folder));
        ReadRows(rows, withTo, 0, reader);
        parts = 0;
        return true;
    };
    // A small folder (and a store opened for reading only, which allows no second connection)
    // is read under the lock, on the store's connection.
    const bool known = const_cast<CMailStore*>(this)->Guard([&] {
        if (!m_folders.count(folder))
            return false;
        // The folder's index alone: the cached counts' unread sum would read every row, and
        // min() with max() in one statement would walk the whole index.
        const auto cached = m_counts.find(folder);
        if (cached != m_counts.end()) {
            total = cached->second.total;
        } else {
            CSqlStmt count = m_db.Prepare("SELECT count(*) FROM messages WHERE folder = ?");
            count.Bind(1, static_cast<std::int64_t>(folder));
            total = count.Step() ? static_cast<std::uint32_t>(count.Int(0)) : 0;
        }
        const std::size_t threads =
            std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMaxParts);
        if (total >= kPartedFrom && threads > 1 && !m_readOnly.load()) {
            CSqlStmt st =
                m_db.Prepare("SELECT (SELECT id FROM messages WHERE folder = ?1 ORDER BY id LIMIT 1), "
                             "(SELECT id FROM messages WHERE folder = ?1 ORDER BY id DESC LIMIT 1)");
            st.Bind(1, static_cast<std::int64_t>(folder));
            if (st.Step() && !st.IsNull(0)) {
                lo = st.Int(0);
                hi = st.Int(1);
                parts = threads;
                path = m_path;
                return true;
            }
        }
        return alone();
    });
    if (!known)
        return false;
    if (parts == 0)
        return true;
    std::vector<CSqlDb> dbs(parts);
    for (CSqlDb& db : dbs)
        if (db.Open(path, SQLITE_OPEN_READONLY) != SQLITE_OK)
            return const_cast<CMailStore*>(this)->Guard(alone);
    // Ids grow with arrival, so equal stretches of ids are near enough equal parts.
    const std::int64_t span = (hi - lo) / static_cast<std::int64_t>(parts) + 1;
    // A folder holding most of its stretch of ids is read along the table itself, in id order,
    // rather than looked up row by row from the folder's index.
    const bool dense = hi - lo + 1 <= 2 * static_cast<std::int64_t>(total);
    reader.start(parts);
    std::vector<char> failed(parts, 0);
    auto work = [&](std::size_t p) {
        try {
            const std::string sql =
                ListQuery(withTo, dense ? "NOT INDEXED WHERE id BETWEEN ?2 AND ?3 AND folder = ?1 ORDER BY id"
                                        : "WHERE folder = ?1 AND id BETWEEN ?2 AND ?3 ORDER BY id");
            CSqlStmt st = dbs[p].Prepare(sql.c_str());
            const std::int64_t from = lo + span * static_cast<std::int64_t>(p);
            st.Bind(1, static_cast<std::int64_t>(folder)).Bind(2, from).Bind(3, from + span - 1);
            ReadRows(st, withTo, p, reader);
        } catch (const std::exception&) {
            failed[p] = 1;
        }
    };
    RunOnThreads(parts, work);
    return std::find(failed.begin(), failed.end(), 1) == failed.end();
}
