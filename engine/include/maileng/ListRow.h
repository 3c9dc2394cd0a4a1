#pragma once
// What the message list keeps of each message of a large folder: the fields its order and its
// flags need, read in one pass (CMessageMgr::ReadListRows). Everything else of a row is read when
// the row is drawn.

#include "maileng/CMessageInfo.h"
#include "maileng/Types.h"

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

// Views into the store's row: valid only during the call that hands it out.
struct TListRow
{
    MessageID id = INVALID_MESSAGE_ID;
    std::uint32_t state = MS_ORDINARY;
    bool unread = false;
    MailDate received = NULL_MAIL_DATE;
    MailDate headerDate = NULL_MAIL_DATE;
    MailDate sent = NULL_MAIL_DATE;
    bool hasSender = false;
    TAddressView sender;
    std::string_view subject;
    // Filled only when the To list was asked for (the outgoing folders' first column).
    std::vector<TAddressView> to;
};

struct TListRowReader
{
    // Called once before any row: the rows come in this many parts, part 0 the oldest messages.
    std::function<void(std::size_t parts)> start;
    // Each part's rows in id order, on a thread of that part's own; the parts run at the same time.
    std::function<void(std::size_t part, const TListRow& row)> row;
};
