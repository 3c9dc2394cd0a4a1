/*
 * Holds a folder's rows as small fixed-size records whose folded texts live in one shared byte
 * block, and answers lookups and sort orders from memory. MakeRow builds a record while AddText
 * appends its two keys to the block and returns their offsets, which Text reads back. A separate
 * id vector, sorted when a lookup wants it, tells whether a message has a row. A removed row
 * leaves its texts behind as counted dead bytes, and Erase compacts the block once they prevail.
 * Order computes a permutation without moving a row, and Permute then applies it.
 */
#include "maildoc/messagelist/MessageListRows.h"

#include "maileng/CMessageInfo.h"
#include "maileng/RunOnThreads.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

using MessageSort::EKey;

namespace {
// What a sort moves about: a key's leading bytes (or a date) and the row's old position.
struct TItem
{
    std::uint64_t key;
    std::uint32_t pos;
};

// Big-endian, zero-padded: unsigned order of these is byte order of the texts' first 8 bytes.
std::uint64_t prefix(std::string_view s, std::size_t depth)
{
    // The zero fill pads short texts: "ab" at depth 0 gives 0x6162000000000000, and a depth at or
    // past the end gives 0.
    unsigned char b[8] = {};
    if (depth < s.size())
        std::memcpy(b, s.data() + depth, std::min<std::size_t>(8, s.size() - depth));
    // Built by shifts, so the first byte is the most significant one whatever the machine's byte
    // order.
    std::uint64_t v = 0;
    for (unsigned char c : b)
        v = (v << 8) | c;
    return v;
}

// Flips the sign bit so that signed dates keep their order as unsigned keys: the lowest int64
// becomes 0, -1 becomes 0x7FFFFFFFFFFFFFFF and 0 becomes 0x8000000000000000.
std::uint64_t dateBits(std::int64_t d)
{
    return static_cast<std::uint64_t>(d) ^ (std::uint64_t(1) << 63);
}

// Sorts items by (key, position); positions descending among equal keys when posDescending.
// Buckets on the keys' leading bits first, then sorts the buckets on a few threads; finish runs on
// each sorted bucket (ties of the leading bytes are resolved there).
template <typename Finish> void sortItems(std::vector<TItem>& items, bool posDescending, const Finish& finish)
{
    const std::size_t n = items.size();
    // Positions are unique, so no two items compare equal and the unstable std::sort still gives
    // one definite order.
    auto less = [posDescending](const TItem& a, const TItem& b) {
        if (a.key != b.key)
            return a.key < b.key;
        return posDescending ? a.pos > b.pos : a.pos < b.pos;
    };
    // This branch also takes the empty list, so items[0] below exists. finish then sees the whole
    // array as one bucket.
    if (n < 20000) {
        std::sort(items.begin(), items.end(), less);
        finish(items.data(), items.data() + n);
        return;
    }
    std::uint64_t lo = items[0].key, hi = items[0].key;
    for (const TItem& it : items) {
        lo = std::min(lo, it.key);
        hi = std::max(hi, it.key);
    }
    // Finds the smallest shift that leaves at most 65536 buckets. For keys spanning 1,000,000 a
    // shift of 3 leaves 125000, too many, and 4 leaves 62500, which makes 62501 buckets.
    int shift = 0;
    while (shift < 64 && ((hi - lo) >> shift) >= (1u << 16))
        ++shift;
    const std::size_t buckets = static_cast<std::size_t>(((hi - lo) >> shift) + 1);
    // Counts go one slot up, so that after the running sum start[b] is where bucket b begins and
    // start[b + 1] where it ends.
    std::vector<std::uint32_t> start(buckets + 1, 0);
    for (const TItem& it : items)
        ++start[((it.key - lo) >> shift) + 1];
    for (std::size_t b = 0; b < buckets; ++b)
        start[b + 1] += start[b];
    std::vector<TItem> out(n);
    {
        // A copy to advance while distributing; start itself must stay intact, because the threads
        // take the bucket limits from it.
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        for (const TItem& it : items)
            out[next[(it.key - lo) >> shift]++] = it;
    }
    items.swap(out);
    // Each fetch_add hands out a different bucket and buckets do not overlap, so the threads sort
    // in place without a lock. Equal keys share a bucket, so no tie crosses a limit.
    std::atomic<std::size_t> nextBucket{0};
    auto work = [&](std::size_t) {
        for (std::size_t b; (b = nextBucket.fetch_add(1)) < buckets;) {
            TItem* first = items.data() + start[b];
            TItem* last = items.data() + start[b + 1];
            if (last - first > 1)
                std::sort(first, last, less);
            if (first != last)
                finish(first, last);
        }
    };
    // hardware_concurrency may return 0, which the clamp turns into 1.
    RunOnThreads(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4), work);
}
} // namespace

