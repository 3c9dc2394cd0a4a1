#pragma once
// The order of the message list: the sort keys, the mapping between the stored sort field and the
// key, and the one comparison of two records. Everything else (loading, column clicks, inserting
// new mail) sorts through Compare or through SortKey values, which order exactly as Compare does.

#include "maileng/Types.h"

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

class CMessageInfo;

namespace MessageSort {

enum EKey : int
{
    kFrom = 0,
    kTo = 1,
    kSubject = 2,
    kReceived = 3,
    kSent = 4,
};

// Stored field (0 first column, 1 Subject, 2 date column; anything else reads as 2) to key.
EKey KeyFromField(int field, bool outgoing);
int FieldFromKey(EKey key);
// The key a click on a column sorts by (columns 0, 1, 2).
EKey KeyFromColumn(int column, bool outgoing);
int ColumnFromKey(EKey key);

// The date the Received column sorts and shows by: the received date unless it is invalid, else
// the header date unless that is invalid, else INVALID_MAIL_DATE (both unreadable).
MailDate ReceivedColumnDate(const CMessageInfo& info);

// The texts the order compares: case-folded UTF-8 (byte order is code point order).
std::string FoldText(std::string_view text);
// The date the Received column sorts by: never invalid, an unreadable or null date counts as the
// zero date, earlier than any real date.
std::int64_t ReceivedDateKey(MailDate received, MailDate headerDate);
// The zero date of the rules.
std::int64_t ZeroDate();

// What one record contributes to the comparison under one key: a collation key computed once per
// row (the list keeps them with its rows), so a sort compares bytes and dates only.
struct SortKey
{
    // kFrom: has a sender; kTo: the To list is not empty; kSent: the sent date is valid.
    bool present = false;
    // Case-folded UTF-8 (byte order is code point order): the name, the To names joined with
    // U+0001, or the subject.
    std::string text;
    std::int64_t date = 0;
};
SortKey MakeSortKey(const CMessageInfo& info, EKey key);
// Negative, zero or positive, as a comes before, with or after b in that direction.
int CompareKeys(const SortKey& a, const SortKey& b, EKey key, bool descending);
int Compare(const CMessageInfo& a, const CMessageInfo& b, EKey key, bool descending);

} // namespace MessageSort
