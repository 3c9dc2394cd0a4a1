// The folder tree's drag and drop (see CMailFolderTreeCtrl.h).

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/dragdrop/FolderDrag.h"
#include "maildoc/dragdrop/MessageDrag.h"
#include "maildoc/folders/CMailFolderTreeCtrl.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageMgr.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QPointer>
#include <QTimer>

// ---- Drag and drop --------------------------------------------------------------------------
// A folder dragged onto another folder moves there; messages dragged in from the message list
// move, or are copied with Ctrl held. Both formats carry a token of this process, so data from
// another program reads as no record and is refused.

QMimeData* CMailFolderTreeCtrl::MakeDragMimeData() const
{
    if (m_selectOnly)
        return nullptr;
    const FolderID id = m_pressFolder != INVALID_FOLDER_ID && FindFolderItem(m_pressFolder)
                            ? m_pressFolder
                            : GetSelectedFolderID();
    // No check here: whether the folder may go somewhere is decided over each target.
    return id == INVALID_FOLDER_ID ? nullptr : FolderDrag::MakeMimeData(id);
}

void CMailFolderTreeCtrl::startDrag(Qt::DropActions)
{
    QMimeData* data = MakeDragMimeData();
    if (!data)
        return;
    QPointer<CMailFolderTreeCtrl> self(this);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    if (self)
        self->SetDropHighlight(INVALID_FOLDER_ID);
}

namespace {
bool WantsCopy(const QDropEvent* e)
{
    return e->modifiers() & Qt::ControlModifier;
}
bool OffersRecord(const QMimeData* data)
{
    FolderID folder = INVALID_FOLDER_ID;
    MessageDrag::TMessagesRecord messages;
    return FolderDrag::ReadMimeData(data, folder) || MessageDrag::ReadMimeData(data, messages);
}
} // namespace

QTreeWidgetItem* CMailFolderTreeCtrl::DropTargetFor(const QDropEvent* e, bool copy) const
{
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    const FolderID target = GetItemFolderID(item);
    if (target == INVALID_FOLDER_ID)
        return nullptr;
    FolderID folder = INVALID_FOLDER_ID;
    if (FolderDrag::ReadMimeData(e->mimeData(), folder)) {
        CMailFolderTree* folders = GetMailFolderTree();
        return folders && folders->CanMoveFolderTo(folder, target) ? item : nullptr;
    }
    MessageDrag::TMessagesRecord record;
    if (MessageDrag::ReadMimeData(e->mimeData(), record)) {
        CMessageMgr* messages = GetMessageMgr();
        const bool allowed = messages && (copy ? messages->CanCopyMessagesIntoFolder(record.folder, target)
                                               : messages->CanMoveMessagesIntoFolder(record.folder, target));
        return allowed ? item : nullptr;
    }
    return nullptr;
}

void CMailFolderTreeCtrl::SetDropHighlight(FolderID id)
{
    if (id == m_dropHighlight)
        return;
    if (QTreeWidgetItem* old = FindFolderItem(m_dropHighlight)) {
        old->setData(0, Qt::BackgroundRole, QVariant());
        old->setData(0, Qt::ForegroundRole, QVariant());
    }
    m_dropHighlight = id;
    if (QTreeWidgetItem* item = FindFolderItem(id)) {
        item->setBackground(0, palette().brush(QPalette::Highlight));
        item->setForeground(0, palette().brush(QPalette::HighlightedText));
    }
}

void CMailFolderTreeCtrl::dragEnterEvent(QDragEnterEvent* e)
{
    if (m_selectOnly || !OffersRecord(e->mimeData())) {
        e->ignore();
        return;
    }
    // The dragging state lets the view scroll while the pointer rests near an edge.
    setState(DraggingState);
    e->setDropAction(WantsCopy(e) ? Qt::CopyAction : Qt::MoveAction);
    e->accept();
}

void CMailFolderTreeCtrl::dragMoveEvent(QDragMoveEvent* e)
{
    if (m_selectOnly) {
        e->ignore();
        return;
    }
    // The view's own handling starts the edge scrolling; the answer is ours.
    QTreeWidget::dragMoveEvent(e);
    const bool copy = WantsCopy(e);
    QTreeWidgetItem* target = DropTargetFor(e, copy);
    SetDropHighlight(GetItemFolderID(target));
    if (!target) {
        e->ignore();
        return;
    }
    e->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    e->accept();
}

void CMailFolderTreeCtrl::dragLeaveEvent(QDragLeaveEvent* e)
{
    QTreeWidget::dragLeaveEvent(e);
    SetDropHighlight(INVALID_FOLDER_ID);
}

void CMailFolderTreeCtrl::dropEvent(QDropEvent* e)
{
    stopAutoScroll();
    setState(NoState);
    // The target is the folder the last hover allowed; the keys at the moment of the drop choose
    // between move and copy, and the engine judges the operation again when it runs.
    const bool copy = WantsCopy(e);
    const FolderID target = m_selectOnly ? INVALID_FOLDER_ID : m_dropHighlight;
    SetDropHighlight(INVALID_FOLDER_ID);
    if (target == INVALID_FOLDER_ID) {
        e->ignore();
        return;
    }
    bool done = false;
    FolderID folder = INVALID_FOLDER_ID;
    MessageDrag::TMessagesRecord record;
    if (FolderDrag::ReadMimeData(e->mimeData(), folder)) {
        // Folders are never copied: a copy drop of a folder does nothing.
        if (!copy) {
            CMailFolderTree* folders = GetMailFolderTree();
            done = folders && folders->MoveFolder(folder, target);
            if (!done) {
                // Reported once the drag has ended, so the source's drag loop is not held by it.
                QTimer::singleShot(0, this, [this] { Report(7633); });
            }
        }
    } else if (MessageDrag::ReadMimeData(e->mimeData(), record)) {
        CMessageMgr* messages = GetMessageMgr();
        done = messages && (copy ? messages->CopyMultipleMessages(record.folder, record.ids, target, this)
                                 : messages->MoveMultipleMessages(record.folder, record.ids, target, this));
        // The engine posts its completion only for an operation it started.
        if (done)
            BeginMessageDropWait();
    }
    if (!done) {
        e->ignore();
        return;
    }
    e->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    e->accept();
}
