#pragma once
// The rows of the message list: one engine CMessageInfo record per row, owned here. Built for
// folders of a hundred thousand messages: rows are 16-byte entries (id and record), each row's
// collation key is computed once per sort column and kept, and the records carry
// every text (the rows hold none of their own). A row is found from its message id by a scan that
// starts where the last one ended (operations on many messages come in row order) behind a hash
// set that answers "no row" at once.
//
// Columns: 0 From/To, 1 Subject, 2 Received/Sent (titles by folder class), none without a folder.
// Thread: UI thread only.

#include "maildoc/messagelist/MessageSort.h"
#include "maileng/Types.h"

#include <QAbstractTableModel>
#include <memory>
#include <unordered_set>
#include <vector>

class CMessageInfo;

class CMessageListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The record behind a row (const CMessageInfo*), for delegates and tests.
    static constexpr int RecordRole = Qt::UserRole + 1;

    explicit CMessageListModel(QObject* parent = nullptr);
    ~CMessageListModel() override;

    // Removes every row and record, then sets the columns for a folder (hasFolder false: none).
    void Reset(bool hasFolder, bool outgoing);
    bool HasFolder() const { return m_columns > 0; }
    bool IsOutgoing() const { return m_outgoing; }

    // Loading: records are collected and become rows, at the top in reverse order of arrival as
    // the list always added them, on FlushLoaded (one insertion for the whole folder).
    void AddLoaded(std::unique_ptr<CMessageInfo> info);
    void FlushLoaded();
    bool HasPendingLoaded() const { return !m_pending.empty(); }

    // Before the first row r for which Compare(info, r) <= 0, else at the end. Returns the row, or
    // -1 when the message already has a row (nothing changes then).
    int InsertSorted(std::unique_ptr<CMessageInfo> info);
    void RemoveRow(int row);

    int Count() const { return static_cast<int>(m_rows.size()); }
    const CMessageInfo* Record(int row) const;
    CMessageInfo* Record(int row);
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

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row
    {
        MessageID id;
        std::unique_ptr<CMessageInfo> info;
    };
    // The collation keys of the rows under m_keysFor, parallel to m_rows while m_keysValid: made
    // once per row and key, so re-sorting compares bytes and placing new mail is a binary search.
    void EnsureKeys();
    std::vector<Row> m_rows;
    std::vector<MessageSort::SortKey> m_keys;
    MessageSort::EKey m_keysFor = MessageSort::kReceived;
    bool m_keysValid = false;
    std::vector<std::unique_ptr<CMessageInfo>> m_pending;
    std::unordered_set<MessageID> m_ids;
    mutable int m_hint = 0;
    int m_columns = 0;
    bool m_outgoing = false;
    MessageSort::EKey m_key = MessageSort::kReceived;
    bool m_descending = true;
    // Rows are in the order of the sort key: new mail is placed by binary search then.
    bool m_sorted = false;
};
