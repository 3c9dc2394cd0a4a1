#include "maildoc/folders/CMailFolderTreeCtrl.h"

#include "maildoc/base/BitmapTable.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/folders/CMailFolderTreeCtrlContextMenuHandler.h"
#include "maildoc/folders/FolderTreeMessages.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageMgr.h"
#include "maileng/Notifications.h"
#include "suite/CStringTable.h"
#include "suite/KeyboardContextMenu.h"
#include "suite/PopupMenu.h"
#include "suite/WaitCursor.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>

namespace {
// Items sort through the tree's folder comparison, so QTreeWidgetItem::sortChildren (which keeps
// the selection and the expanded state of moved rows) gives the folder order.
class CFolderItem : public QTreeWidgetItem
{
public:
    CFolderItem(FolderID id, const QString& name)
        : QTreeWidgetItem(QStringList{name}, QTreeWidgetItem::UserType)
    {
        setData(0, CMailFolderTreeCtrl::FolderIdRole, id);
    }
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const auto* tree = qobject_cast<const CMailFolderTreeCtrl*>(treeWidget());
        return tree && tree->FolderLessThan(CMailFolderTreeCtrl::GetItemFolderID(this),
                                            CMailFolderTreeCtrl::GetItemFolderID(&other));
    }
};

// Icon slots of the kinds 0..7; every other kind is an ordinary folder.
std::size_t IconSlot(std::uint32_t kind)
{
    return kind <= FK_ORDINARY ? kind : FK_ORDINARY;
}
} // namespace

CMailFolderTreeCtrl::CMailFolderTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("MailFolderTreeCtrl"));
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Renaming goes through the folder name dialog, never in place.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(kIconWidth, kIconHeight));
    setMouseTracking(false);
    viewport()->setAttribute(Qt::WA_Hover, false);
    setDragDropMode(QAbstractItemView::NoDragDrop);

    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnCurrentItemChanged(current); });
    connect(this, &QTreeWidget::itemCollapsed, this, &CMailFolderTreeCtrl::OnItemCollapsed);
    // From the keyboard the menu is the current folder's, as a right-click on its label gives.
    InstallKeyboardContextMenu(this, [this] {
        const QRect cell = visualRect(currentIndex());
        const QPoint at = cell.isValid()
                              ? QPoint(cell.left() + std::min(8, cell.width() / 2), cell.center().y())
                              : QPoint(0, 0);
        return viewport()->mapTo(this, at);
    });
}

CMailFolderTreeCtrl::~CMailFolderTreeCtrl()
{
    while (m_dropWaits > 0) {
        --m_dropWaits;
        CWaitCursor::End();
    }
}

// ---- Filling --------------------------------------------------------------------------------

void CMailFolderTreeCtrl::InitializeTree(bool selectOnly, FolderID initialFolder,
                                         CMailFolderTreeCtrlContextMenuHandler* handler)
{
    m_selectOnly = selectOnly;
    m_initialFolder = initialFolder;
    m_handler = handler;
    // A picker in a dialog never starts a drag; the mailbox's tree becomes a drag source and a
    // drop target when drag and drop is switched on for it (IsSelectOnly tells them apart).
    if (selectOnly) {
        setDragDropMode(QAbstractItemView::NoDragDrop);
    } else {
        setDragDropMode(QAbstractItemView::DragDrop);
        setDropIndicatorShown(false);
        // Hovering near the top or bottom edge scrolls, as a tree control does by default.
        setAutoScroll(true);
    }
    SetDropHighlight(INVALID_FOLDER_ID);

    LoadIcons();

    m_itemToSelect = INVALID_FOLDER_ID;
    m_savedSelection = INVALID_FOLDER_ID;
    m_contextFolder = INVALID_FOLDER_ID;
    m_inboxItem = INVALID_FOLDER_ID;
    m_menuShowing = false;
    clear();
    m_folderMap.clear();
    m_enumParent = INVALID_FOLDER_ID;
    m_lastInserted = INVALID_FOLDER_ID;

    CMailFolderTree* folders = GetMailFolderTree();
    if (!folders)
        return;
    ++m_pendingEnumerations;
    if (!folders->EnumerateMailFolders(this))
        --m_pendingEnumerations;
    if (!selectOnly)
        folders->RegisterNotificationWnd(this); // false only when already registered
    // Only effective when the enumeration was delivered during the call; otherwise the end of
    // the enumeration expands it.
    if (QTreeWidgetItem* first = topLevelItem(0))
        first->setExpanded(true);
}

