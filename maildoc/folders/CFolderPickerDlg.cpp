/*
 * Runs a folder tree with OK and Cancel, where OK is enabled only while the selected folder is one
 * that CanChooseFolder accepts. The tree is filled at the first show, and UpdateOkButton then runs
 * on selection changes and whenever the event loop is about to wait, but only while the dialog is
 * visible.
 */
#include "maildoc/folders/CFolderPickerDlg.h"

#include "maildoc/folders/CMailFolderTreeCtrl.h"
#include "maildoc/folders/FolderTreeMessages.h"
#include "suite/VMessageBox.h"

#include <QAbstractEventDispatcher>
#include <QDialogButtonBox>
#include <QPushButton>

CFolderPickerDlg::CFolderPickerDlg(std::uint32_t dialogId, FolderID initialFolder, QWidget* parent)
    : CVDialog(dialogId, parent), m_tree(new CMailFolderTreeCtrl(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)),
      m_ok(m_buttons->button(QDialogButtonBox::Ok)), m_initialFolder(initialFolder)
{
    SetHelpInfo(QStringLiteral("MAILBOX.HLP"), dialogId);
    m_ok->setDefault(true);
    m_ok->setEnabled(false);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &CFolderPickerDlg::UpdateOkButton);
    SetControlId(m_tree, IDC_FOLDER_TREE);
    SetControlId(m_ok, IDOK);
    SetControlId(m_buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    m_tree->setMinimumSize(240, 220);
}

QPushButton* CFolderPickerDlg::GetCancelButton() const
{
    return m_buttons->button(QDialogButtonBox::Cancel);
}

void CFolderPickerDlg::UpdateOkButton()
{
    const FolderID folder = m_tree->GetSelectedFolderID();
    // The invalid id is ruled out first, so CanChooseFolder is asked only about a real selection.
    // It is called very often and should stay quick.
    m_ok->setEnabled(folder != INVALID_FOLDER_ID && CanChooseFolder(folder));
}

void CFolderPickerDlg::showEvent(QShowEvent* e)
{
    CVDialog::showEvent(e);
    if (!m_filled) {
        // A later show keeps the tree and its selection instead of going back to the initial
        // folder.
        m_filled = true;
        m_tree->InitializeTree(true, m_initialFolder, nullptr);
    }
    // The rule may depend on more than the selection (the engine's state), so it is asked each
    // time the dialog goes idle, not only when the selection moves.
    if (!m_idle)
        m_idle = connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                         &CFolderPickerDlg::UpdateOkButton);
    UpdateOkButton();
}

void CFolderPickerDlg::hideEvent(QHideEvent* e)
{
    // Ends the idle checks while hidden; resetting the handle lets the next showEvent connect
    // again.
    disconnect(m_idle);
    m_idle = {};
    CVDialog::hideEvent(e);
}