// Asks for the memory back as well, since Splice takes a list with no row capacity as one it may
// fill by swapping.
void CMessageListRows::Clear(bool outgoing)
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_text.clear();
    m_text.shrink_to_fit();
    m_ids.clear();
    m_ids.shrink_to_fit();
    m_idsSorted = true;
    m_deadText = 0;
    m_outgoing = outgoing;
}

void CMessageListRows::SetUnread(std::size_t i, bool unread)
{
    if (unread)
        m_rows[i].flags |= kUnread;
    else
        m_rows[i].flags &= static_cast<std::uint8_t>(~kUnread);
}

// Sorts on demand, so a run of appends can pay for a single sort at the next lookup. It writes
// m_ids from const methods, so even lookups must not run at the same time on one list.
void CMessageListRows::SortIdsIfNeeded() const
{
    if (!m_idsSorted) {
        std::sort(m_ids.begin(), m_ids.end());
        m_idsSorted = true;
    }
}

bool CMessageListRows::Contains(MessageID id) const
{
    SortIdsIfNeeded();
    return std::binary_search(m_ids.begin(), m_ids.end(), id);
}

std::size_t CMessageListRows::Find(MessageID id, std::size_t from) const
{
    const std::size_t n = m_rows.size();
    if (!n || !Contains(id))
        return n;
    // Contains has ruled out missing ids, so the scan ends at a row. With 5 rows and from 3 it
    // visits 3, 4, 0, 1, 2; a from past the end starts at the last row.
    from = std::min(from, n - 1);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = from + k < n ? from + k : from + k - n;
        if (m_rows[i].id == id)
            return i;
    }
    return n;
}

// A first byte below 0x80 is the length itself; otherwise its low 7 bits and the next three bytes
// hold the length, high byte first. The view points into m_text, so it must not be kept across a
// call that adds or compacts texts.
std::string_view CMessageListRows::Text(std::uint32_t offset) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(m_text.data()) + offset;
    std::size_t len = p[0];
    std::size_t head = 1;
    if (len >= 0x80) {
        len = (std::size_t(p[0] & 0x7F) << 24) | (std::size_t(p[1]) << 16) | (std::size_t(p[2]) << 8) | p[3];
        head = 4;
    }
    return std::string_view(reinterpret_cast<const char*>(p + head), len);
}

std::uint32_t CMessageListRows::AddText(std::string_view folded)
{
    // Texts that agree in their first 32 KB are not worth the memory to tell apart.
    folded = folded.substr(0, 0x7FFF);
    const auto at = static_cast<std::uint32_t>(m_text.size());
    const std::size_t len = folded.size();
    // A length of 300 (0x12C) is written as 0x80 0x00 0x01 0x2C. An empty text still takes one
    // byte, so its offset reads back as length 0.
    if (len < 0x80) {
        m_text.push_back(static_cast<char>(len));
    } else {
        m_text.push_back(static_cast<char>(0x80 | (len >> 24)));
        m_text.push_back(static_cast<char>((len >> 16) & 0xFF));
        m_text.push_back(static_cast<char>((len >> 8) & 0xFF));
        m_text.push_back(static_cast<char>(len & 0xFF));
    }
    m_text.append(folded);
    return at;
}