void CMailFolderTreeCtrl::UnregisterFromEngine()
{
    if (CMailFolderTree* folders = GetMailFolderTree())
        folders->UnregisterNotificationWnd(this);
}

void CMailFolderTreeCtrl::LoadIcons()
{
    const QPixmap strip = BitmapTable::Load(BitmapTable::ResolveId(kIconStripId));
    std::vector<QPixmap> cells;
    cells.reserve(12);
    for (int i = 0; i < 12; ++i)
        cells.push_back(BitmapTable::Cell(strip, i * kIconWidth, 0, kIconWidth, kIconHeight));
    m_icons.clear();
    for (std::uint32_t kind = FK_ROOT; kind <= FK_ORDINARY; ++kind) {
        QIcon icon;
        // An explicit selected picture, so the style never tints the normal one instead.
        icon.addPixmap(cells[static_cast<std::size_t>(NormalIcon(kind))], QIcon::Normal);
        icon.addPixmap(cells[static_cast<std::size_t>(SelectedIcon(kind))], QIcon::Selected);
        m_icons.push_back(icon);
    }
}

int CMailFolderTreeCtrl::NormalIcon(std::uint32_t kind)
{
    static constexpr int icons[] = {0, 1, 2, 4, 3, 6, 10, 7};
    return icons[IconSlot(kind)];
}

int CMailFolderTreeCtrl::SelectedIcon(std::uint32_t kind)
{
    static constexpr int icons[] = {0, 1, 2, 4, 3, 9, 11, 8};
    return icons[IconSlot(kind)];
}

int CMailFolderTreeCtrl::SortRank(std::uint32_t kind)
{
    // Root, Inbox, Outbox, Trash, Drafts, Sent, Junk, ordinary folders; other kinds last.
    return kind <= FK_ORDINARY ? static_cast<int>(kind) : 999;
}

bool CMailFolderTreeCtrl::FolderLessThan(FolderID a, FolderID b) const
{
    CMailFolderTree* folders = GetMailFolderTree();
    const TFolderInfo* ia = nullptr;
    const TFolderInfo* ib = nullptr;
    if (!folders || !folders->GetFolderInfo(a, ia) || !folders->GetFolderInfo(b, ib))
        return false;
    const int ra = SortRank(ia->kind);
    const int rb = SortRank(ib->kind);
    if (ra != rb)
        return ra < rb;
    // std::string compares as unsigned bytes: the UTF-8 byte order, upper case before lower.
    return ia->name < ib->name;
}

FolderID CMailFolderTreeCtrl::GetItemFolderID(const QTreeWidgetItem* item)
{
    if (!item)
        return INVALID_FOLDER_ID;
    bool ok = false;
    const uint id = item->data(0, FolderIdRole).toUInt(&ok);
    return ok ? id : INVALID_FOLDER_ID;
}

FolderID CMailFolderTreeCtrl::GetSelectedFolderID() const
{
    return GetItemFolderID(currentItem());
}

void CMailFolderTreeCtrl::SelectFolder(FolderID id)
{
    if (QTreeWidgetItem* item = FindFolderItem(id))
        setCurrentItem(item);
}

QTreeWidgetItem* CMailFolderTreeCtrl::FindFolderItem(FolderID id) const
{
    const auto it = m_folderMap.find(id);
    return it == m_folderMap.end() ? nullptr : it->second;
}

QTreeWidgetItem* CMailFolderTreeCtrl::InsertFolderItem(const TFolderInfo& info, QTreeWidgetItem* parent)
{
    // A folder the tree shows already (a late notification) keeps its one item.
    if (info.id == INVALID_FOLDER_ID || m_folderMap.count(info.id))
        return nullptr;
    auto* item = new CFolderItem(info.id, QString::fromStdString(info.name));
    if (!m_icons.empty())
        item->setIcon(0, m_icons[IconSlot(info.kind)]);
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    m_folderMap[info.id] = item;
    return item;
}

void CMailFolderTreeCtrl::SortChildren(QTreeWidgetItem* parent)
{
    (parent ? parent : invisibleRootItem())->sortChildren(0, Qt::AscendingOrder);
}

void CMailFolderTreeCtrl::SetBold(QTreeWidgetItem* item, bool bold)
{
    QFont f = item->font(0);
    if (f.bold() == bold)
        return;
    f.setBold(bold);
    item->setFont(0, f);
}

