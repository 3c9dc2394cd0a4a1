/*
 * Serves a message list as a flat table that keeps a compact row for every message and fetches
 * full records only on demand. Reset chooses the folder and columns, then Load puts the folder's
 * rows on top in one insertion. Sort orders the rows, and InsertSorted and RemoveRow keep them
 * current afterwards. Drawing goes from data through Record, which looks in the cache first, reads
 * a block of rows from the store on a miss, and lays the row's own state and unread flag over the
 * result.
 */
#include "maildoc/messagelist/CMessageListModel.h"

#include "maildoc/messagelist/MessageListFormat.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "suite/CStringTable.h"

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
constexpr std::uint32_t kTitleFrom = 7522, kTitleSubject = 7523, kTitleReceived = 7525, kTitleTo = 7537,
                        kTitleSent = 7538;
}

CMessageListModel::CMessageListModel(QObject* parent) : QAbstractTableModel(parent) {}

// Defined here because the header only forward-declares CMessageInfo, and destroying the cached
// unique_ptrs needs the complete type.
CMessageListModel::~CMessageListModel() = default;

// Ends every pointer Record has handed out. The sort key and direction survive; only the mark that
// the rows are in order is dropped.
void CMessageListModel::Reset(CMessageMgr* mgr, FolderID folder, bool hasFolder, bool outgoing)
{
    beginResetModel();
    m_mgr = mgr;
    m_folder = folder;
    m_rows.Clear(outgoing);
    m_cache.clear();
    m_cacheIndex.clear();
    m_missing.reset();
    m_hint = 0;
    m_columns = hasFolder ? 3 : 0;
    m_outgoing = outgoing;
    m_sorted = false;
    endResetModel();
}

bool CMessageListModel::Load()
{
    if (!m_mgr || m_folder == INVALID_FOLDER_ID)
        return false;
    std::vector<CMessageListRows> parts;
    TListRowReader reader;
    // One container per part, so reading threads that fill different parts never append to the
    // same object.
    reader.start = [&](std::size_t n) { parts.assign(n, CMessageListRows(m_outgoing)); };
    reader.row = [&](std::size_t part, const TListRow& row) { parts[part].Append(row); };
    if (!m_mgr->ReadListRows(m_folder, m_outgoing, reader))
        return false;
    // Counts the present rows too, since they are spliced into the same container below.
    std::size_t rows = m_rows.Size(), text = m_rows.TextBytes();
    for (const CMessageListRows& p : parts) {
        rows += p.Size();
        text += p.TextBytes();
    }
    CMessageListRows loaded(m_outgoing);
    loaded.Reserve(rows, text);
    for (CMessageListRows& p : parts)
        loaded.Splice(std::move(p));
    parts.clear();
    parts.shrink_to_fit();
#ifdef __GLIBC__
    // The parts were filled on the reading threads, in allocator arenas of their own that keep
    // what is freed: given back here, or a large folder's load would stay resident twice over.
    malloc_trim(0);
#endif
    loaded.DropRowsIn(m_rows);
    // Nothing new: no signal goes out, as an insertion of zero rows would have a last row of -1,
    // and rows already sorted keep their mark.
    if (!loaded.Size())
        return true;
    // Reversed before the present rows are appended, so those keep their own order. Read as 1, 2,
    // 3 with row 9 already present, the list becomes 3, 2, 1, 9.
    loaded.Reverse();
    beginInsertRows(QModelIndex(), 0, static_cast<int>(loaded.Size()) - 1);
    loaded.Splice(std::move(m_rows));
    m_rows = std::move(loaded);
    m_sorted = false;
    endInsertRows();
    return true;
}