std::uint32_t CMessageListRows::AddFolded(std::string_view text)
{
    // Most names and subjects are ASCII: folded where they land, with nothing made on the way.
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii)
        return AddText(MessageSort::FoldText(text));
    // AddText cuts at 0x7FFF bytes, so the loop steps back by the same capped length and folds
    // just the bytes that were appended.
    const std::uint32_t at = AddText(text);
    for (auto it = m_text.end() - static_cast<std::ptrdiff_t>(std::min<std::size_t>(text.size(), 0x7FFF));
         it != m_text.end(); ++it)
        if (*it >= 'A' && *it <= 'Z')
            *it = static_cast<char>(*it + ('a' - 'A'));
    return at;
}

CMessageListRows::TRow CMessageListRows::MakeRow(MessageID id, std::uint32_t state, bool unread,
                                                 MailDate received, MailDate headerDate, MailDate sent,
                                                 bool whoPresent, std::string_view who, bool whoFolded,
                                                 std::string_view subject)
{
    TRow r;
    r.id = id;
    r.state = static_cast<std::uint8_t>(state);
    r.flags = static_cast<std::uint8_t>((unread ? kUnread : 0) | (whoPresent ? kWhoPresent : 0));
    if (m_outgoing) {
        // A null sent date (never sent) has no valid date either: with the invalid ones.
        if (IsRealMailDate(sent)) {
            r.flags |= kDatePresent;
            r.date = sent;
        } else {
            r.date = MessageSort::ZeroDate();
        }
    } else {
        // An incoming row gets the presence flag even without a real date, because ReceivedDateKey
        // puts the zero date in its place. Order relies on this when it skips the flag for the
        // received date.
        r.date = MessageSort::ReceivedDateKey(received, headerDate);
        r.flags |= kDatePresent;
    }
    // Both texts are stored even when empty, so who and subject are offsets that Text can read.
    r.who = whoFolded ? AddText(who) : AddFolded(who);
    r.subject = AddFolded(subject);
    return r;
}

bool CMessageListRows::Append(const TListRow& row)
{
    if (!m_ids.empty() && row.id <= m_ids.back() && Contains(row.id))
        return false;
    if (m_outgoing) {
        // Folds each name and then joins them, as MakeSortKey does for kTo. Rows from both Append
        // methods are compared with each other, so their keys must be built alike.
        std::string who;
        for (std::size_t i = 0; i < row.to.size(); ++i) {
            if (i)
                who += '\x01';
            who += MessageSort::FoldText(row.to[i].Display());
        }
        m_rows.push_back(MakeRow(row.id, row.state, row.unread, row.received, row.headerDate, row.sent,
                                 !row.to.empty(), who, true, row.subject));
    } else {
        m_rows.push_back(MakeRow(row.id, row.state, row.unread, row.received, row.headerDate, row.sent,
                                 row.hasSender, row.hasSender ? row.sender.Display() : std::string_view(),
                                 false, row.subject));
    }
    if (!m_ids.empty() && row.id < m_ids.back())
        m_idsSorted = false;
    m_ids.push_back(row.id);
    return true;
}

// The first column's text comes folded from MakeSortKey, while the subject goes in raw and is
// folded by MakeRow. The offsets in the result hold until CompactText runs, so the row has to be
// inserted before any Erase.
CMessageListRows::TRow CMessageListRows::Make(const CMessageInfo& info)
{
    const MessageSort::SortKey who =
        MessageSort::MakeSortKey(info, m_outgoing ? MessageSort::kTo : MessageSort::kFrom);
    return MakeRow(info.GetMessageID(), info.GetState(), info.GetUnread(), info.GetReceivedDate(),
                   info.GetHeaderDate(), info.GetSentDate(), who.present, who.text, true, info.GetSubject());
}

bool CMessageListRows::Append(const CMessageInfo& info)
{
    // Checked before Make, which already adds texts to the block, and because Insert does not look
    // for duplicates.
    if (Contains(info.GetMessageID()))
        return false;
    Insert(m_rows.size(), Make(info));
    return true;
}

void CMessageListRows::Reserve(std::size_t rows, std::size_t textBytes)
{
    m_rows.reserve(rows);
    m_ids.reserve(rows);
    m_text.reserve(textBytes);
}

