/*
 * Shows a person list with Add, Edit, Delete, Help and Close buttons, and serves as the owner that
 * its list control sends requests to. The buttons call the control's entry methods directly, while
 * the control's own menu and keys come back as messages to OnWindowMessage. Both ways ask for the
 * name and address through AskPerson(), so they show the same captions and checks. Changes reach
 * the engine as each one is made, not when the dialog closes. UpdateButtons() follows the
 * selection and the rows.
 */
#include "maildoc/people/CPersonListEditorDlg.h"

#include "maildoc/people/CEditPersonDlg.h"
#include "maildoc/people/CPersonListCtrl.h"
#include "maildoc/people/PersonMessages.h"
#include "maileng/CPerson.h"
#include "suite/CStringTable.h"
#include "suite/VMessageBox.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The two uses differ only in their texts and help topic; the person list itself is passed to the
// constructor separately, and the caller must pair the two correctly.
CPersonListEditorDlg::TUse CPersonListEditorDlg::AddressBookUse()
{
    return {CStringTable::Load(7582), CStringTable::Load(7583), CStringTable::Load(7584),
            CStringTable::Load(7585), 6058};
}

CPersonListEditorDlg::TUse CPersonListEditorDlg::BlockedSendersUse()
{
    return {CStringTable::Load(7615), CStringTable::Load(7616), CStringTable::Load(7617),
            CStringTable::Load(7618), 6059};
}

CPersonListEditorDlg::CPersonListEditorDlg(const TUse& use, CPersonList* list, QWidget* parent)
    : CVDialog(kDialogId, parent), m_use(use), m_list(new CPersonListCtrl(list, this)),
      m_add(new QPushButton(CStringTable::Load(IDC_ADD), this)),
      m_edit(new QPushButton(CStringTable::Load(IDC_EDIT), this)),
      m_delete(new QPushButton(CStringTable::Load(IDC_DELETE), this))
{
    setObjectName(QLatin1String(kScriptName));
    setWindowTitle(use.caption);
    setWindowIcon(QIcon(QStringLiteral(":/maildoc/icons/people/addressbook.svg")));
    SetHelpInfo(QStringLiteral("MAILBOX.HLP"), use.helpId);
    resize(520, 360);

    auto* label = new QLabel(use.label, this);
    label->setBuddy(m_list);
    SetControlId(label, IDC_LABEL);
    SetControlId(m_list, CPersonListCtrl::kControlId);
    auto* help = new QPushButton(CStringTable::Load(IDC_HELP), this);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setDefault(true);
    SetControlId(m_add, IDC_ADD);
    SetControlId(m_edit, IDC_EDIT);
    SetControlId(m_delete, IDC_DELETE);
    SetControlId(help, IDC_HELP);
    SetControlId(close, IDOK);
    EnableToolTips(true);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_add, m_edit, m_delete, help})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* left = new QVBoxLayout;
    left->addWidget(label);
    left->addWidget(m_list, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    connect(m_add, &QPushButton::clicked, this, &CPersonListEditorDlg::OnAdd);
    connect(m_edit, &QPushButton::clicked, this, &CPersonListEditorDlg::OnEdit);
    connect(m_delete, &QPushButton::clicked, this, &CPersonListEditorDlg::OnDelete);
    connect(help, &QPushButton::clicked, this, [this] { OnHelp(); });
    connect(close, &QPushButton::clicked, this, [this] { done(IDOK); });

    // Sized once laid out, so the columns share the real width.
    ensurePolished();
    layout->activate();
    m_list->InitializeList(40, 60, false);
    m_list->SetMultipleSelection(true);
    // In an empty list this selects nothing, so Edit and Delete start disabled.
    m_list->SelectRow(0);
    // Qt has no idle pass: the states follow every change of what they depend on instead.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CPersonListEditorDlg::UpdateButtons);
    connect(m_list->model(), &QAbstractItemModel::rowsInserted, this, &CPersonListEditorDlg::UpdateButtons);
    connect(m_list->model(), &QAbstractItemModel::rowsRemoved, this, &CPersonListEditorDlg::UpdateButtons);
    // The rows were filled and the first one selected before the connections above existed, so the
    // first states are set by hand.
    UpdateButtons();
    m_list->setFocus();
}