void CMailFolderTreeCtrl::SelectWithoutNotification(QTreeWidgetItem* item)
{
    // Only called while the menu is showing, which keeps the selection relay quiet.
    setCurrentItem(item);
}

void CMailFolderTreeCtrl::ForgetSubtree(QTreeWidgetItem* item)
{
    m_folderMap.erase(GetItemFolderID(item));
    for (int i = 0; i < item->childCount(); ++i)
        ForgetSubtree(item->child(i));
}

// ---- Engine notifications -------------------------------------------------------------------

std::intptr_t CMailFolderTreeCtrl::OnEngineMessage(std::uint32_t msg, std::uintptr_t wParam,
                                                   std::intptr_t lParam)
{
    switch (msg) {
    case WM_ME_FOLDER_ENUMERATED:
        return OnFolderEnumerated(reinterpret_cast<const TFolderInfo*>(lParam));
    case WM_ME_FOLDER_ENUM_DOWN:
        return OnEnumDown();
    case WM_ME_FOLDER_ENUM_UP:
        return OnEnumUp();
    case WM_ME_FOLDER_ENUM_DONE:
        OnEnumDone();
        return 0;
    case WM_ME_FOLDER_ADDED:
        OnFolderAdded(reinterpret_cast<const TFolderInfo*>(lParam));
        return 0;
    case WM_ME_FOLDER_DELETED:
        OnFolderDeleted(static_cast<FolderID>(lParam));
        return 0;
    case WM_ME_FOLDER_RENAMED:
        OnFolderRenamed(reinterpret_cast<const TFolderInfo*>(lParam));
        return 0;
    case WM_ME_UNREAD_COUNT_CHANGED:
        OnUnreadCountChanged(wParam, static_cast<FolderID>(lParam));
        return 0;
    case WM_ME_MOVE_MESSAGES_DONE:
    case WM_ME_COPY_MESSAGES_DONE:
        if (m_dropWaits > 0) {
            --m_dropWaits;
            CWaitCursor::End();
        }
        return 0;
    default:
        return 0;
    }
}

std::intptr_t CMailFolderTreeCtrl::OnFolderEnumerated(const TFolderInfo* info)
{
    if (m_pendingEnumerations > 1)
        return 0; // an earlier enumeration, superseded by the one still to come
    if (!info)
        return 1;
    QTreeWidgetItem* parent = nullptr;
    if (m_enumParent != INVALID_FOLDER_ID && !(parent = FindFolderItem(m_enumParent)))
        return 1;
    QTreeWidgetItem* item = InsertFolderItem(*info, parent);
    if (!item)
        return 1;
    m_lastInserted = info->id;
    CMailFolderTree* folders = GetMailFolderTree();
    if (info->kind != FK_ROOT && folders && folders->GetUnreadMessageCount(info->id) > 0)
        SetBold(item, true);
    if (m_initialFolder != INVALID_FOLDER_ID && info->id == m_initialFolder)
        m_itemToSelect = info->id;
    if (info->kind == FK_INBOX && m_inboxItem == INVALID_FOLDER_ID) {
        m_inboxItem = info->id;
        if (m_itemToSelect == INVALID_FOLDER_ID)
            m_itemToSelect = info->id;
    }
    return 0;
}

std::intptr_t CMailFolderTreeCtrl::OnEnumDown()
{
    if (m_pendingEnumerations > 1)
        return 0;
    if (m_lastInserted == INVALID_FOLDER_ID || !FindFolderItem(m_lastInserted))
        return 1;
    m_enumParent = m_lastInserted;
    return 0;
}

std::intptr_t CMailFolderTreeCtrl::OnEnumUp()
{
    if (m_pendingEnumerations > 1)
        return 0;
    QTreeWidgetItem* parent = m_enumParent == INVALID_FOLDER_ID ? nullptr : FindFolderItem(m_enumParent);
    if (!parent) {
        m_enumParent = INVALID_FOLDER_ID;
        return 1;
    }
    SortChildren(parent);
    m_enumParent = GetItemFolderID(parent->parent());
    return m_enumParent == INVALID_FOLDER_ID ? 1 : 0;
}

