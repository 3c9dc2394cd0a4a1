/*
 * Answers the mailbox commands' questions about the three panes and carries out their operations
 * by looking the concrete view up in the frame each time one is needed. No view pointer is kept
 * between calls, so a pane that has been replaced or is absent is noticed at the next call. The
 * active pane and the previewed folder come from the frame itself. Operation values are translated
 * into calls on the view; showing a folder goes through the frame's list interface instead.
 */
#include "maildoc/mailbox/MailboxCommandPanes.h"

#include "maildoc/display/CPreviewPane.h"
#include "maildoc/folders/CMailFolderTreeView.h"
#include "maildoc/mailbox/CMailboxFrame.h"
#include "maildoc/messagelist/CMessageListView.h"
#include "maileng/CMessageInfo.h"

namespace {
// A pane's widget is the view itself or a holder around it.
template <class T> T* viewIn(QWidget* pane)
{
    // The pane has to be tested first, because findChild below is called on it.
    if (!pane)
        return nullptr;
    // The pane itself is tried before its children: findChild looks only at descendants and would
    // miss a pane that is the view.
    if (T* view = qobject_cast<T*>(pane))
        return view;
    // The search is recursive, so the view may sit at any depth inside the holder; the result is
    // null if there is none.
    return pane->findChild<T*>();
}

CMessageListView* listOf(const CMailboxFrame* f)
{
    return viewIn<CMessageListView>(f->GetUpperRightPane());
}
CMailFolderTreeView* treeOf(const CMailboxFrame* f)
{
    return viewIn<CMailFolderTreeView>(f->GetLeftPane());
}
CPreviewPane* previewOf(const CMailboxFrame* f)
{
    return viewIn<CPreviewPane>(f->GetLowerRightPane());
}
} // namespace

IMailboxCommandPanes::EPane CMailboxFramePanes::GetActivePane() const
{
    QWidget* active = m_frame->GetActivePane();
    // Needed before the comparisons: a missing pane is null too, so with no active pane and no
    // left pane the next test would match and report Tree.
    if (!active)
        return EPane::None;
    if (active == m_frame->GetLeftPane())
        return EPane::Tree;
    if (active == m_frame->GetUpperRightPane())
        return EPane::List;
    if (active == m_frame->GetLowerRightPane())
        return EPane::Preview;
    return EPane::None;
}

FolderID CMailboxFramePanes::GetPreviewedFolderID() const
{
    return m_frame->GetPreviewedFolderID();
}

FolderID CMailboxFramePanes::GetListFolderID() const
{
    const CMessageListView* list = listOf(m_frame);
    return list ? list->GetFolderID() : INVALID_FOLDER_ID;
}

int CMailboxFramePanes::GetListRowCount() const
{
    const CMessageListView* list = listOf(m_frame);
    return list ? list->GetListCtrl()->GetItemCount() : 0;
}

int CMailboxFramePanes::GetSelectedCount() const
{
    const CMessageListView* list = listOf(m_frame);
    return list ? list->GetSelectedCount() : 0;
}

int CMailboxFramePanes::GetSelectedCountInState(std::uint32_t state) const
{
    const CMessageListView* list = listOf(m_frame);
    return list ? list->GetSelectedCountInState(state) : 0;
}

bool CMailboxFramePanes::ListHasSearchText() const
{
    const CMessageListView* list = listOf(m_frame);
    return list && list->HasSearchText();
}

// Writes the two output arguments only on success. With no row or with two rows selected it
// returns false and leaves the caller's values as they were, so they must not be read after a
// false result.
bool CMailboxFramePanes::GetSelectedMessage(FolderID& folder, MessageID& message) const
{
    const CMessageListView* list = listOf(m_frame);
    if (!list)
        return false;
    const std::vector<int> rows = list->GetSelectedRows();
    if (rows.size() != 1)
        return false;
    // A selected row may still yield no message info, which counts as having no single message.
    const CMessageInfo* info = list->GetMessageInfo(rows.front());
    if (!info)
        return false;
    folder = info->GetFolderID();
    message = info->GetMessageID();
    return true;
}

