#include "maildoc/filters/CFilterRuleWizardPage.h"

#include "suite/CStringTable.h"

#include <QAbstractButton>
#include <QFontMetrics>

namespace {
const char* const kIdProperty = "filterWizardControlId";
constexpr int kTipWidth = 300;
} // namespace

CFilterRuleWizardPage::CFilterRuleWizardPage(CFilterRule& rule, std::uint32_t dialogId,
                                             const QString& caption, QWidget* parent)
    : QWizardPage(parent), m_rule(rule), m_dialogId(dialogId), m_caption(caption)
{
}

QWidget* CFilterRuleWizardPage::GetDlgItem(std::uint32_t id) const
{
    for (QWidget* w : findChildren<QWidget*>())
        if (w->property(kIdProperty).toUInt() == id)
            return w;
    return nullptr;
}

void CFilterRuleWizardPage::SetControlId(QWidget* control, std::uint32_t id)
{
    control->setProperty(kIdProperty, id);
    const QString tip = CStringTable::Load(id);
    // Some ids name a control's own caption in the table; repeating it as a tip says nothing.
    const auto* button = qobject_cast<QAbstractButton*>(control);
    if (tip.isEmpty() || (button && button->text() == tip))
        return;
    // A long tip is wrapped into a narrow block rather than one line across the screen.
    if (QFontMetrics(control->font()).horizontalAdvance(tip) <= kTipWidth)
        control->setToolTip(tip);
    else
        control->setToolTip(
            QStringLiteral("<table width=\"%1\" cellspacing=\"0\" cellpadding=\"1\"><tr><td>%2</td></tr>"
                           "</table>")
                .arg(kTipWidth)
                .arg(tip.toHtmlEscaped()));
}

bool CFilterRuleWizardPage::validatePage()
{
    if (!OnWizardNext())
        return false;
    OnLeave();
    return true;
}

void CFilterRuleWizardPage::cleanupPage()
{
    OnLeave();
}
