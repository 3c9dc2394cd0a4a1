#include "maildoc/filters/CFilterRuleWizard.h"

#include "maildoc/filters/CFilterRuleWizardActionPage.h"
#include "maildoc/filters/CFilterRuleWizardAddPage.h"
#include "maildoc/filters/CFilterRuleWizardConditionPage.h"
#include "suite/CStringTable.h"
#include "suite/CVDialog.h"
#include "suite/HelpViewer.h"
#include "suite/VMessageBox.h"

#include <QShortcut>

CFilterRuleWizard::CFilterRuleWizard(const CFilterRule* rule, QWidget* parent)
    : CVWizard(parent), m_rule(rule ? *rule : CFilterRule()),
      m_conditions(new CFilterRuleWizardConditionPage(m_rule, this)),
      m_action(new CFilterRuleWizardActionPage(m_rule, this)), m_add(new CFilterRuleWizardAddPage(m_rule, this))
{
    setObjectName(QLatin1String(kScriptName));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setWindowTitle(CStringTable::Load(kCaptionId));
    setPage(kConditionPage, m_conditions);
    setPage(kActionPage, m_action);
    setPage(kAddPage, m_add);
    setStartId(kConditionPage);
    // The wizard would otherwise size itself to a share of the screen and squeeze the first
    // page's long captions into each other.
    for (QWizardPage* p : {static_cast<QWizardPage*>(m_conditions), static_cast<QWizardPage*>(m_action),
                           static_cast<QWizardPage*>(m_add)})
        p->setMinimumSize(p->sizeHint());
    connect(this, &QWizard::currentIdChanged, this, &CFilterRuleWizard::OnPageChanged);
    setOption(QWizard::HaveHelpButton, true);
    connect(this, &QWizard::helpRequested, this, &CFilterRuleWizard::OnHelp);
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, &CFilterRuleWizard::OnHelp);
}

CFilterRuleWizardPage* CFilterRuleWizard::Page(int id) const { return qobject_cast<CFilterRuleWizardPage*>(page(id)); }

void CFilterRuleWizard::OnPageChanged(int id)
{
    CFilterRuleWizardPage* current = Page(id);
    if (!current)
        return;
    setWindowTitle(current->GetCaption());
    current->OnSetActive();
}

bool CFilterRuleWizard::OnHelp()
{
    const CFilterRuleWizardPage* current = Page(currentId());
    return current && HelpViewer::Open(QStringLiteral("MAILBOX.HLP"), CVDialog::kHelpContextBase + current->GetDialogId());
}

int CFilterRuleWizard::DoModal() { return exec() == QDialog::Accepted ? ID_WIZFINISH : IDCANCEL; }
