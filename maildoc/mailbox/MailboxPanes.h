#pragma once
// How the mailbox frame reaches its three panes: the folder tree view (left), the message list view
// (upper right) and the preview pane (lower right). The frame drives each pane only through the
// small interface below, which its factory makes together with the pane's widget; so the frame
// does not depend on how a pane is built, and a test can give it panes of its own.
//
// Lifetime: the widget belongs to the frame's splitter. The interface object lives exactly as long
// as the widget (it is the widget itself, or an object the widget owns); the frame asks a pane
// only while its widget exists.
// Thread: UI thread only.

#include "maileng/Types.h"

#include <QString>
#include <cstdint>
#include <functional>

class CBaseDocument;
class CMailboxFrame;
class CMessageInfo;
class QWidget;

class IMailboxTreePane
{
public:
    virtual ~IMailboxTreePane() = default;
    virtual QWidget* GetWidget() = 0;
    // The frame becomes the notify window; the tree is filled with the frame as its context-menu
    // handler, not select-only, and no initial folder (the Inbox is selected).
    virtual void Initialize(CMailboxFrame* frame) = 0;
    virtual FolderID GetSelectedFolderID() const = 0;
};

class IMailboxListPane
{
public:
    virtual ~IMailboxListPane() = default;
    virtual QWidget* GetWidget() = 0;
    // The frame becomes the notify window and the operation handler.
    virtual void Initialize(CMailboxFrame* frame) = 0;
    virtual void ShowFolder(FolderID folder) = 0;
    // The folder last shown (INVALID_FOLDER_ID before the first).
    virtual FolderID GetFolderID() const = 0;
    virtual std::uint32_t GetSelectedCount() const = 0;
    virtual void OpenSelected() = 0;
    virtual void SelectOnly(int row) = 0;
    // Shows again what depends on the profile's settings as they are now (its accounts).
    virtual void Refresh() = 0;
};

class IMailboxPreviewPane
{
public:
    virtual ~IMailboxPreviewPane() = default;
    virtual QWidget* GetWidget() = 0;
    virtual void SetHeader(const CMessageInfo* info) = 0;
    virtual void ClearHeader() = 0;
    virtual void UseHTMLDisplay() = 0;
    virtual void UsePlainDisplay() = 0;
    virtual void ShowFile(const QString& path) = 0;
    virtual void ShowLockedNotice() = 0;
    virtual void ShowEmpty() = 0;
    // Shows the current body again with the configuration as it is now (reading font).
    virtual void Refresh() = 0;
};

// Each factory makes its pane as a child of parent, joined to the frame's document; null when it
// cannot.
struct TMailboxPaneFactories
{
    std::function<IMailboxTreePane*(CBaseDocument* doc, QWidget* parent)> tree;
    std::function<IMailboxListPane*(CBaseDocument* doc, QWidget* parent)> list;
    std::function<IMailboxPreviewPane*(CBaseDocument* doc, QWidget* parent)> preview;
};

namespace MailboxPanes {
// The factories of the component's own pane classes: the folder tree view, the message list view
// and the preview pane.
TMailboxPaneFactories Defaults();
// What the mailbox template's frames are made with: the defaults, unless replaced (tests).
const TMailboxPaneFactories& Current();
void SetCurrent(const TMailboxPaneFactories& factories);
void ResetCurrent();
} // namespace MailboxPanes
