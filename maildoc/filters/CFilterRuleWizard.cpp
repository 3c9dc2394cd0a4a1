#include "maildoc/filters/CFilterRuleWizard.h"

#include "maildoc/filters/CFilterRuleWizardActionPage.h"
#include "maildoc/filters/CFilterRuleWizardAddPage.h"
#include "maildoc/filters/CFilterRuleWizardConditionPage.h"
#include "suite/CStringTable.h"
#include "suite/CVDialog.h"
#include "suite/HelpViewer.h"
#include "suite/VMessageBox.h"

#include <QLayout>
#include <QShortcut>

CFilterRuleWizard::CFilterRuleWizard(const CFilterRule* rule, QWidget* parent)
    : CVWizard(parent), m_rule(rule ? *rule : CFilterRule()),
      m_conditions(new CFilterRuleWizardConditionPage(m_rule, this)),
      m_action(new CFilterRuleWizardActionPage(m_rule, this)),
      m_add(new CFilterRuleWizardAddPage(m_rule, this))
{
    setObjectName(QLatin1String(kScriptName));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setWindowTitle(CStringTable::Load(kCaptionId));
    setPage(kConditionPage, m_conditions);
    setPage(kActionPage, m_action);
    setPage(kAddPage, m_add);
    setStartId(kConditionPage);
    connect(this, &QWizard::currentIdChanged, this, &CFilterRuleWizard::OnPageChanged);
    setOption(QWizard::HaveHelpButton, true);
    connect(this, &QWizard::helpRequested, this, &CFilterRuleWizard::OnHelp);
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, &CFilterRuleWizard::OnHelp);
}

void CFilterRuleWizard::setVisible(bool visible)
{
    // Measured as it is first shown, before anything is drawn: only then has the style polished
    // the pages' fonts and margins and the wizard taken its start page into its layout (its
    // size hint is a fixed 500x360 before, too narrow for the first page's long captions).
    CVWizard::setVisible(visible);
    if (visible && !m_sized)
        SizeForLargestPage();
}

void CFilterRuleWizard::SizeForLargestPage()
{
    m_sized = true;
    QSize largest;
    for (int id : pageIds()) {
        QWizardPage* p = page(id);
        p->ensurePolished(); // with its children
        if (QLayout* l = p->layout())
            l->invalidate();
        largest = largest.expandedTo(p->sizeHint()).expandedTo(p->minimumSizeHint());
    }
    // The wizard takes its minimum from the page shown: with one minimum for all it neither clips
    // a page nor grows when the next one comes.
    for (int id : pageIds())
        page(id)->setMinimumSize(largest);
    if (QLayout* l = layout())
        l->activate();
    resize(sizeHint().expandedTo(minimumSizeHint()));
}

CFilterRuleWizardPage* CFilterRuleWizard::Page(int id) const
{
    return qobject_cast<CFilterRuleWizardPage*>(page(id));
}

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
    return current && HelpViewer::Open(QStringLiteral("MAILBOX.HLP"),
                                       CVDialog::kHelpContextBase + current->GetDialogId());
}

int CFilterRuleWizard::DoModal()
{
    return exec() == QDialog::Accepted ? ID_WIZFINISH : IDCANCEL;
}
