/*
 * Hosts the folder tree as the sole widget of a view and stands between it and the notify window.
 * Commands go down to the tree unchanged, while the tree's messages come up through
 * OnWindowMessage and are passed on if the notify window still exists.
 */
#include "maildoc/folders/CMailFolderTreeView.h"

#include "maildoc/folders/CMailFolderTreeCtrl.h"
#include "maildoc/folders/FolderTreeMessages.h"

#include <QVBoxLayout>

CMailFolderTreeView::CMailFolderTreeView(CBaseDocument* doc, QWidget* parent)
    : CBaseView(doc, parent), m_tree(new CMailFolderTreeCtrl(this))
{
    setObjectName(QStringLiteral("MailFolderTreeView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    setFocusProxy(m_tree);
}

// The tree is a child widget, which Qt deletes only in the base class destructor, so it is still
// whole when this body calls it.
CMailFolderTreeView::~CMailFolderTreeView()
{
    m_tree->UnregisterFromEngine();
}

void CMailFolderTreeView::InitializeTree(bool selectOnly, FolderID initialFolder,
                                         CMailFolderTreeCtrlContextMenuHandler* handler)
{
    m_tree->InitializeTree(selectOnly, initialFolder, handler);
}

FolderID CMailFolderTreeView::GetSelectedFolderID() const
{
    return m_tree->GetSelectedFolderID();
}
void CMailFolderTreeView::CreateFolderUnderSelection()
{
    m_tree->CreateFolderUnderSelection();
}
void CMailFolderTreeView::MoveSelectedFolder()
{
    m_tree->MoveSelectedFolder();
}
bool CMailFolderTreeView::DeleteSelectedFolder()
{
    return m_tree->DeleteSelectedFolder();
}
void CMailFolderTreeView::SetFocusToTree()
{
    m_tree->setFocus(Qt::OtherFocusReason);
}

std::intptr_t CMailFolderTreeView::OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam,
                                                   std::intptr_t lParam)
{
    // The QPointer is the "window still exists" check of the relay.
    QObject* target = m_notifyWnd;
    switch (msg) {
    // Renamed on the way: a selection change with lParam 42 leaves as WM_MBX_FOLDER_SELECTED with
    // lParam 42 and wParam 0. Without a target the message still counts as handled and does not
    // reach the base class.
    case WM_MBX_TREE_SELCHANGED:
        if (target)
            SendWindowMessage(target, WM_MBX_FOLDER_SELECTED, 0, lParam);
        return 0;
    case WM_MBX_UNREAD_CHANGED:
    case WM_MBX_FOLDERS_LOADED:
        if (target)
            SendWindowMessage(target, msg, wParam, lParam);
        return 0;
    default:
        return CBaseView::OnWindowMessage(msg, wParam, lParam);
    }
}