void CMessageListRows::DropRowsIn(const CMessageListRows& other)
{
    if (other.m_rows.empty())
        return;
    // Kept rows move down in place and hold their order; kept never passes the row being read.
    std::size_t kept = 0;
    for (const TRow& r : m_rows) {
        if (other.Contains(r.id)) {
            // The 2 stands for one length byte per text, so texts of 10 and 20 bytes add 32. The
            // three further length bytes of a long text are left out, which makes the count a low
            // estimate.
            m_deadText += Text(r.who).size() + Text(r.subject).size() + 2;
            continue;
        }
        m_rows[kept++] = r;
    }
    m_rows.resize(kept);
    // The index is rebuilt in row order and therefore marked unsorted; the next lookup sorts it.
    m_ids.clear();
    for (const TRow& r : m_rows)
        m_ids.push_back(r.id);
    m_idsSorted = false;
}

void CMessageListRows::Splice(CMessageListRows&& other)
{
    // An untouched list takes over the other's buffers without copying a row. One that has
    // reserved space goes on to the append below and so keeps its reservation.
    if (m_rows.empty() && m_rows.capacity() == 0) {
        std::swap(m_rows, other.m_rows);
        std::swap(m_text, other.m_text);
        std::swap(m_ids, other.m_ids);
        std::swap(m_idsSorted, other.m_idsSorted);
        std::swap(m_deadText, other.m_deadText);
        other.Clear(other.m_outgoing);
        return;
    }
    // The other's texts go in as one piece, so its offsets all move by the block's former size:
    // after 1000 bytes, 40 becomes 1040.
    const auto base = static_cast<std::uint32_t>(m_text.size());
    m_text.append(other.m_text);
    m_deadText += other.m_deadText;
    // Parts of a load come in ascending stretches of ids: nothing to look up then.
    const bool check = !m_rows.empty() && !(m_idsSorted && other.m_idsSorted && !other.m_ids.empty() &&
                                            other.m_ids.front() > m_ids.back());
    for (TRow r : other.m_rows) {
        if (check && Contains(r.id)) {
            // The duplicate's texts came in with the whole block, so they are dead from the start.
            // Its offsets are not shifted yet, hence the added base.
            m_deadText += Text(r.who + base).size() + Text(r.subject + base).size() + 2;
            continue;
        }
        r.who += base;
        r.subject += base;
        m_rows.push_back(r);
        if (!m_ids.empty() && r.id < m_ids.back())
            m_idsSorted = false;
        m_ids.push_back(r.id);
    }
    other.Clear(other.m_outgoing);
}

// The id index is ordered by id and not by row position, so it needs no change here.
void CMessageListRows::Reverse()
{
    std::reverse(m_rows.begin(), m_rows.end());
}

// A position past the end appends. The row's texts must already be in this list's block, and its
// id must not have a row yet.
void CMessageListRows::Insert(std::size_t pos, const TRow& row)
{
    m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(std::min(pos, m_rows.size())), row);
    // lower_bound needs a sorted index; with the id put in its proper place the index stays
    // sorted.
    SortIdsIfNeeded();
    m_ids.insert(std::lower_bound(m_ids.begin(), m_ids.end(), row.id), row.id);
}

void CMessageListRows::Erase(std::size_t pos)
{
    if (pos >= m_rows.size())
        return;
    // A copy, because the id is still needed after the row is gone from m_rows.
    const TRow r = m_rows[pos];
    m_deadText += Text(r.who).size() + Text(r.subject).size() + 2;
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(pos));
    SortIdsIfNeeded();
    const auto it = std::lower_bound(m_ids.begin(), m_ids.end(), r.id);
    if (it != m_ids.end() && *it == r.id)
        m_ids.erase(it);
    // Compacting copies every live text, so it waits for more than 1 MiB of dead bytes that also
    // fill over half of the block: 1.2 MiB dead out of 3 stays, 1.6 MiB is cleared away.
    if (m_deadText > (1u << 20) && m_deadText > m_text.size() / 2)
        CompactText();
}

