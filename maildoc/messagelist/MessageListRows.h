#pragma once
// The rows of the message list as they stay in memory, sized for folders of a million messages:
// per row its id, state and unread flag and its sort keys (the date column's date, and offsets of
// the folded first-column text and subject in one shared block), 24 bytes and the folded texts.
// Every column's order is sorted from these keys alone; whatever else a row shows is read from the
// store when it is drawn.
//
// The first column's key is the sender's name (incoming folders) or the To names joined with
// U+0001 (outgoing), the date column's the received date or the sent date: one set of keys per
// folder class, and the order of each column follows MessageSort::CompareKeys exactly.
//
// Thread: one at a time; parts of a load are filled on the threads that read them.

#include "maildoc/messagelist/MessageSort.h"
#include "maileng/ListRow.h"
#include "maileng/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CMessageInfo;

class CMessageListRows
{
public:
    struct TRow
    {
        std::int64_t date = 0;
        MessageID id = INVALID_MESSAGE_ID;
        std::uint32_t who = 0;     // offset of the first column's key in the text block
        std::uint32_t subject = 0; // offset of the subject's key
        std::uint8_t state = 0;
        std::uint8_t flags = 0; // kUnread, kWhoPresent, kDatePresent
    };

    explicit CMessageListRows(bool outgoing = false) : m_outgoing(outgoing) {}
    // No rows, keys of that folder class.
    void Clear(bool outgoing);
    bool Outgoing() const { return m_outgoing; }

    std::size_t Size() const { return m_rows.size(); }
    MessageID Id(std::size_t i) const { return m_rows[i].id; }
    std::uint32_t State(std::size_t i) const { return m_rows[i].state; }
    bool Unread(std::size_t i) const { return m_rows[i].flags & kUnread; }
    void SetState(std::size_t i, std::uint32_t state) { m_rows[i].state = static_cast<std::uint8_t>(state); }
    void SetUnread(std::size_t i, bool unread);
    // The row's position, from i on around the end (rows operated on come in row order); Size()
    // when there is none. A message without a row is answered at once.
    std::size_t Find(MessageID id, std::size_t from) const;
    bool Contains(MessageID id) const;

    // Appends a row; false (nothing added) when the message has a row already.
    bool Append(const TListRow& row);
    bool Append(const CMessageInfo& info);
    void Reserve(std::size_t rows, std::size_t textBytes);
    std::size_t TextBytes() const { return m_text.size(); }
    // Removes the rows whose message has a row in other.
    void DropRowsIn(const CMessageListRows& other);
    // Appends every row of other (of the same class) whose message has none here; other is
    // left empty.
    void Splice(CMessageListRows&& other);
    void Reverse();

    // A row for the record, not yet in the list (its keys are added to the text block).
    TRow Make(const CMessageInfo& info);
    void Insert(std::size_t pos, const TRow& row);
    void Erase(std::size_t pos);

    // Negative, zero or positive as a comes before, with or after b (MessageSort::CompareKeys).
    int Compare(const TRow& a, const TRow& b, MessageSort::EKey key, bool descending) const;
    const TRow& Row(std::size_t i) const { return m_rows[i]; }
    // The stable order of the rows by that key: order[newPosition] = oldPosition. Rows that
    // compare equal keep their order. Sorted on the keys' leading bytes, in parallel for a large
    // list, comparing whole texts only where those agree.
    std::vector<std::uint32_t> Order(MessageSort::EKey key, bool descending) const;
    void Permute(const std::vector<std::uint32_t>& order);

    // Bytes held (rows, texts, the id index), for the bench and the tests.
    std::size_t Bytes() const;

    static constexpr std::uint8_t kUnread = 1, kWhoPresent = 2, kDatePresent = 4;

private:
    std::string_view Text(std::uint32_t offset) const;
    std::uint32_t AddText(std::string_view folded);
    std::uint32_t AddFolded(std::string_view text);
    // who is folded already when whoFolded.
    TRow MakeRow(MessageID id, std::uint32_t state, bool unread, MailDate received, MailDate headerDate,
                 MailDate sent, bool whoPresent, std::string_view who, bool whoFolded,
                 std::string_view subject);
    // The key a column click means in this folder class.
    MessageSort::EKey Effective(MessageSort::EKey key) const;
    void SortIdsIfNeeded() const;
    void CompactText();

    std::vector<TRow> m_rows;
    std::string m_text;
    std::size_t m_deadText = 0; // bytes of removed rows' keys, until the block is compacted
    // Every row's id, sorted when m_idsSorted: "has a row" without a scan.
    mutable std::vector<MessageID> m_ids;
    mutable bool m_idsSorted = true;
    bool m_outgoing = false;
};