int CMessageListModel::InsertSorted(std::unique_ptr<CMessageInfo> info)
{
    if (!info || m_rows.Contains(info->GetMessageID()))
        return -1;
    const CMessageListRows::TRow row = m_rows.Make(*info);
    // True also for equal keys, so a new row lands before those it ties with. For five rows
    // answering no, no, yes, yes, yes the search below tries 2, then 1, and stops at 2.
    auto notAfter = [&](std::size_t r) {
        return m_rows.Compare(row, m_rows.Row(r), m_key, m_descending) <= 0;
    };
    std::size_t pos = 0;
    const std::size_t n = m_rows.Size();
    if (m_sorted) {
        // Sorted rows: "the first row not after the new one" is a partition point.
        std::size_t lo = 0, hi = n;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (notAfter(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        pos = lo;
    } else {
        // Unsorted rows can answer yes and later no again, so halving could miss the first yes;
        // they are walked one by one.
        while (pos < n && !notAfter(pos))
            ++pos;
    }
    const int at = static_cast<int>(pos);
    beginInsertRows(QModelIndex(), at, at);
    m_rows.Insert(pos, row);
    Remember(std::move(info));
    endInsertRows();
    return at;
}

void CMessageListModel::RemoveRow(int row)
{
    if (row < 0 || row >= Count())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    // Taken before the erase: afterwards the same row number means the next message, and the wrong
    // record would be forgotten.
    const MessageID id = m_rows.Id(static_cast<std::size_t>(row));
    m_rows.Erase(static_cast<std::size_t>(row));
    Forget(id);
    endRemoveRows();
}

MessageID CMessageListModel::MessageIdAt(int row) const
{
    return row >= 0 && row < Count() ? m_rows.Id(static_cast<std::size_t>(row)) : INVALID_MESSAGE_ID;
}

std::uint32_t CMessageListModel::StateAt(int row) const
{
    return row >= 0 && row < Count() ? m_rows.State(static_cast<std::size_t>(row)) : 0;
}

bool CMessageListModel::UnreadAt(int row) const
{
    return row >= 0 && row < Count() && m_rows.Unread(static_cast<std::size_t>(row));
}

// Updates the row and, if there is one, the cached record, so a pointer handed out earlier shows
// the new state. Nothing is redrawn until RowChanged is called.
void CMessageListModel::SetStateAt(int row, std::uint32_t state)
{
    if (row < 0 || row >= Count())
        return;
    m_rows.SetState(static_cast<std::size_t>(row), state);
    if (CMessageInfo* info = Cached(m_rows.Id(static_cast<std::size_t>(row))))
        info->SetState(state);
}

void CMessageListModel::SetUnreadAt(int row, bool unread)
{
    if (row < 0 || row >= Count())
        return;
    m_rows.SetUnread(static_cast<std::size_t>(row), unread);
    if (CMessageInfo* info = Cached(m_rows.Id(static_cast<std::size_t>(row))))
        info->SetUnread(unread);
}

CMessageInfo* CMessageListModel::Cached(MessageID id) const
{
    const auto it = m_cacheIndex.find(id);
    if (it == m_cacheIndex.end())
        return nullptr;
    // Moves the node to the front without copying it; list iterators survive a splice, so the
    // index needs no update.
    m_cache.splice(m_cache.begin(), m_cache, it->second);
    return it->second->info.get();
}

void CMessageListModel::Remember(std::unique_ptr<CMessageInfo> info) const
{
    const MessageID id = info->GetMessageID();
    // Drops an older record of the same id first, or the list would hold two nodes with only one
    // of them indexed.
    Forget(id);
    m_cache.push_front(TCached{id, std::move(info)});
    m_cacheIndex[id] = m_cache.begin();
    while (m_cache.size() > kCachedRecords) {
        // The index entry goes first, because pop_back destroys the id it is looked up by.
        m_cacheIndex.erase(m_cache.back().id);
        m_cache.pop_back();
    }
}

void CMessageListModel::Forget(MessageID id) const
{
    const auto it = m_cacheIndex.find(id);
    if (it == m_cacheIndex.end())
        return;
    m_cache.erase(it->second);
    m_cacheIndex.erase(it);
}

const CMessageInfo* CMessageListModel::Record(int row) const
{
    if (row < 0 || row >= Count())
        return nullptr;
    const auto r = static_cast<std::size_t>(row);
    const MessageID id = m_rows.Id(r);
    CMessageInfo* info = Cached(id);
    if (!info && m_mgr) {
        // The rows below come with it: the view draws from the top down, and lists walk rows in
        // order. Read last, the asked-for record is the most recent.
        const std::size_t end = std::min(m_rows.Size(), r + kReadAhead);
        // Runs from the far end down to the row after the asked-for one. For row 10 of 1000, end
        // is 74: rows 73 to 11 are read, then row 10 itself, 64 in all. The test uses count, not
        // Cached, so rows already kept do not move up in the cache.
        for (std::size_t k = end; k-- > r + 1;)
            if (!m_cacheIndex.count(m_rows.Id(k)))
                if (auto rec = m_mgr->GetMessageInfo(m_folder, m_rows.Id(k)))
                    Remember(std::move(rec));
        if (auto rec = m_mgr->GetMessageInfo(m_folder, id)) {
            info = rec.get();
            Remember(std::move(rec));
        }
    }
    if (!info) {
        // There is one such record at a time: the next missing message replaces it. It stays out
        // of the cache, so the store is asked again next time.
        m_missing = std::make_unique<CMessageInfo>();
        m_missing->SetMessageID(id);
        m_missing->SetFolderID(m_folder);
        info = m_missing.get();
    }
    // The list's own state and flag are the current ones (the notifications update them).
    info->SetState(m_rows.State(r));
    info->SetUnread(m_rows.Unread(r));
    return info;
}

int CMessageListModel::FindRow(FolderID folder, MessageID message) const
{
    if (folder != m_folder)
        return -1;
    // The row found last is the hint for the next search; a result at or past Size means there is
    // no such row.
    const std::size_t i = m_rows.Find(message, m_hint);
    if (i >= m_rows.Size())
        return -1;
    m_hint = i;
    return static_cast<int>(i);
}

void CMessageListModel::RowChanged(int row)
{
    if (row < 0 || row >= Count() || !m_columns)
        return;
    emit dataChanged(index(row, 0), index(row, m_columns - 1));
}

void CMessageListModel::SetSortOrder(MessageSort::EKey key, bool descending)
{
    // Moves no rows: they stay where they are until Sort, and InsertSorted walks them meanwhile.
    // Setting the same order again keeps the mark.
    if (key != m_key || descending != m_descending)
        m_sorted = false;
    m_key = key;
    m_descending = descending;
}

std::vector<int> CMessageListModel::Sort()
{
    // Order lists the old row for each new position, and the loop turns that round. An order of 2,
    // 0, 1 gives newRow 1, 2, 0: old row 0 is now row 1.
    const std::vector<std::uint32_t> order = m_rows.Order(m_key, m_descending);
    const std::size_t n = order.size();
    std::vector<int> newRow(n);
    for (std::size_t i = 0; i < n; ++i)
        newRow[order[i]] = static_cast<int>(i);

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    m_rows.Permute(order);
    // Fetched after layoutAboutToBeChanged, because selection models and views may create
    // persistent indexes in answer to it. They still carry old row numbers, which newRow
    // translates.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& i : from)
        to.append(index(newRow[static_cast<std::size_t>(i.row())], i.column()));
    changePersistentIndexList(from, to);
    m_sorted = true;
    m_hint = 0;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return newRow;
}

int CMessageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Count();
}

int CMessageListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant CMessageListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        // A checked index names an existing row, and for those Record does not return nullptr.
        return MessageListFormat::CellText(*Record(index.row()), index.column(), m_outgoing);
    case RecordRole:
        return QVariant::fromValue(static_cast<const void*>(Record(index.row())));
    default:
        return QVariant();
    }
}

QVariant CMessageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_columns)
        return QVariant();
    // The section indexes these directly; it is below m_columns, which is 0 or 3.
    static const std::uint32_t incoming[] = {kTitleFrom, kTitleSubject, kTitleReceived};
    static const std::uint32_t outgoing[] = {kTitleTo, kTitleSubject, kTitleSent};
    return CStringTable::Load((m_outgoing ? outgoing : incoming)[section]);
}

Qt::ItemFlags CMessageListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}
