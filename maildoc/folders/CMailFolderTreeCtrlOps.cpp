// The folder tree's folder operations: create, rename, move, delete, empty the Trash (see
// CMailFolderTreeCtrl.h).

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/base/MailMessageBox.h"
#include "maildoc/folders/CMailFolderTreeCtrl.h"
#include "maildoc/folders/CMailFolderTreeCtrlContextMenuHandler.h"
#include "maildoc/folders/CNewFolderDlg.h"
#include "maildoc/folders/CRenameFolderDlg.h"
#include "maildoc/folders/CSelectFolderDlg.h"
#include "maileng/CMailFolderTree.h"
#include "suite/CStringTable.h"
#include "suite/VMessageBox.h"
#include "suite/WaitCursor.h"

// Carries out the folder operations of the tree: the operation looks up the engine's folder tree,
// asks the user through a modal dialog or a question box, and then hands the change to the engine.
// Items are not added, moved or removed here; that happens when the engine's notifications arrive,
// so a successful call may return before the tree shows it. Refusals by the engine end in Report
// with a text id, while a cancelled dialog ends silently. Moving also makes the tree the
// rule-giver of the picker dialog, through m_folderBeingMoved.
void CMailFolderTreeCtrl::Report(std::uint32_t textId)
{
    MailMessageBox(this, textId, MB_OK | MB_ICONWARNING);
}

void CMailFolderTreeCtrl::CreateFolderUnderSelection()
{
    CreateFolderUnder(GetSelectedFolderID());
}

void CMailFolderTreeCtrl::MoveSelectedFolder()
{
    MoveFolder(GetSelectedFolderID());
}

bool CMailFolderTreeCtrl::DeleteSelectedFolder()
{
    return DeleteFolder(GetSelectedFolderID());
}

void CMailFolderTreeCtrl::CreateFolderUnder(FolderID parent)
{
    CMailFolderTree* folders = GetMailFolderTree();
    if (!folders || !folders->CanCreateNewChildFolder(parent))
        return;
    CRenameFolderDlg dlg(QString(), false, this);
    // A name that is blank once trimmed also comes back as IDCANCEL, so it creates nothing and
    // shows no warning.
    if (dlg.DoModal() != IDOK)
        return;
    const std::string name = dlg.GetName().toStdString();
    // The dialog judges only the form of the name, not its siblings. Testing for a duplicate
    // before the engine call gives the user text 7731 instead of the general failure 7630.
    if (folders->ChildExistsWithSameName(parent, name)) {
        Report(7731);
        return;
    }
    // The item appears with the engine's WM_ME_FOLDER_ADDED.
    if (!folders->CreateNewFolder(parent, name))
        Report(7630);
}

void CMailFolderTreeCtrl::CreateFolderWithParentPicker()
{
    CMailFolderTree* folders = GetMailFolderTree();
    if (!folders)
        return;
    // No permission check is needed before the engine call here, because the dialog accepts only a
    // parent for which CanCreateNewChildFolder holds.
    CNewFolderDlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return;
    // The engine refuses a name the parent has already; that is reported as any other failure.
    if (!folders->CreateNewFolder(dlg.GetParentFolderID(), dlg.GetName().toStdString()))
        Report(7630);
}

void CMailFolderTreeCtrl::RenameFolder(FolderID id)
{
    CMailFolderTree* folders = GetMailFolderTree();
    QTreeWidgetItem* item = FindFolderItem(id);
    if (!folders || !item)
        return;
    CRenameFolderDlg dlg(item->text(0), true, this);
    if (dlg.DoModal() != IDOK)
        return;
    // Notifications delivered while the dialog was open may have removed the item.
    item = FindFolderItem(id);
    if (!item)
        return;
    // An item without a parent skips the duplicate test and goes straight to the engine's own
    // answer.
    const std::string name = dlg.GetName().toStdString();
    // The folder's own name counts: confirming it unchanged is refused the same way.
    if (QTreeWidgetItem* parent = item->parent();
        parent && folders->ChildExistsWithSameName(GetItemFolderID(parent), name)) {
        Report(7731);
        return;
    }
    if (!folders->RenameFolder(id, name))
        Report(7632);
}

void CMailFolderTreeCtrl::MoveFolder(FolderID id)
{
    CMailFolderTree* folders = GetMailFolderTree();
    if (!folders || !folders->CanMoveFolder(id))
        return;
    // Set before the dialog exists, since the dialog calls back into CanSelectFolder while it is
    // open; reset right after DoModal so that a finished move leaves no folder behind for later
    // questions.
    m_folderBeingMoved = id;
    CSelectFolderDlg dlg(CStringTable::Load(7636), CStringTable::Load(7637), id, this, this);
    const int result = dlg.DoModal();
    m_folderBeingMoved = INVALID_FOLDER_ID;
    if (result != IDOK)
        return;
    // The engine's delete and add notifications move the item.
    if (!folders->MoveFolder(id, dlg.GetSelectedFolderID()))
        Report(7633);
}

// The picker's rule during a move: the engine decides whether the moved folder may go under
// folderId. Outside a move the id is invalid and the answer is false for every folder.
bool CMailFolderTreeCtrl::CanSelectFolder(FolderID folderId)
{
    CMailFolderTree* folders = GetMailFolderTree();
    return folders && m_folderBeingMoved != INVALID_FOLDER_ID &&
           folders->CanMoveFolderTo(m_folderBeingMoved, folderId);
}

// True means the engine accepted the deletion. A missing engine tree, a folder that may not be
// deleted, a declined question and an engine failure all give false, and only the last shows a
// warning.
bool CMailFolderTreeCtrl::DeleteFolder(FolderID id)
{
    CMailFolderTree* folders = GetMailFolderTree();
    if (!folders || !folders->CanDeleteFolder(id))
        return false;
    // The question depends on the outcome: 7628 when the folder would be gone for good, 7574
    // otherwise.
    const std::uint32_t question = folders->DeletingFolderWillBePermanent(id) ? 7628 : 7574;
    if (MailMessageBox(this, question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // The item goes with the engine's WM_ME_FOLDER_DELETED.
    if (!folders->DeleteFolder(id)) {
        Report(7631);
        return false;
    }
    return true;
}

void CMailFolderTreeCtrl::EmptyTrash()
{
    if (MailMessageBox(window(), 7654, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (m_handler)
        m_handler->OnEmptyTrash();
}

// The count and the wait cursor rise together, so two calls add two of each; code that ends a wait
// has to keep them in step.
void CMailFolderTreeCtrl::BeginMessageDropWait()
{
    ++m_dropWaits;
    CWaitCursor::Begin();
}
