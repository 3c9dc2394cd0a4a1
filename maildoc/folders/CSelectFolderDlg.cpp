/*
 * Lets the user pick one folder from a tree, with an optional client deciding which folders
 * qualify. Accept and reject both record the outcome through Finish before closing, and from then
 * on GetSelectedFolderID gives that record instead of the tree's live selection.
 */
#include "maildoc/folders/CSelectFolderDlg.h"

#include "maildoc/folders/CMailFolderTreeCtrl.h"
#include "maildoc/folders/CSelectFolderClient.h"
#include "maildoc/folders/FolderTreeMessages.h"
#include "suite/VMessageBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

CSelectFolderDlg::CSelectFolderDlg(const QString& caption, const QString& prompt, FolderID initialFolder,
                                   CSelectFolderClient* client, QWidget* parent)
    : CFolderPickerDlg(kDialogId, initialFolder, parent), m_prompt(new QLabel(prompt, this)),
      m_initialFolder(initialFolder), m_client(client)
{
    setObjectName(QLatin1String(kScriptName));
    m_tree->setObjectName(QStringLiteral("folder"));
    setWindowTitle(caption);
    m_prompt->setWordWrap(true);
    m_prompt->setBuddy(m_tree);
    SetControlId(m_prompt, IDC_FOLDER_PROMPT);
    EnableToolTips(true);
    // The prompt's id is a control id, not a tooltip text.
    m_prompt->setToolTip(QString());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_buttons);
}

bool CSelectFolderDlg::CanChooseFolder(FolderID folder)
{
    // With no client every folder passes, even INVALID_FOLDER_ID, which is why accept tests for
    // that id itself.
    return !m_client || m_client->CanSelectFolder(folder);
}

FolderID CSelectFolderDlg::GetSelectedFolderID() const
{
    return m_finished ? m_chosen : m_tree->GetSelectedFolderID();
}

void CSelectFolderDlg::Finish(FolderID chosen)
{
    m_chosen = chosen;
    m_finished = true;
}

void CSelectFolderDlg::accept()
{
    const FolderID folder = m_tree->GetSelectedFolderID();
    // Enter reaches here even while the button is grayed: a refused folder is never returned.
    if (folder == INVALID_FOLDER_ID || !CanChooseFolder(folder))
        return;
    // Recorded before done, so anything that asks while the dialog is closing already gets the
    // final choice.
    Finish(folder);
    done(IDOK);
}

void CSelectFolderDlg::reject()
{
    Finish(INVALID_FOLDER_ID);
    done(IDCANCEL);
}

int CSelectFolderDlg::DoModal()
{
    const int result = exec() == IDOK ? IDOK : IDCANCEL;
    // Covers an end that went through neither accept nor reject: the choice becomes invalid, and
    // later calls no longer read the tree.
    if (!m_finished)
        Finish(INVALID_FOLDER_ID);
    return result;
}
