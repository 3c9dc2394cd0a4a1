/*
 * Asks for a new folder's name and parent in one dialog, built on the folder picker that supplies
 * the tree and the buttons. On OK the parent is checked against the engine first, then the name by
 * the check shared with the rename dialog, and only if both pass are the results stored. Creating
 * the folder is left to the caller.
 */
#include "maildoc/folders/CNewFolderDlg.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/folders/CMailFolderTreeCtrl.h"
#include "maildoc/folders/CRenameFolderDlg.h"
#include "maildoc/folders/FolderTreeMessages.h"
#include "maileng/CMailFolderTree.h"
#include "suite/CStringTable.h"
#include "suite/VMessageBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CNewFolderDlg::CNewFolderDlg(QWidget* parent)
    : CFolderPickerDlg(kDialogId, INVALID_FOLDER_ID, parent), m_edit(new QLineEdit(this))
{
    setObjectName(QLatin1String(kScriptName));
    m_edit->setObjectName(QStringLiteral("name"));
    m_tree->setObjectName(QStringLiteral("parent"));
    setWindowTitle(CStringTable::Load(7573));
    m_edit->setMaxLength(CRenameFolderDlg::kMaxNameLength);
    auto* nameLabel = new QLabel(QStringLiteral("Give the new folder a name:"), this);
    nameLabel->setBuddy(m_edit);
    auto* treeLabel = new QLabel(QStringLiteral("Make the new folder a child of which folder?"), this);
    treeLabel->setBuddy(m_tree);
    SetControlId(m_edit, IDC_FOLDER_NAME);
    EnableToolTips(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nameLabel);
    layout->addWidget(m_edit);
    layout->addWidget(treeLabel);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_buttons);
}

// Without an engine tree no folder qualifies, so accept cannot finish the dialog.
bool CNewFolderDlg::CanChooseFolder(FolderID folder)
{
    CMailFolderTree* folders = GetMailFolderTree();
    return folders && folders->CanCreateNewChildFolder(folder);
}

int CNewFolderDlg::TryOk(FolderID parent)
{
    QString name;
    const int result = CRenameFolderDlg::CheckName(this, m_edit->text(), name);
    // Both results are written together and only on IDOK; after a cancel or a blank name they keep
    // their earlier values.
    if (result == IDOK) {
        m_name = name;
        m_parent = parent;
    }
    return result;
}

void CNewFolderDlg::accept()
{
    const FolderID parent = m_tree->GetSelectedFolderID();
    // Enter reaches here even while the button is grayed.
    if (!CanChooseFolder(parent))
        return;
    // A result of 0 means the name was refused and the dialog stays open for another try; a blank
    // name closes it with IDCANCEL.
    if (const int result = TryOk(parent))
        done(result);
}

void CNewFolderDlg::reject()
{
    done(IDCANCEL);
}

int CNewFolderDlg::DoModal()
{
    return exec() == IDOK ? IDOK : IDCANCEL;
}
