// The store's folder tree (see CMailStore.h).

#include "engine/store/MailStoreImpl.h"
#include "maileng/Notifications.h"

#include <algorithm>

namespace {
// Kinds numbered above FK_ORDINARY share rank 999, so among those the name alone decides their
// place in Children.
int SortRank(std::uint32_t kind)
{
    return kind <= FK_ORDINARY ? static_cast<int>(kind) : 999;
}
} // namespace

// Builds the new map beside the old one and swaps it in as the last step, so the comparison with
// the previous snapshots still has them at hand. With the database closed the map ends up empty
// and every snapshot it held is retired.
void CMailStore::LoadFolders()
{
    std::map<FolderID, std::shared_ptr<TFolderInfo>> fresh;
    std::fill(std::begin(m_special), std::end(m_special), INVALID_FOLDER_ID);
    if (m_db.IsOpen()) {
        CSqlStmt st = m_db.Prepare("SELECT id, parent, kind, name FROM folders ORDER BY id");
        while (st.Step()) {
            TFolderInfo f;
            f.id = static_cast<FolderID>(st.Int(0));
            // A NULL parent marks a root; INVALID_FOLDER_ID stands for it in memory, which is what
            // ends the climb in IsInside.
            f.parentId = st.IsNull(1) ? INVALID_FOLDER_ID : static_cast<FolderID>(st.Int(1));
            f.kind = static_cast<std::uint32_t>(st.Int(2));
            f.name = st.Text(3);
            auto old = m_folders.find(f.id);
            // An unchanged folder keeps its TFolderInfo object, so pointers callers hold stay
            // current. A changed one gets a new object and the old is never edited: after a rename
            // an earlier pointer still reads the old name.
            if (old != m_folders.end() && old->second->name == f.name &&
                old->second->parentId == f.parentId && old->second->kind == f.kind)
                fresh.emplace(f.id, old->second);
            else
                fresh.emplace(f.id, std::make_shared<TFolderInfo>(f));
            // Rows come in id order, so of two folders with the same special kind the lower id
            // wins. The bound also keeps a kind read from the database inside m_special, which has
            // FK_JUNK + 1 entries.
            if (f.kind <= FK_JUNK && m_special[f.kind] == INVALID_FOLDER_ID)
                m_special[f.kind] = f.id;
        }
    }
    // Snapshots that were replaced or whose folder is gone move to m_retired; otherwise the
    // assignment below would free objects callers still point to.
    for (auto& [id, info] : m_folders) {
        auto it = fresh.find(id);
        if (it == fresh.end() || it->second != info)
            m_retired.push_back(info);
    }
    m_folders = std::move(fresh);
}

// The pointer stays valid after the lock is released, but it is a snapshot: ask again after a
// folder change to see the new name or parent.
const TFolderInfo* CMailStore::Folder(FolderID id) const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    auto it = m_folders.find(id);
    return it == m_folders.end() ? nullptr : it->second.get();
}

FolderID CMailStore::Special(std::uint32_t kind) const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    return kind <= FK_JUNK ? m_special[kind] : INVALID_FOLDER_ID;
}

std::vector<const TFolderInfo*> CMailStore::Children(FolderID id) const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    std::vector<const TFolderInfo*> out;
    // Without this check INVALID_FOLDER_ID would list the root folders, as that is their parentId.
    if (!m_folders.count(id))
        return out;
    for (const auto& [fid, info] : m_folders)
        if (info->parentId == id)
            out.push_back(info.get());
    // Names compare byte by byte, so "Zoo" comes before "apple". Equal names keep id order,
    // because the map is walked by id and the sort is stable.
    std::stable_sort(out.begin(), out.end(), [](const TFolderInfo* a, const TFolderInfo* b) {
        const int ra = SortRank(a->kind), rb = SortRank(b->kind);
        if (ra != rb)
            return ra < rb;
        return a->name < b->name;
    });
    return out;
}

