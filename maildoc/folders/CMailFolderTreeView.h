#pragma once
// The mailbox's left pane: one folder tree filling the view, whose notifications it relays to
// the notify window (the mailbox frame) while that window exists.
// Thread: UI thread only.

#include "maileng/Types.h"
// CBaseView holds a QPointer to its document, which needs the complete type wherever a view is made.
#include "suite/CBaseDocument.h"
#include "suite/CBaseView.h"

#include <QPointer>

class CMailFolderTreeCtrl;
class CMailFolderTreeCtrlContextMenuHandler;

class CMailFolderTreeView : public CBaseView
{
    Q_OBJECT
public:
    explicit CMailFolderTreeView(CBaseDocument* doc, QWidget* parent = nullptr);
    // Unregisters the tree from the engine before it goes.
    ~CMailFolderTreeView() override;

    CMailFolderTreeCtrl* GetTreeCtrl() const { return m_tree; }
    // The window that receives WM_MBX_FOLDER_SELECTED, WM_MBX_UNREAD_CHANGED and
    // WM_MBX_FOLDERS_LOADED; may be null.
    void SetNotifyWnd(QObject* wnd) { m_notifyWnd = wnd; }
    QObject* GetNotifyWnd() const { return m_notifyWnd; }

    // Forwarded to the tree.
    void InitializeTree(bool selectOnly, FolderID initialFolder,
                        CMailFolderTreeCtrlContextMenuHandler* handler);
    FolderID GetSelectedFolderID() const;
    void CreateFolderUnderSelection();
    void MoveSelectedFolder();
    bool DeleteSelectedFolder();
    // Gives the keyboard focus to the tree (setFocus on the view does the same).
    void SetFocusToTree();

    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;

private:
    CMailFolderTreeCtrl* m_tree;
    QPointer<QObject> m_notifyWnd;
};
