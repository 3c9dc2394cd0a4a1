#pragma once
// What the owner of a message list view (the mailbox frame) does for operations on many messages
// at once: it hands them to the engine with itself as the completion window, keeps the wait
// cursor until the completion arrives, and then selects rowToSelect in the view (SelectOnly),
// when the operation gave one. The view calls these only with a non-empty id list, after every
// question has been answered. UI thread.

#include "maileng/Types.h"

#include <vector>

class CMessageListViewOperationHandler
{
public:
    virtual ~CMessageListViewOperationHandler() = default;
    virtual void JunkMessages(FolderID folder, const std::vector<MessageID>& ids, int rowToSelect) = 0;
    virtual void MarkMessages(FolderID folder, const std::vector<MessageID>& ids, bool unread) = 0;
    virtual void DeleteMessages(FolderID folder, const std::vector<MessageID>& ids, int rowToSelect) = 0;
    virtual void MoveMessages(FolderID folder, const std::vector<MessageID>& ids, FolderID target,
                              int rowToSelect) = 0;
    virtual void CopyMessages(FolderID folder, const std::vector<MessageID>& ids, FolderID target) = 0;
};
