#pragma once
// The mail folders of the open profile as a tree. It is filled by the engine's enumeration
// notifications and then follows the engine's folder notifications; it changes only through
// them, never when an operation it asked for returns. In select-only mode (inside the folder
// dialogs) it is filled once, is not registered with the engine and has no context menu.
//
// Invariant: every item's data (FolderIdRole) is the id of the folder it shows and the folder
// map maps that id back to the item. Unread mail shows as bold text, never as a number.
//
// Thread: UI thread only (engine notifications arrive there through the consumer window).

#include "maildoc/folders/CSelectFolderClient.h"
#include "maileng/CEngineWnd.h"
#include "maileng/Types.h"
#include "suite/WindowMessages.h"

#include <QIcon>
#include <QMimeData>
#include <QTreeWidget>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CMailFolderTreeCtrlContextMenuHandler;

class CMailFolderTreeCtrl : public QTreeWidget,
                            public CEngineWnd,
                            public IMessageReceiver,
                            public CSelectFolderClient
{
    Q_OBJECT
    // The tree's value as a control: the selected folder, set as a click on its item would.
    Q_PROPERTY(uint selectedFolder READ GetSelectedFolderID WRITE SelectFolder USER true)
public:
    static constexpr int FolderIdRole = Qt::UserRole + 1;
    // The bitmap strip of the folder icons (twelve 19 x 16 cells) and its low-colour twin.
    static constexpr std::uint32_t kIconStripId = 6005;
    static constexpr std::uint32_t kIconStripLowId = 6064;
    static constexpr int kIconWidth = 19;
    static constexpr int kIconHeight = 16;

    explicit CMailFolderTreeCtrl(QWidget* parent = nullptr);
    ~CMailFolderTreeCtrl() override;

    // Empties the tree and fills it again from the engine. Works whether the engine delivers the
    // enumeration during the call or later; the tree selects initialFolder (else the first
    // Inbox, else the root) and sends WM_MBX_FOLDERS_LOADED when the enumeration ends.
    void InitializeTree(bool selectOnly, FolderID initialFolder,
                        CMailFolderTreeCtrlContextMenuHandler* handler);
    void UnregisterFromEngine();

    // The selected item's folder, INVALID_FOLDER_ID when nothing is selected.
    FolderID GetSelectedFolderID() const;
    QTreeWidgetItem* FindFolderItem(FolderID id) const;
    // Makes the folder's item current (nothing changes for a folder the tree does not show).
    void SelectFolder(FolderID id);
    static FolderID GetItemFolderID(const QTreeWidgetItem* item);

    // The folder operations on the selected item (the mailbox's Folder menu).
    void CreateFolderUnderSelection();
    void MoveSelectedFolder();
    // True when the folder was deleted.
    bool DeleteSelectedFolder();

    bool IsSelectOnly() const { return m_selectOnly; }
    bool IsMenuShowing() const { return m_menuShowing; }
    // The folder the open context menu (or the command it sent) works on; INVALID_FOLDER_ID on
    // empty space.
    FolderID GetContextFolderID() const { return m_contextFolder; }

    // Sibling order: lower sort rank first, equal ranks by name in byte order (case-sensitive).
    // Folders whose records cannot be read compare equal.
    bool FolderLessThan(FolderID a, FolderID b) const;
    static int SortRank(std::uint32_t kind);
    static int NormalIcon(std::uint32_t kind);
    static int SelectedIcon(std::uint32_t kind);

    // A drop of messages onto the tree waits for the engine's move or copy to complete.
    void BeginMessageDropWait();

    // What a drag out of the tree carries: the folder of the item the mouse was pressed on (else
    // the selected one). nullptr in select-only mode or without such an item; the caller owns it.
    QMimeData* MakeDragMimeData() const;
    // The folder shown as the drop target while a drag hovers, INVALID_FOLDER_ID for none.
    FolderID GetDropHighlightFolderID() const { return m_dropHighlight; }

    // Engine notifications (CEngineWnd) and the tree's own commands (IMessageReceiver).
    std::intptr_t OnEngineMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;
    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;
    // Runs a context-menu command on the context folder.
    void OnCommand(std::uint32_t id);

    // As the move-folder dialog's client: the folder being moved may go there.
    bool CanSelectFolder(FolderID folderId) override;

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* e = nullptr) const override;

private:
    void LoadIcons();
    QTreeWidgetItem* InsertFolderItem(const TFolderInfo& info, QTreeWidgetItem* parent);
    void SortChildren(QTreeWidgetItem* parent);
    void SetBold(QTreeWidgetItem* item, bool bold);
    void SelectWithoutNotification(QTreeWidgetItem* item);
    void ForgetSubtree(QTreeWidgetItem* item);
    // True when the point lies on the item's icon or label (not beside it, not on its indent).
    bool IsOnIconOrLabel(const QTreeWidgetItem* item, const QPoint& pos) const;
    void ShowContextMenu(const QPoint& pos);
    // The item a drop at the event's point would go to under the engine's rules, or nullptr;
    // copy is the Ctrl key's choice.
    QTreeWidgetItem* DropTargetFor(const QDropEvent* e, bool copy) const;
    void SetDropHighlight(FolderID id);

    std::intptr_t OnFolderEnumerated(const TFolderInfo* info);
    std::intptr_t OnEnumDown();
    std::intptr_t OnEnumUp();
    void OnEnumDone();
    void OnFolderAdded(const TFolderInfo* info);
    void OnFolderDeleted(FolderID id);
    void OnFolderRenamed(const TFolderInfo* info);
    void OnUnreadCountChanged(std::uintptr_t wParam, FolderID id);
    void OnCurrentItemChanged(QTreeWidgetItem* current);
    void OnItemCollapsed(QTreeWidgetItem* item);

    void CreateFolderUnder(FolderID parent);
    void CreateFolderWithParentPicker();
    void RenameFolder(FolderID id);
    void MoveFolder(FolderID id);
    bool DeleteFolder(FolderID id);
    void EmptyTrash();
    void Report(std::uint32_t textId);

    std::vector<QIcon> m_icons;
    std::unordered_map<FolderID, QTreeWidgetItem*> m_folderMap;
    // Items of the enumeration and of the menu are held by folder id and found through the map,
    // so a deletion delivered in between can never leave a dangling item.
    FolderID m_enumParent = INVALID_FOLDER_ID;
    FolderID m_lastInserted = INVALID_FOLDER_ID;
    FolderID m_inboxItem = INVALID_FOLDER_ID;
    FolderID m_itemToSelect = INVALID_FOLDER_ID;
    FolderID m_contextFolder = INVALID_FOLDER_ID;
    FolderID m_savedSelection = INVALID_FOLDER_ID;
    FolderID m_folderBeingMoved = INVALID_FOLDER_ID;
    FolderID m_initialFolder = INVALID_FOLDER_ID;
    // Enumerations asked for and not yet finished: only the last one's notifications are used,
    // so filling the tree twice in a row never shows a folder twice.
    int m_pendingEnumerations = 0;
    bool m_menuShowing = false;
    bool m_selectOnly = false;
    bool m_registered = false;
    int m_dropWaits = 0;
    FolderID m_dropHighlight = INVALID_FOLDER_ID;
    FolderID m_pressFolder = INVALID_FOLDER_ID;
    CMailFolderTreeCtrlContextMenuHandler* m_handler = nullptr;
};
