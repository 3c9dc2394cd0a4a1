#include "maildoc/messagelist/MessageSort.h"

#include "maileng/CMessageInfo.h"

#include <limits>

namespace MessageSort {

namespace {
// The zero date of the rules: valid and earlier than any real date.
constexpr std::int64_t kZeroDate = std::numeric_limits<std::int64_t>::min();

int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

int compareDates(std::int64_t a, std::int64_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}
} // namespace

// Most names and subjects are ASCII: folded without a detour through UTF-16.
std::string FoldText(std::string_view s)
{
    std::string out(s);
    bool ascii = true;
    for (char& c : out) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    }
    if (ascii)
        return out;
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toCaseFolded().toStdString();
}

std::int64_t ZeroDate()
{
    return kZeroDate;
}

std::int64_t ReceivedDateKey(MailDate received, MailDate headerDate)
{
    const MailDate d = received != INVALID_MAIL_DATE ? received : headerDate;
    return IsRealMailDate(d) ? d : kZeroDate;
}

EKey KeyFromField(int field, bool outgoing)
{
    if (field == 0)
        return outgoing ? kTo : kFrom;
    if (field == 1)
        return kSubject;
    return outgoing ? kSent : kReceived;
}

int FieldFromKey(EKey key)
{
    switch (key) {
    case kFrom:
    case kTo:
        return 0;
    case kSubject:
        return 1;
    default:
        return 2;
    }
}

EKey KeyFromColumn(int column, bool outgoing)
{
    return KeyFromField(column < 0 ? 2 : column, outgoing);
}

int ColumnFromKey(EKey key)
{
    return FieldFromKey(key);
}

MailDate ReceivedColumnDate(const CMessageInfo& info)
{
    if (info.GetReceivedDate() != INVALID_MAIL_DATE)
        return info.GetReceivedDate();
    return info.GetHeaderDate();
}

SortKey MakeSortKey(const CMessageInfo& info, EKey key)
{
    SortKey k;
    switch (key) {
    case kFrom:
        k.present = info.HasSender();
        if (k.present)
            k.text = FoldText(info.GetSenderView().Display());
        break;
    case kTo: {
        const std::size_t n = info.GetRecipientCount(RL_TO);
        k.present = n > 0;
        // Joined with a separator below every printable character, one comparison of the joined
        // texts orders as the element-by-element walk does (a list that ends first is smaller).
        for (std::size_t i = 0; i < n; ++i) {
            if (i)
                k.text += '\x01';
            k.text += FoldText(info.GetRecipient(RL_TO, i).Display());
        }
        break;
    }
    case kSubject:
        k.text = FoldText(info.GetSubject());
        break;
    case kReceived: {
        k.date = ReceivedDateKey(info.GetReceivedDate(), info.GetHeaderDate());
        break;
    }
    case kSent:
        // A null sent date (a message never sent) has no valid date either: it goes with the
        // invalid ones, at the top in both directions.
        k.present = IsRealMailDate(info.GetSentDate());
        k.date = k.present ? info.GetSentDate() : kZeroDate;
        break;
    }
    return k;
}

int CompareKeys(const SortKey& a, const SortKey& b, EKey key, bool descending)
{
    int r = 0;
    switch (key) {
    case kFrom:
    case kTo:
        if (!a.present && !b.present)
            return 0;
        if (!a.present || !b.present)
            r = a.present ? 1 : -1;
        else
            r = sign(a.text.compare(b.text));
        break;
    case kSubject:
        r = sign(a.text.compare(b.text));
        break;
    case kReceived:
        r = compareDates(a.date, b.date);
        break;
    case kSent:
        if (!a.present && !b.present)
            return 0;
        if (!a.present || !b.present)
            return a.present ? 1 : -1; // the one without a valid date first, whatever the direction
        r = compareDates(a.date, b.date);
        break;
    }
    return descending ? -r : r;
}

int Compare(const CMessageInfo& a, const CMessageInfo& b, EKey key, bool descending)
{
    return CompareKeys(MakeSortKey(a, key), MakeSortKey(b, key), key, descending);
}

} // namespace MessageSort
