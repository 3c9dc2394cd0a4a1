#include "maildoc/messagelist/CMessageListModel.h"

#include "maildoc/messagelist/MessageListFormat.h"
#include "maileng/CMessageInfo.h"
#include "suite/CStringTable.h"

#include <algorithm>
#include <numeric>
#include <thread>

namespace {
constexpr std::uint32_t kTitleFrom = 7522, kTitleSubject = 7523, kTitleReceived = 7525, kTitleTo = 7537,
                        kTitleSent = 7538;
}

CMessageListModel::CMessageListModel(QObject* parent) : QAbstractTableModel(parent) {}

CMessageListModel::~CMessageListModel() = default;

void CMessageListModel::Reset(bool hasFolder, bool outgoing)
{
    beginResetModel();
    m_rows.clear();
    m_pending.clear();
    m_ids.clear();
    m_keys.clear();
    m_keysValid = false;
    m_hint = 0;
    m_columns = hasFolder ? 3 : 0;
    m_outgoing = outgoing;
    m_sorted = false;
    endResetModel();
}

void CMessageListModel::AddLoaded(std::unique_ptr<CMessageInfo> info)
{
    if (!info || !m_ids.insert(info->GetMessageID()).second)
        return;
    m_pending.push_back(std::move(info));
}

void CMessageListModel::FlushLoaded()
{
    if (m_pending.empty())
        return;
    const int n = static_cast<int>(m_pending.size());
    beginInsertRows(QModelIndex(), 0, n - 1);
    std::vector<Row> rows;
    rows.reserve(m_rows.size() + m_pending.size());
    for (auto it = m_pending.rbegin(); it != m_pending.rend(); ++it)
        rows.push_back(Row{(*it)->GetMessageID(), std::move(*it)});
    for (Row& r : m_rows)
        rows.push_back(std::move(r));
    m_rows = std::move(rows);
    m_pending.clear();
    m_sorted = false;
    m_keysValid = false;
    endInsertRows();
}

int CMessageListModel::InsertSorted(std::unique_ptr<CMessageInfo> info)
{
    if (!info)
        return -1;
    FlushLoaded();
    if (m_ids.count(info->GetMessageID()))
        return -1;
    EnsureKeys();
    MessageSort::SortKey key = MessageSort::MakeSortKey(*info, m_key);
    auto notAfter = [&](const MessageSort::SortKey& r) {
        return MessageSort::CompareKeys(key, r, m_key, m_descending) <= 0;
    };
    std::size_t pos = 0;
    if (m_sorted) {
        // Sorted rows: "the first row not after the new one" is a partition point.
        pos = static_cast<std::size_t>(
            std::partition_point(m_keys.begin(), m_keys.end(), [&](const MessageSort::SortKey& r) { return !notAfter(r); }) -
            m_keys.begin());
    } else {
        while (pos < m_keys.size() && !notAfter(m_keys[pos]))
            ++pos;
    }
    const int row = static_cast<int>(pos);
    beginInsertRows(QModelIndex(), row, row);
    m_ids.insert(info->GetMessageID());
    const MessageID id = info->GetMessageID();
    m_rows.insert(m_rows.begin() + row, Row{id, std::move(info)});
    m_keys.insert(m_keys.begin() + row, std::move(key));
    endInsertRows();
    return row;
}

void CMessageListModel::RemoveRow(int row)
{
    if (row < 0 || row >= Count())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_ids.erase(m_rows[static_cast<std::size_t>(row)].id);
    m_rows.erase(m_rows.begin() + row);
    if (m_keysValid)
        m_keys.erase(m_keys.begin() + row);
    endRemoveRows();
}

const CMessageInfo* CMessageListModel::Record(int row) const
{
    return row >= 0 && row < Count() ? m_rows[static_cast<std::size_t>(row)].info.get() : nullptr;
}

CMessageInfo* CMessageListModel::Record(int row)
{
    return row >= 0 && row < Count() ? m_rows[static_cast<std::size_t>(row)].info.get() : nullptr;
}

int CMessageListModel::FindRow(FolderID folder, MessageID message) const
{
    if (!m_ids.count(message))
        return -1;
    const int n = Count();
    const int start = std::clamp(m_hint, 0, std::max(0, n - 1));
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        const Row& r = m_rows[static_cast<std::size_t>(i)];
        if (r.id == message && r.info->GetFolderID() == folder) {
            m_hint = i;
            return i;
        }
    }
    return -1;
}

void CMessageListModel::RowChanged(int row)
{
    if (row < 0 || row >= Count() || !m_columns)
        return;
    emit dataChanged(index(row, 0), index(row, m_columns - 1));
}

void CMessageListModel::SetSortOrder(MessageSort::EKey key, bool descending)
{
    if (key != m_key || descending != m_descending)
        m_sorted = false;
    m_key = key;
    m_descending = descending;
}

std::vector<int> CMessageListModel::Sort()
{
    FlushLoaded();
    EnsureKeys();
    const std::size_t n = m_rows.size();
    std::vector<MessageSort::SortKey>& keys = m_keys;
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Stable, so rows that compare equal keep the order they had.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return MessageSort::CompareKeys(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)], m_key,
                                        m_descending) < 0;
    });
    std::vector<int> newRow(n);
    for (std::size_t i = 0; i < n; ++i)
        newRow[static_cast<std::size_t>(order[i])] = static_cast<int>(i);

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<Row> sorted;
    std::vector<MessageSort::SortKey> sortedKeys;
    sorted.reserve(n);
    sortedKeys.reserve(n);
    for (int old : order) {
        sorted.push_back(std::move(m_rows[static_cast<std::size_t>(old)]));
        sortedKeys.push_back(std::move(keys[static_cast<std::size_t>(old)]));
    }
    m_rows = std::move(sorted);
    m_keys = std::move(sortedKeys);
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

void CMessageListModel::EnsureKeys()
{
    if (m_keysValid && m_keysFor == m_key && m_keys.size() == m_rows.size())
        return;
    const std::size_t n = m_rows.size();
    m_keys.assign(n, {});
    // Folding the texts of a large folder is the cost of a new sort column: shared by a few
    // threads (each record is only read).
    const std::size_t threads = n < 20000 ? 1 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    auto work = [&](std::size_t t) {
        for (std::size_t i = t; i < n; i += threads)
            m_keys[i] = MessageSort::MakeSortKey(*m_rows[i].info, m_key);
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(work, t);
    work(0);
    for (std::thread& t : pool)
        t.join();
    m_keysFor = m_key;
    m_keysValid = true;
}

int CMessageListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

int CMessageListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_columns; }

QVariant CMessageListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const CMessageInfo* info = Record(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return MessageListFormat::CellText(*info, index.column(), m_outgoing);
    case RecordRole:
        return QVariant::fromValue(static_cast<const void*>(info));
    default:
        return QVariant();
    }
}

QVariant CMessageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_columns)
        return QVariant();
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