void CMailFolderTreeCtrl::OnEnumDone()
{
    if (m_pendingEnumerations > 0 && --m_pendingEnumerations > 0)
        return;
    m_enumParent = INVALID_FOLDER_ID;
    QTreeWidgetItem* first = topLevelItem(0);
    QTreeWidgetItem* select = FindFolderItem(m_itemToSelect);
    if (!select)
        select = first;
    if (select) {
        if (currentItem() == select)
            OnCurrentItemChanged(select); // the list must still be told what to show
        else
            setCurrentItem(select);
    }
    if (first) {
        SortChildren(first);
        first->setExpanded(true);
    }
    if (select)
        scrollToItem(select);
    SendWindowMessage(parentWidget(), WM_MBX_FOLDERS_LOADED);
}

void CMailFolderTreeCtrl::OnFolderAdded(const TFolderInfo* info)
{
    CMailFolderTree* folders = GetMailFolderTree();
    if (!info || !folders)
        return;
    QTreeWidgetItem* parent = FindFolderItem(folders->GetParentFolderID(info->id));
    if (!parent || !InsertFolderItem(*info, parent))
        return;
    SortChildren(parent);
    parent->setExpanded(true);
}

void CMailFolderTreeCtrl::OnFolderDeleted(FolderID id)
{
    QTreeWidgetItem* item = FindFolderItem(id);
    if (!item)
        return;
    // A selection inside the subtree moves first, to the next sibling, else the one before, else
    // the parent: the tree always has a selected folder and the list never shows a deleted one
    // (Qt would leave nothing selected when the selection lies below the deleted item).
    bool selectionInside = false;
    for (const QTreeWidgetItem* i = currentItem(); i && !selectionInside; i = i->parent())
        selectionInside = i == item;
    if (selectionInside) {
        QTreeWidgetItem* parent = item->parent() ? item->parent() : invisibleRootItem();
        const int row = parent->indexOfChild(item);
        QTreeWidgetItem* next = row + 1 < parent->childCount() ? parent->child(row + 1)
                                : row > 0                      ? parent->child(row - 1)
                                                               : item->parent();
        setCurrentItem(next);
    }
    ForgetSubtree(item);
    delete item;
}

void CMailFolderTreeCtrl::OnFolderRenamed(const TFolderInfo* info)
{
    QTreeWidgetItem* item = info ? FindFolderItem(info->id) : nullptr;
    if (!item)
        return;
    item->setText(0, QString::fromStdString(info->name));
    if (QTreeWidgetItem* parent = item->parent())
        SortChildren(parent);
}

void CMailFolderTreeCtrl::OnUnreadCountChanged(std::uintptr_t wParam, FolderID id)
{
    QTreeWidgetItem* item = FindFolderItem(id);
    CMailFolderTree* folders = GetMailFolderTree();
    if (!item || !folders)
        return;
    SetBold(item, folders->GetUnreadMessageCount(id) > 0);
    SendWindowMessage(parentWidget(), WM_MBX_UNREAD_CHANGED, wParam, static_cast<std::intptr_t>(id));
}

// ---- Selection and expansion ----------------------------------------------------------------

void CMailFolderTreeCtrl::OnCurrentItemChanged(QTreeWidgetItem* current)
{
    // The menu's temporary selection is never seen by the list.
    if (m_menuShowing || !current)
        return;
    SendWindowMessage(parentWidget(), WM_MBX_TREE_SELCHANGED, 0,
                      static_cast<std::intptr_t>(GetItemFolderID(current)));
}

void CMailFolderTreeCtrl::OnItemCollapsed(QTreeWidgetItem* item)
{
    // The mailbox item stays open, however the collapse was asked for (click, key, double-click).
    if (item && item == topLevelItem(0))
        item->setExpanded(true);
}

QItemSelectionModel::SelectionFlags CMailFolderTreeCtrl::selectionCommand(const QModelIndex& index,
                                                                          const QEvent*) const
{
    // Exactly one folder is selected at any time: no Ctrl+click deselection, no empty selection.
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

// ---- Context menu ---------------------------------------------------------------------------

void CMailFolderTreeCtrl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_pressFolder = GetItemFolderID(itemAt(e->position().toPoint()));
    if (e->button() == Qt::RightButton && !m_selectOnly) {
        e->accept();
        ShowContextMenu(e->position().toPoint());
        return;
    }
    QTreeWidget::mousePressEvent(e);
}

void CMailFolderTreeCtrl::contextMenuEvent(QContextMenuEvent* e)
{
    // The menu opened on the press already; the platform's menu event that follows the same
    // click must not reach the frame. From the keyboard it opens here.
    e->accept();
    if (e->reason() == QContextMenuEvent::Keyboard && !m_selectOnly)
        ShowContextMenu(viewport()->mapFrom(this, e->pos()));
}

