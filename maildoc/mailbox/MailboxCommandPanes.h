#pragma once
// What the mailbox window's commands need of its three panes: the selection counters and
// operations of the message list, the selected folder and folder operations of the tree, the edit
// operations of the preview, and which pane is active. The commands reach the panes only through
// this interface, so they can be driven with stand-ins; CMailboxFramePanes answers it for the real
// frame. A missing pane answers zeros and does nothing. UI thread only.

#include "maileng/Types.h"

#include <cstdint>

class CMailboxFrame;

class IMailboxCommandPanes
{
public:
    enum class EPane
    {
        None,
        Tree,
        List,
        Preview,
    };
    enum class EListOperation
    {
        Open,
        Reply,
        ReplyAll,
        Forward,
        Delete,
        Junk,
        Print,
        ViewSource,
        Find,
        FindNext,
        SelectAll,
        SelectNone,
    };
    enum class ETreeOperation
    {
        CreateFolder,
        MoveFolder,
        DeleteFolder,
    };
    enum class EEditOperation
    {
        Cut,
        Copy,
        Paste,
        SelectAll,
    };

    virtual ~IMailboxCommandPanes() = default;

    virtual EPane GetActivePane() const = 0;
    // The folder of the message the frame has open for the preview; INVALID_FOLDER_ID when none.
    virtual FolderID GetPreviewedFolderID() const = 0;

    // The message list.
    virtual FolderID GetListFolderID() const = 0;
    virtual int GetListRowCount() const = 0;
    virtual int GetSelectedCount() const = 0;
    // Selected rows whose message is in this state (MS_ORDINARY .. MS_LOCKED).
    virtual int GetSelectedCountInState(std::uint32_t state) const = 0;
    virtual bool ListHasSearchText() const = 0;
    // The one selected message; false unless exactly one row is selected.
    virtual bool GetSelectedMessage(FolderID& folder, MessageID& message) const = 0;
    virtual void RunListOperation(EListOperation op) = 0;
    virtual void ShowFolderInList(FolderID folder) = 0;

    // The folder tree.
    virtual FolderID GetTreeFolderID() const = 0;
    virtual void RunTreeOperation(ETreeOperation op) = 0;

    // The preview pane.
    virtual bool PreviewHasFocus() const = 0;
    virtual bool PreviewCan(EEditOperation op) const = 0;
    virtual void RunPreviewOperation(EEditOperation op) = 0;
};

// The interface over the real mailbox frame: its pane widgets are (or contain) the component's
// CMailFolderTreeView, CMessageListView and CPreviewPane. The frame must outlive this object.
class CMailboxFramePanes : public IMailboxCommandPanes
{
public:
    explicit CMailboxFramePanes(CMailboxFrame* frame) : m_frame(frame) {}

    EPane GetActivePane() const override;
    FolderID GetPreviewedFolderID() const override;
    FolderID GetListFolderID() const override;
    int GetListRowCount() const override;
    int GetSelectedCount() const override;
    int GetSelectedCountInState(std::uint32_t state) const override;
    bool ListHasSearchText() const override;
    bool GetSelectedMessage(FolderID& folder, MessageID& message) const override;
    void RunListOperation(EListOperation op) override;
    void ShowFolderInList(FolderID folder) override;
    FolderID GetTreeFolderID() const override;
    void RunTreeOperation(ETreeOperation op) override;
    bool PreviewHasFocus() const override;
    bool PreviewCan(EEditOperation op) const override;
    void RunPreviewOperation(EEditOperation op) override;

private:
    CMailboxFrame* m_frame;
};