void CMailboxFramePanes::RunListOperation(EListOperation op)
{
    CMessageListView* list = listOf(m_frame);
    if (!list)
        return;
    // There is no default case, so a new EListOperation value does nothing until it gets a case
    // here.
    switch (op) {
    case EListOperation::Open:
        list->OpenSelected();
        break;
    case EListOperation::Reply:
        // Both reply operations share one method; the flag is false for Reply and true for
        // ReplyAll.
        list->ReplyToSelected(false);
        break;
    case EListOperation::ReplyAll:
        list->ReplyToSelected(true);
        break;
    case EListOperation::Forward:
        list->ForwardSelected();
        break;
    case EListOperation::Delete:
        list->DeleteSelected();
        break;
    case EListOperation::Junk:
        list->JunkSelected();
        break;
    case EListOperation::Print:
        list->PrintSelected();
        break;
    case EListOperation::ViewSource:
        list->ViewSourceOfSelected();
        break;
    case EListOperation::Find:
        list->Find();
        break;
    case EListOperation::FindNext:
        list->FindNext();
        break;
    case EListOperation::SelectAll:
        list->SelectAll();
        break;
    case EListOperation::SelectNone:
        list->SelectNone();
        break;
    }
}

void CMailboxFramePanes::ShowFolderInList(FolderID folder)
{
    // Through the frame's own pane interface, so the frame sees the folder change as it does when
    // the tree asks for it.
    if (IMailboxListPane* list = m_frame->GetMessageListView())
        list->ShowFolder(folder);
}

FolderID CMailboxFramePanes::GetTreeFolderID() const
{
    const CMailFolderTreeView* tree = treeOf(m_frame);
    return tree ? tree->GetSelectedFolderID() : INVALID_FOLDER_ID;
}

void CMailboxFramePanes::RunTreeOperation(ETreeOperation op)
{
    CMailFolderTreeView* tree = treeOf(m_frame);
    if (!tree)
        return;
    // No folder id is passed: these calls act on whatever the tree has selected when they run.
    switch (op) {
    case ETreeOperation::CreateFolder:
        tree->CreateFolderUnderSelection();
        break;
    case ETreeOperation::MoveFolder:
        tree->MoveSelectedFolder();
        break;
    case ETreeOperation::DeleteFolder:
        tree->DeleteSelectedFolder();
        break;
    }
}

bool CMailboxFramePanes::PreviewHasFocus() const
{
    const CPreviewPane* preview = previewOf(m_frame);
    return preview && preview->HasFocus();
}

bool CMailboxFramePanes::PreviewCan(EEditOperation op) const
{
    const CPreviewPane* preview = previewOf(m_frame);
    if (!preview)
        return false;
    switch (op) {
    case EEditOperation::Cut:
        return preview->CanCut();
    case EEditOperation::Copy:
        return preview->CanCopy();
    case EEditOperation::Paste:
        return preview->CanPaste();
    case EEditOperation::SelectAll:
        return preview->CanSelectAll();
    }
    // Each of the four cases returns, so only a value outside the enumeration gets here, and it is
    // refused.
    return false;
}

// Does not ask PreviewCan first; the operation goes straight to the pane, so a caller that depends
// on the answer must ask beforehand.
void CMailboxFramePanes::RunPreviewOperation(EEditOperation op)
{
    CPreviewPane* preview = previewOf(m_frame);
    if (!preview)
        return;
    switch (op) {
    case EEditOperation::Cut:
        preview->Cut();
        break;
    case EEditOperation::Copy:
        preview->Copy();
        break;
    case EEditOperation::Paste:
        preview->Paste();
        break;
    case EEditOperation::SelectAll:
        preview->SelectAll();
        break;
    }
}
