#pragma once
// What the owner of a folder tree (the mailbox frame) does for the tree's context menu: the
// tree asks the question, the owner empties the Trash (it owns the wait cursor and the
// completion notification of that long operation).

class CMailFolderTreeCtrlContextMenuHandler
{
public:
    virtual ~CMailFolderTreeCtrlContextMenuHandler() = default;
    // UI thread. The user has already confirmed.
    virtual void OnEmptyTrash() = 0;
};
