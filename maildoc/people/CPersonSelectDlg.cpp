/*
 * Shows a person list in a modal dialog and keeps copies of the chosen entries for the caller to
 * read once the dialog has closed. OK fills m_result from the selected rows and Cancel empties it.
 * The caller then walks it with the First/Next pair, which share the cursor m_next, or takes the
 * whole vector.
 */
#include "maildoc/people/CPersonSelectDlg.h"

#include "maildoc/people/CPersonListCtrl.h"
#include "maildoc/people/CPersonListEditorDlg.h"
#include "maileng/CPersonList.h"
#include "suite/VMessageBox.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

CPersonSelectDlg::CPersonSelectDlg(const QString& caption, const QString& label, CPersonList* list,
                                   QWidget* parent)
    : CVDialog(kDialogId, parent), m_listCtrl(new CPersonListCtrl(list, this))
{
    setObjectName(QLatin1String(kScriptName));
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Select Person") : caption);
    SetHelpInfo(QStringLiteral("MAILBOX.HLP"), kDialogId);
    resize(320, 360);
    auto* text = new QLabel(label, this);
    text->setBuddy(m_listCtrl);
    SetControlId(text, CPersonListEditorDlg::IDC_LABEL);
    SetControlId(m_listCtrl, CPersonListCtrl::kControlId);
    m_listCtrl->setObjectName(QStringLiteral("ids"));
    EnableToolTips(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPersonSelectDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPersonSelectDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_listCtrl, 1);
    layout->addWidget(buttons);
    // Applies the layout now instead of at first show, so the list already has its laid-out size
    // when it is initialized.
    layout->activate();
    // Read-only: the picker answers none of the control's requests, so editing keys and the menu
    // would offer what cannot happen.
    m_listCtrl->InitializeList(100, 0, true);
    m_listCtrl->SetMultipleSelection(true);
    m_listCtrl->header()->hide();
}

void CPersonSelectDlg::accept()
{
    m_result.clear();
    for (int row : m_listCtrl->GetSelectedRows())
        m_result.push_back(m_listCtrl->GetEntry(row));
    m_next = 0;
    done(IDOK);
}

// Esc and the close box arrive here too, so an earlier result never outlives a cancelled run.
void CPersonSelectDlg::reject()
{
    m_result.clear();
    done(IDCANCEL);
}

int CPersonSelectDlg::DoModal()
{
    return exec() == IDOK ? IDOK : IDCANCEL;
}

bool CPersonSelectDlg::GetFirstSelectedPerson(CPerson& person)
{
    m_next = 0;
    return GetNextSelectedPerson(person);
}

// With two persons chosen, two calls return true and move m_next from 0 to 2; the third returns
// false and leaves person untouched.
bool CPersonSelectDlg::GetNextSelectedPerson(CPerson& person)
{
    if (m_next >= m_result.size())
        return false;
    person = m_result[m_next++];
    return true;
}

bool CPersonSelectDlg::event(QEvent* e)
{
    return DispatchWindowMessage(this, e) || CVDialog::event(e);
}