bool CMailStore::IsInside(FolderID a, FolderID b) const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    if (!m_folders.count(b))
        return false;
    // The depth bound guards against a damaged tree with a cycle.
    for (std::size_t depth = 0; depth <= m_folders.size(); ++depth) {
        // Compared before climbing, so a folder counts as inside itself; MoveFolder relies on this
        // to refuse a folder as its own target.
        if (a == b)
            return true;
        auto it = m_folders.find(a);
        if (it == m_folders.end())
            return false;
        a = it->second->parentId;
    }
    return false;
}

// The caller holds m_mutex and handles exceptions from the query. The first call for a folder
// counts its rows; later ones use m_counts until the entry is dropped.
bool CMailStore::CountsLocked(FolderID id, std::uint32_t& total, std::uint32_t& unread) const
{
    total = unread = 0;
    if (!m_folders.count(id))
        return false;
    auto it = m_counts.find(id);
    if (it == m_counts.end()) {
        // sum() over no rows is NULL, so coalesce makes an empty folder read as 0 unread.
        CSqlStmt st =
            m_db.Prepare("SELECT count(*), coalesce(sum(unread), 0) FROM messages WHERE folder = ?");
        st.Bind(1, static_cast<std::int64_t>(id));
        TCounts c;
        if (st.Step()) {
            c.total = static_cast<std::uint32_t>(st.Int(0));
            c.unread = static_cast<std::uint32_t>(st.Int(1));
        }
        it = m_counts.emplace(id, c).first;
    }
    total = it->second.total;
    unread = it->second.unread;
    return true;
}

bool CMailStore::Counts(FolderID id, std::uint32_t& total, std::uint32_t& unread) const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    total = unread = 0;
    if (!m_db.IsOpen())
        return false;
    // A failed read changed nothing, so it just returns false instead of going through Guard,
    // which would clear the caches and advance the generation.
    try {
        return CountsLocked(id, total, unread);
    } catch (const std::exception&) {
        return false;
    }
}

bool CMailStore::CreateFolder(FolderID parent, const std::string& name, FolderID& newId)
{
    newId = INVALID_FOLDER_ID;
    return Guard([&] {
        if (!m_folders.count(parent))
            return false;
        Change change;
        CSqlTxn txn(m_db);
        m_db.Prepare("INSERT INTO folders(parent, kind, name) VALUES (?, ?, ?)")
            .Bind(1, static_cast<std::int64_t>(parent))
            .Bind(2, static_cast<std::int64_t>(FK_ORDINARY))
            .Bind(3, name)
            .Run();
        // Read right after the insert, since another insert on this connection would replace the
        // value.
        const FolderID id = static_cast<FolderID>(m_db.LastInsertId());
        change.foldersChanged = true;
        change.events.push_back({Change::FolderAdded, id, INVALID_MESSAGE_ID, 0});
        Commit(txn, change);
        // Set only once Commit has returned, so a failed call leaves INVALID_FOLDER_ID with the
        // caller.
        newId = id;
        return true;
    });
}

bool CMailStore::RenameFolder(FolderID id, const std::string& name)
{
    return Guard([&] {
        // An UPDATE that matches no row is no error in SQLite, so this check is what makes an
        // unknown id fail.
        if (!m_folders.count(id))
            return false;
        Change change;
        CSqlTxn txn(m_db);
        m_db.Prepare("UPDATE folders SET name = ? WHERE id = ?")
            .Bind(1, name)
            .Bind(2, static_cast<std::int64_t>(id))
            .Run();
        change.foldersChanged = true;
        change.events.push_back({Change::FolderRenamed, id, INVALID_MESSAGE_ID, 0});
        Commit(txn, change);
        return true;
    });
}