// Writes the live texts in row order into a fresh block and gives each row in m_rows its new
// offsets. A TRow copy held elsewhere keeps its old offsets and must not be used with Text or
// Insert afterwards.
void CMessageListRows::CompactText()
{
    std::string text;
    // The min keeps the subtraction from wrapping below zero.
    text.reserve(m_text.size() - std::min(m_deadText, m_text.size()));
    std::swap(text, m_text);
    const std::string old = std::move(text);
    auto copy = [&](std::uint32_t offset) {
        const auto* p = reinterpret_cast<const unsigned char*>(old.data()) + offset;
        const std::size_t head = p[0] >= 0x80 ? 4 : 1;
        const auto at = static_cast<std::uint32_t>(m_text.size());
        // Entries are copied with their length bytes unchanged: a short one goes in one append of
        // 1 + p[0] bytes, a long one as its four length bytes and then the text.
        m_text.append(old, offset, head + (head == 1 ? p[0] : 0));
        if (head == 4) {
            const std::size_t len = (std::size_t(p[0] & 0x7F) << 24) | (std::size_t(p[1]) << 16) |
                                    (std::size_t(p[2]) << 8) | p[3];
            m_text.append(old, offset + 4, len);
        }
        return at;
    };
    for (TRow& r : m_rows) {
        r.who = copy(r.who);
        r.subject = copy(r.subject);
    }
    m_deadText = 0;
}

// Goes through the column number, so a key of the other folder class becomes its counterpart: in
// an outgoing folder kFrom gives kTo and kReceived gives kSent.
EKey CMessageListRows::Effective(EKey key) const
{
    return MessageSort::KeyFromColumn(MessageSort::ColumnFromKey(key), m_outgoing);
}

// Rebuilds both sort keys from the stored rows and leaves the rule to CompareKeys. Order has its
// own form of the same rule, so the two must be changed together.
int CMessageListRows::Compare(const TRow& a, const TRow& b, EKey key, bool descending) const
{
    MessageSort::SortKey ka, kb;
    key = Effective(key);
    switch (key) {
    case MessageSort::kFrom:
    case MessageSort::kTo:
        ka.present = a.flags & kWhoPresent;
        kb.present = b.flags & kWhoPresent;
        ka.text = Text(a.who);
        kb.text = Text(b.who);
        break;
    case MessageSort::kSubject:
        ka.text = Text(a.subject);
        kb.text = Text(b.subject);
        break;
    case MessageSort::kReceived:
    case MessageSort::kSent:
        ka.present = a.flags & kDatePresent;
        kb.present = b.flags & kDatePresent;
        ka.date = a.date;
        kb.date = b.date;
        break;
    }
    return MessageSort::CompareKeys(ka, kb, key, descending);
}