bool CMailFolderTreeCtrl::IsOnIconOrLabel(const QTreeWidgetItem* item, const QPoint& pos) const
{
    // The cell of column 0 starts after the indentation and the button; the icon and the label
    // take the delegate's width from there, the rest of the row is empty space.
    const QModelIndex index = indexFromItem(item);
    const QRect cell = visualRect(index);
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    opt.rect = cell;
    const QSize content = itemDelegateForIndex(index)->sizeHint(opt, index);
    return QRect(cell.left(), cell.top(), content.width(), cell.height()).contains(pos);
}

void CMailFolderTreeCtrl::ShowContextMenu(const QPoint& pos)
{
    CMailFolderTree* folders = GetMailFolderTree();
    CMessageMgr* messages = GetMessageMgr();
    QTreeWidgetItem* hit = itemAt(pos);
    const bool onItem = hit && IsOnIconOrLabel(hit, pos);
    const TFolderInfo* info = nullptr;
    if (onItem && (!folders || !folders->GetFolderInfo(GetItemFolderID(hit), info)))
        return; // a folder whose record cannot be read has no menu

    m_menuShowing = true;
    std::unique_ptr<QMenu> popup = PopupMenu::Make();
    QMenu& menu = *popup;
    menu.setObjectName(QStringLiteral("FolderTreeContextMenu"));
    auto add = [&menu](std::uint32_t command, std::uint32_t textId, bool enabled) {
        QAction* a = menu.addAction(CStringTable::Load(textId));
        a->setData(command);
        a->setEnabled(enabled);
    };
    if (onItem) {
        m_savedSelection = GetSelectedFolderID();
        m_contextFolder = info->id;
        SelectWithoutNotification(hit);
        const FolderID id = info->id;
        add(ID_FOLDER_OPEN, 7539, info->kind != FK_ROOT);
        if (info->kind == FK_TRASH)
            add(ID_FOLDER_EMPTY_TRASH, 7543, !(messages && messages->TrashIsEmpty()));
        menu.addSeparator();
        add(ID_FOLDER_RENAME, 7540, folders->CanRenameFolder(id));
        add(ID_FOLDER_DELETE, 7541, folders->CanDeleteFolder(id));
        menu.addSeparator();
        add(ID_FOLDER_MOVE, 7634, folders->CanMoveFolder(id));
        menu.addSeparator();
        add(ID_FOLDER_NEW, 7542, folders->CanCreateNewChildFolder(id));
    } else {
        m_contextFolder = INVALID_FOLDER_ID;
        add(ID_FOLDER_NEW, 7542, true);
    }

    QPointer<CMailFolderTreeCtrl> self(this);
    const QVariant chosen = PopupMenu::Exec(std::move(popup), viewport()->mapToGlobal(pos), this);
    if (!self)
        return;
    if (onItem)
        SelectWithoutNotification(FindFolderItem(m_savedSelection));
    m_menuShowing = false;
    // The command arrives afterwards, as a menu's command does, and works on the context item.
    if (chosen.isValid())
        PostWindowMessage(this, WM_COMMAND, chosen.toUInt());
}

bool CMailFolderTreeCtrl::event(QEvent* e)
{
    if (DispatchWindowMessage(this, e))
        return true;
    return QTreeWidget::event(e);
}

std::intptr_t CMailFolderTreeCtrl::OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t)
{
    if (msg == WM_COMMAND)
        OnCommand(static_cast<std::uint32_t>(wParam));
    return 0;
}

void CMailFolderTreeCtrl::OnCommand(std::uint32_t id)
{
    switch (id) {
    case ID_FOLDER_OPEN:
        if (QTreeWidgetItem* item = FindFolderItem(m_contextFolder))
            setCurrentItem(item);
        break;
    case ID_FOLDER_EMPTY_TRASH:
        EmptyTrash();
        break;
    case ID_FOLDER_RENAME:
        RenameFolder(m_contextFolder);
        break;
    case ID_FOLDER_DELETE:
        DeleteFolder(m_contextFolder);
        break;
    case ID_FOLDER_MOVE:
        MoveFolder(m_contextFolder);
        break;
    case ID_FOLDER_NEW:
        if (m_contextFolder != INVALID_FOLDER_ID)
            CreateFolderUnder(m_contextFolder);
        else
            CreateFolderWithParentPicker();
        break;
    default:
        break;
    }
}
