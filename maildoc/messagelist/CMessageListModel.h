#pragma once
// The rows of the message list, built for folders of a million messages: what sorting and the
// selection need stays in memory (CMessageListRows: ids, states, unread flags, sort keys), and a
// row's record with its texts is read from the store when it is drawn or asked for, kept in a
// small cache of the rows used last. A record handed out stays valid while a few hundred other
// rows are asked for, and until its row goes or the folder changes.
//
// Columns: 0 From/To, 1 Subject, 2 Received/Sent (titles by folder class), none without a folder.
// Thread: UI thread only.

#include "MessageListRows.h"
#include "MessageSort.h"

#include "maileng/Types.h"

#include <QAbstractTableModel>

#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

class CMessageInfo;
class CMessageMgr;

class CMessageListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The record behind a row (const CMessageInfo*), for delegates and tests.
    static constexpr int RecordRole = Qt::UserRole + 1;
    // Records kept for the rows used last, and how many rows a read of one row brings along.
    static constexpr std::size_t kCachedRecords = 512;
    static constexpr int kReadAhead = 64;

    explicit CMessageListModel(QObject* parent = nullptr);
    ~CMessageListModel() override;

    // Removes every row and record, then sets the folder the rows come from (read through mgr)
    // and the columns for it (hasFolder false: none).
    void Reset(CMessageMgr* mgr, FolderID folder, bool hasFolder, bool outgoing);
    bool HasFolder() const { return m_columns > 0; }
    bool IsOutgoing() const { return m_outgoing; }

    // Reads the folder's rows and puts them at the top in reverse order of arrival (newest
    // first), as the list always added them, in one insertion; messages that have a row already
    // (added by a notification meanwhile) keep it. Unsorted until Sort. False when the folder
    // cannot be read (nothing changes then).
    bool Load();

    // Before the first row r for which Compare(info, r) <= 0, else at the end. Returns the row, or
    // -1 when the message already has a row (nothing changes then).
    int InsertSorted(std::unique_ptr<CMessageInfo> info);
    void RemoveRow(int row);

    int Count() const { return static_cast<int>(m_rows.Size()); }
    // INVALID_MESSAGE_ID, 0 and false for a row that does not exist.
    MessageID MessageIdAt(int row) const;
    std::uint32_t StateAt(int row) const;
    bool UnreadAt(int row) const;
    void SetStateAt(int row, std::uint32_t state);
    void SetUnreadAt(int row, bool unread);
    // The row's record, nullptr for a row that does not exist. A message the store no longer has
    // (its removal not yet told) reads as a record with its id, state and flag and no texts.
    const CMessageInfo* Record(int row) const;
    // The row of the message, -1 when it has none.
    int FindRow(FolderID folder, MessageID message) const;
    // Tells the views to draw the row again.
    void RowChanged(int row);

    MessageSort::EKey SortKey() const { return m_key; }
    bool IsDescending() const { return m_descending; }
    void SetSortOrder(MessageSort::EKey key, bool descending);
    // Sorts every row; returns the permutation applied (newRow[oldRow]) so a caller can carry its
    // selection across. Emits layoutAboutToBeChanged/layoutChanged and moves persistent indexes.
    std::vector<int> Sort();

    // Bytes the rows hold in memory (without the cached records), for the bench.
    std::size_t ResidentBytes() const { return m_rows.Bytes(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct TCached
    {
        MessageID id;
        std::unique_ptr<CMessageInfo> info;
    };
    CMessageInfo* Cached(MessageID id) const;
    void Remember(std::unique_ptr<CMessageInfo> info) const;
    void Forget(MessageID id) const;

    CMessageListRows m_rows;
    CMessageMgr* m_mgr = nullptr;
    FolderID m_folder = INVALID_FOLDER_ID;
    // Most recently used first.
    mutable std::list<TCached> m_cache;
    mutable std::unordered_map<MessageID, std::list<TCached>::iterator> m_cacheIndex;
    mutable std::unique_ptr<CMessageInfo> m_missing;
    mutable std::size_t m_hint = 0;
    int m_columns = 0;
    bool m_outgoing = false;
    MessageSort::EKey m_key = MessageSort::kReceived;
    bool m_descending = true;
    // Rows are in the order of the sort key: new mail is placed by binary search then.
    bool m_sorted = false;
};
