#pragma once
// The data of a drag of messages out of the message list, inside this process only: the folder
// the messages are in and their ids in the list's selection order, offered under the format
// "DRAGFORMAT_MAIL_MESSAGES_FROM_MAILSTORE".

#include "maileng/Types.h"

#include <QMimeData>
#include <vector>

namespace MessageDrag {

inline constexpr const char* kFormat = "DRAGFORMAT_MAIL_MESSAGES_FROM_MAILSTORE";

struct TMessagesRecord
{
    FolderID folder = INVALID_FOLDER_ID;
    std::vector<MessageID> ids;
};

// A new mime data object (the drag owns it) carrying the record.
QMimeData* MakeMimeData(const TMessagesRecord& record);
// True (and the record) when the data offers the format, reads whole and comes from this process.
bool ReadMimeData(const QMimeData* data, TMessagesRecord& record);

} // namespace MessageDrag