CPersonListEditorDlg::~CPersonListEditorDlg()
{
    // The list empties itself as it goes, after this dialog has stopped being one.
    m_list->selectionModel()->disconnect(this);
    // Only connections that lead to this dialog are cut; the tree keeps its own links to its model
    // and selection.
    m_list->model()->disconnect(this);
}

// Null when the id belongs to a control that is not a button, such as the label or the list.
QPushButton* CPersonListEditorDlg::GetButton(std::uint32_t id) const
{
    return qobject_cast<QPushButton*>(GetDlgItem(id));
}

void CPersonListEditorDlg::UpdateButtons()
{
    m_add->setEnabled(m_list->CanAdd());
    m_edit->setEnabled(m_list->CanEditOne());
    m_delete->setEnabled(m_list->CanDeleteSome());
}

// Returns a new CPerson the caller must delete, or null when the user cancels. It carries
// INVALID_PERSON_ID because only the texts matter: AddEntry takes the id from the engine, and
// EditEntry uses the id kept in the row.
CPerson* CPersonListEditorDlg::AskPerson(const QString& caption, const QString& name, const QString& address)
{
    CEditPersonDlg dlg(caption, name, address, this);
    if (dlg.DoModal() != IDOK)
        return nullptr;
    return new CPerson(INVALID_PERSON_ID, dlg.GetDisplayName().toStdString(), dlg.GetAddress().toStdString());
}

void CPersonListEditorDlg::OnAdd()
{
    if (m_list->CanAdd()) {
        std::unique_ptr<CPerson> person(AskPerson(m_use.addCaption, QString(), QString()));
        if (person)
            m_list->AddEntry(QString::fromStdString(person->GetDisplayName()),
                             QString::fromStdString(person->GetAddress()));
    }
    // The click may have moved the focus to the button; giving it back lets the list's keys work
    // at once, also after a cancel.
    m_list->setFocus();
    UpdateButtons();
}

void CPersonListEditorDlg::OnEdit()
{
    if (m_list->CanEditOne()) {
        const int row = m_list->GetFirstSelectedRow();
        // A copy taken before the dialog opens fills its edits with the full values rather than
        // the possibly cut row texts.
        const CPerson current = m_list->GetEntry(row);
        std::unique_ptr<CPerson> person(AskPerson(m_use.editCaption,
                                                  QString::fromStdString(current.GetDisplayName()),
                                                  QString::fromStdString(current.GetAddress())));
        if (person)
            m_list->EditEntry(row, QString::fromStdString(person->GetDisplayName()),
                              QString::fromStdString(person->GetAddress()));
    }
    m_list->setFocus();
    UpdateButtons();
}

void CPersonListEditorDlg::OnDelete()
{
    if (m_list->CanDeleteSome())
        m_list->DeleteSelectedEntries();
    m_list->setFocus();
    UpdateButtons();
}

// Answers the control's requests. The pointer from AskPerson goes back as an integer and the
// control takes ownership, so it must not be kept or freed here. Null becomes 0, which the control
// reads as a cancel.
std::intptr_t CPersonListEditorDlg::OnWindowMessage(std::uint32_t msg, std::uintptr_t, std::intptr_t lParam)
{
    switch (msg) {
    case WM_MBX_PERSON_ADD_REQUEST:
        return reinterpret_cast<std::intptr_t>(AskPerson(m_use.addCaption, QString(), QString()));
    case WM_MBX_PERSON_EDIT_REQUEST: {
        const CPerson current = m_list->GetEntry(static_cast<int>(lParam));
        return reinterpret_cast<std::intptr_t>(AskPerson(m_use.editCaption,
                                                         QString::fromStdString(current.GetDisplayName()),
                                                         QString::fromStdString(current.GetAddress())));
    }
    // The Delete key and the menu go ahead without a question, just as the Delete button does.
    case WM_MBX_PERSON_DELETE_QUERY:
        return 1;
    case WM_MBX_PERSON_DBLCLK:
        // Selecting several rows makes a double click do nothing, since only one person can be
        // edited at a time.
        if (m_list->CanEditOne())
            OnEdit();
        return 0;
    default:
        return 0;
    }
}

bool CPersonListEditorDlg::event(QEvent* e)
{
    return DispatchWindowMessage(this, e) || CVDialog::event(e);
}

// The result of exec() does not matter: by the time the dialog closes, by Close or by Escape, the
// changes are already in the engine's list and there is nothing left to cancel.
int CPersonListEditorDlg::DoModal()
{
    exec();
    return IDOK;
}
