/*
 * Runs the rule editor as a thin layer over the list control, which holds the rows and decides
 * what may be done with the selected one. Each button handler passes the work to the list, through
 * the wizard for adding and editing, then returns the focus to the list and recomputes the button
 * states. Requests from the list's keys and double-clicks arrive in OnWindowMessage and run the
 * same handlers. Leaving goes through OnClose, which writes the rows back to the collection.
 */
#include "maildoc/filters/CFilterEditorDlg.h"

#include "maildoc/filters/CFilterRuleListCtrl.h"
#include "maildoc/filters/CFilterRuleWizard.h"
#include "maildoc/filters/FilterMessages.h"
#include "maileng/CFilterRules.h"
#include "suite/CStringTable.h"
#include "suite/VMessageBox.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CFilterEditorDlg::CFilterEditorDlg(CFilterRules* rules, QWidget* parent)
    : CVDialog(kDialogId, parent), m_list(new CFilterRuleListCtrl(this)),
      m_add(new QPushButton(QStringLiteral("&Add..."), this)),
      m_edit(new QPushButton(QStringLiteral("&Edit..."), this)),
      m_delete(new QPushButton(QStringLiteral("&Delete"), this)),
      m_up(new QPushButton(QStringLiteral("Move &Up"), this)),
      m_down(new QPushButton(QStringLiteral("Move Do&wn"), this))
{
    setObjectName(QLatin1String(kScriptName));
    setWindowTitle(QStringLiteral("Filter Editor"));
    setWindowIcon(QIcon(QStringLiteral(":/maildoc/icons/toolbar/filter.svg")));
    SetHelpInfo(QStringLiteral("MAILBOX.HLP"), kDialogId);
    resize(460, 320);

    auto* label = new QLabel(QStringLiteral("&Rules:"), this);
    label->setBuddy(m_list);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setDefault(true);
    SetControlId(m_list, CFilterRuleListCtrl::kControlId);
    SetControlId(m_add, IDC_ADD);
    SetControlId(m_edit, IDC_EDIT);
    SetControlId(m_delete, IDC_DELETE);
    SetControlId(m_up, IDC_MOVE_UP);
    SetControlId(m_down, IDC_MOVE_DOWN);
    SetControlId(help, IDC_HELP);
    SetControlId(close, IDC_CLOSE);
    EnableToolTips(true);
    // Only the list has a tip of its own; the others' ids name their captions.
    for (QPushButton* b : {m_add, m_edit, m_delete, m_up, m_down, help, close})
        b->setToolTip(QString());

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_add, m_edit, m_delete})
        buttons->addWidget(b);
    buttons->addSpacing(12);
    buttons->addWidget(m_up);
    buttons->addWidget(m_down);
    buttons->addSpacing(12);
    buttons->addWidget(help);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* left = new QVBoxLayout;
    left->addWidget(label);
    left->addWidget(m_list, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    connect(m_add, &QPushButton::clicked, this, &CFilterEditorDlg::OnAdd);
    connect(m_edit, &QPushButton::clicked, this, &CFilterEditorDlg::OnEdit);
    connect(m_delete, &QPushButton::clicked, this, &CFilterEditorDlg::OnDelete);
    connect(m_up, &QPushButton::clicked, this, &CFilterEditorDlg::OnMoveUp);
    connect(m_down, &QPushButton::clicked, this, &CFilterEditorDlg::OnMoveDown);
    connect(help, &QPushButton::clicked, this, [this] { OnHelp(); });
    connect(close, &QPushButton::clicked, this, &CFilterEditorDlg::OnClose);

    // Filled before the signals are connected: each inserted row becomes the selected one, so ten
    // rules would otherwise update the buttons ten times. The one call below does it instead.
    m_list->FillRules(rules);
    // Qt has no idle pass: the states follow every change of what they depend on instead.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CFilterEditorDlg::UpdateButtons);
    // Selection changes alone are not enough: replacing the selected rule can change whether it
    // may be edited or deleted while the selection stays put.
    connect(m_list, &CFilterRuleListCtrl::RulesChanged, this, &CFilterEditorDlg::UpdateButtons);
    UpdateButtons();
    m_list->setFocus();
}

// Null when the id belongs to a control that is not a push button, such as the list.
QPushButton* CFilterEditorDlg::GetButton(std::uint32_t id) const
{
    return qobject_cast<QPushButton*>(GetDlgItem(id));
}

// Nothing is remembered here; the list is asked anew. With three rows and the first one selected,
// Move Up is off and Move Down is on; with no selection only Add stays on.
void CFilterEditorDlg::UpdateButtons()
{
    m_add->setEnabled(m_list->CanAdd());
    m_edit->setEnabled(m_list->CanEditSelected());
    m_delete->setEnabled(m_list->CanDeleteSelected());
    m_up->setEnabled(m_list->CanMoveUp());
    m_down->setEnabled(m_list->CanMoveDown());
}

void CFilterEditorDlg::OnAdd()
{
    // A null rule makes the wizard start from a new one. The row copies the result, so the wizard
    // may go out of scope afterwards.
    CFilterRuleWizard wizard(nullptr, this);
    if (wizard.DoModal() == CFilterRuleWizard::ID_WIZFINISH)
        m_list->AddRule(wizard.GetRule());
    m_list->setFocus();
    UpdateButtons();
}

void CFilterEditorDlg::OnEdit()
{
    // Tested again although the button is disabled in that case, because OnWindowMessage and
    // direct callers get here without the button.
    if (m_list->CanEditSelected()) {
        CFilterRuleWizard wizard(m_list->GetSelectedRule(), this);
        if (wizard.DoModal() == CFilterRuleWizard::ID_WIZFINISH)
            m_list->ReplaceSelectedRule(wizard.GetRule());
    }
    m_list->setFocus();
    UpdateButtons();
}

void CFilterEditorDlg::OnDelete()
{
    m_list->DeleteSelectedRule();
    m_list->setFocus();
    UpdateButtons();
}

void CFilterEditorDlg::OnMoveUp()
{
    m_list->MoveSelectedUp();
    m_list->setFocus();
    UpdateButtons();
}

void CFilterEditorDlg::OnMoveDown()
{
    m_list->MoveSelectedDown();
    m_list->setFocus();
    UpdateButtons();
}

void CFilterEditorDlg::OnClose()
{
    m_list->WriteRulesBack();
    done(IDOK);
}

void CFilterEditorDlg::reject()
{
    OnClose();
}

// Returns 1 for a request it ran and 0 for other messages. The row number sent along is ignored:
// the handlers work on the selected row, which the list makes the same one before it sends.
std::intptr_t CFilterEditorDlg::OnWindowMessage(std::uint32_t msg, std::uintptr_t, std::intptr_t)
{
    switch (msg) {
    case WM_MBX_FILTER_ADD_REQUEST:
        OnAdd();
        return 1;
    case WM_MBX_FILTER_EDIT_REQUEST:
        OnEdit();
        return 1;
    case WM_MBX_FILTER_DELETE_REQUEST:
        OnDelete();
        return 1;
    default:
        return 0;
    }
}

// The result of exec is dropped because Close and reject both go through OnClose, so there is no
// cancelled outcome to report.
int CFilterEditorDlg::DoModal()
{
    exec();
    return IDOK;
}