bool CMailStore::MoveFolder(FolderID id, FolderID target)
{
    return Guard([&] {
        // A target at or below the folder would close a cycle and cut the subtree off from its
        // root.
        if (!m_folders.count(id) || !m_folders.count(target) || IsInside(target, id))
            return false;
        Change change;
        CSqlTxn txn(m_db);
        m_db.Prepare("UPDATE folders SET parent = ? WHERE id = ?")
            .Bind(1, static_cast<std::int64_t>(target))
            .Bind(2, static_cast<std::int64_t>(id))
            .Run();
        change.foldersChanged = true;
        change.events.push_back({Change::FolderDeleted, id, INVALID_MESSAGE_ID, 0});
        // The tree re-inserts the moved folder and, parents first, everything below it.
        std::vector<FolderID> stack{id};
        while (!stack.empty()) {
            const FolderID f = stack.back();
            stack.pop_back();
            change.events.push_back({Change::FolderAdded, f, INVALID_MESSAGE_ID, 0});
            std::vector<FolderID> kids;
            // The move changes no parent below the moved folder, so the tree in memory still gives
            // the right children.
            for (const auto& [cid, info] : m_folders)
                if (info->parentId == f && cid != id)
                    kids.push_back(cid);
            // Pushed in reverse so the lowest id is popped first: children 5 and 7 go on as 7, 5,
            // and 5 with its whole subtree is announced before 7.
            stack.insert(stack.end(), kids.rbegin(), kids.rend());
        }
        Commit(txn, change);
        // Added items are shown plain; tell the listeners which of them hold unread mail.
        for (const auto& e : change.events) {
            std::uint32_t total = 0, unread = 0;
            if (e.kind == Change::FolderAdded && CountsLocked(e.folder, total, unread) && unread > 0)
                m_folderListeners.Post(0, WM_ME_UNREAD_COUNT_CHANGED, unread,
                                       static_cast<std::intptr_t>(e.folder));
        }
        return true;
    });
}

// Works from the leaves up: for 3 holding 8 holding 9, the rows go in the order 9, 8, 3. Kept
// messages all land directly in the Trash, without their folder structure. The caller opens the
// transaction, sets foldersChanged and adds the event.
void CMailStore::DestroyFolderTree(Change& change, FolderID id, bool keepMessages, FolderID trash)
{
    std::vector<FolderID> kids;
    for (const auto& [cid, info] : m_folders)
        if (info->parentId == id)
            kids.push_back(cid);
    for (FolderID k : kids)
        DestroyFolderTree(change, k, keepMessages, trash);
    for (MessageID m : MessageIds(id)) {
        if (keepMessages)
            MoveOne(change, id, m, trash);
        else
            DestroyOne(change, id, m);
    }
    m_db.Prepare("DELETE FROM folders WHERE id = ?").Bind(1, static_cast<std::int64_t>(id)).Run();
    // The folder no longer exists, so whatever the change and the cache hold for it is dropped.
    change.unreadBefore.erase(id);
    change.delta.erase(id);
    m_counts.erase(id);
}

bool CMailStore::DeleteFolder(FolderID id)
{
    return Guard([&] {
        auto it = m_folders.find(id);
        if (it == m_folders.end() || it->second->kind != FK_ORDINARY)
            return false;
        const FolderID trash = m_special[FK_TRASH];
        // Without a Trash there is nowhere to keep the messages, so they are destroyed as they are
        // inside it.
        const bool permanent = trash == INVALID_FOLDER_ID || IsInside(id, trash);
        Change change;
        CSqlTxn txn(m_db);
        DestroyFolderTree(change, id, !permanent, trash);
        change.foldersChanged = true;
        // One event covers the whole subtree; the folders below get none of their own.
        change.events.push_back({Change::FolderDeleted, id, INVALID_MESSAGE_ID, 0});
        Commit(txn, change);
        return true;
    });
}

bool CMailStore::EmptyTrash()
{
    return Guard([&] {
        const FolderID trash = m_special[FK_TRASH];
        if (trash == INVALID_FOLDER_ID)
            return false;
        Change change;
        CSqlTxn txn(m_db);
        // Direct children are enough, since DestroyFolderTree descends by itself. The Trash
        // folder's own row stays.
        std::vector<FolderID> kids;
        for (const auto& [cid, info] : m_folders)
            if (info->parentId == trash)
                kids.push_back(cid);
        for (FolderID k : kids) {
            DestroyFolderTree(change, k, false, trash);
            change.foldersChanged = true;
            change.events.push_back({Change::FolderDeleted, k, INVALID_MESSAGE_ID, 0});
        }
        for (MessageID m : MessageIds(trash))
            DestroyOne(change, trash, m);
        Commit(txn, change);
        return true;
    });
}