std::vector<std::uint32_t> CMessageListRows::Order(EKey key, bool descending) const
{
    key = Effective(key);
    const std::size_t n = m_rows.size();
    std::vector<std::uint32_t> order;
    order.reserve(n);
    // Rows without the key: before the others ascending (and for the sent date also descending),
    // after them descending, in their present order.
    const bool datesKey = key == MessageSort::kReceived || key == MessageSort::kSent;
    const std::uint8_t presence = datesKey ? kDatePresent : kWhoPresent;
    // For these two keys each row takes part in the sort: a subject has no presence flag, and
    // after Effective the received date occurs in incoming folders only, where it is set.
    const bool allPresent = key == MessageSort::kSubject || key == MessageSort::kReceived;
    std::vector<std::uint32_t> absent;
    std::vector<TItem> items;
    items.reserve(n);
    const bool textKey = !datesKey;
    for (std::size_t i = 0; i < n; ++i) {
        const TRow& r = m_rows[i];
        if (!allPresent && !(r.flags & presence)) {
            absent.push_back(static_cast<std::uint32_t>(i));
            continue;
        }
        // Descending dates use the inverted key, so a later date gets the smaller key while ties
        // stay in ascending position. The date branch therefore needs no reversal at the end.
        std::uint64_t k = 0;
        if (textKey)
            k = prefix(Text(key == MessageSort::kSubject ? r.subject : r.who), 0);
        else
            k = descending ? ~dateBits(r.date) : dateBits(r.date);
        items.push_back(TItem{k, static_cast<std::uint32_t>(i)});
    }
    const bool absentFirst = !descending || key == MessageSort::kSent;
    if (absentFirst)
        order.insert(order.end(), absent.begin(), absent.end());
    if (textKey) {
        const bool subject = key == MessageSort::kSubject;
        auto textOf = [&](std::uint32_t pos) {
            return Text(subject ? m_rows[pos].subject : m_rows[pos].who);
        };
        // Descending is the ascending order of the texts with ties the other way round, reversed:
        // ties then keep their order.
        const bool posDescending = descending;
        auto posLess = [posDescending](std::uint32_t a, std::uint32_t b) {
            return posDescending ? a > b : a < b;
        };
        // Runs of equal leading bytes are sorted on the next eight, until the texts end.
        std::function<void(TItem*, TItem*, std::size_t)> resolve = [&](TItem* first, TItem* last,
                                                                       std::size_t depth) {
            for (TItem* run = first; run != last;) {
                TItem* end = run + 1;
                while (end != last && end->key == run->key)
                    ++end;
                if (end - run > 1) {
                    // "project alpha" and "project beta" share the eight bytes "project ", so they
                    // form a run; both are longer than 8, and the next keys, from "alpha" and
                    // "beta", decide.
                    bool longer = false, sameLength = true;
                    const std::size_t len0 = textOf(run->pos).size();
                    for (TItem* it = run; it != end; ++it) {
                        const std::size_t len = textOf(it->pos).size();
                        longer = longer || len > depth + 8;
                        sameLength = sameLength && len == len0;
                    }
                    if (longer) {
                        // The run's end is already fixed, so its keys can be overwritten. A text
                        // that has ended gets key 0 and comes before those that go on.
                        for (TItem* it = run; it != end; ++it)
                            it->key = prefix(textOf(it->pos), depth + 8);
                        std::sort(run, end, [&](const TItem& a, const TItem& b) {
                            return a.key != b.key ? a.key < b.key : posLess(a.pos, b.pos);
                        });
                        resolve(run, end, depth + 8);
                    } else if (!sameLength) {
                        // Equal up to zero padding: only texts holding NUL bytes get here.
                        std::sort(run, end, [&](const TItem& a, const TItem& b) {
                            const int c = textOf(a.pos).compare(textOf(b.pos));
                            return c != 0 ? c < 0 : posLess(a.pos, b.pos);
                        });
                    }
                }
                run = end;
            }
        };
        // In a large list resolve runs on several threads at once. It may write only to the items
        // it is given; rows and texts are just read.
        sortItems(items, posDescending, [&](TItem* first, TItem* last) { resolve(first, last, 0); });
        // With texts b, a, b at 0, 1, 2 the sort gives 1, 2, 0 and the reversal 0, 2, 1, so the
        // equal texts keep 0 before 2.
        if (descending)
            std::reverse(items.begin(), items.end());
    } else {
        // The whole date fits in the key, so equal keys are equal dates and nothing is left to
        // resolve.
        sortItems(items, false, [](TItem*, TItem*) {});
    }
    for (const TItem& it : items)
        order.push_back(it.pos);
    if (!absentFirst)
        order.insert(order.end(), absent.begin(), absent.end());
    return order;
}

// order must name each present position exactly once, as Order returns it; the indexes are not
// checked, and a position left out would lose its row while its id stayed in m_ids.
void CMessageListRows::Permute(const std::vector<std::uint32_t>& order)
{
    std::vector<TRow> rows;
    rows.reserve(m_rows.size());
    for (std::uint32_t old : order)
        rows.push_back(m_rows[old]);
    m_rows.swap(rows);
}

// Counts capacity and not size, so reserved but unused space is included.
std::size_t CMessageListRows::Bytes() const
{
    return m_rows.capacity() * sizeof(TRow) + m_text.capacity() + m_ids.capacity() * sizeof(MessageID);
}
