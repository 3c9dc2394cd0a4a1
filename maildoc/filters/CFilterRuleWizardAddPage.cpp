/*
 * Shows the working rule in words and takes its name. The description is rebuilt from the rule
 * when the page becomes current, because the other pages change the rule as they are left, while
 * the name is loaded once, in the constructor. OnWizardNext both checks the name and stores it, so
 * going Back leaves the rule's name alone.
 */
#include "maildoc/filters/CFilterRuleWizardAddPage.h"

#include "maildoc/base/MailMessageBox.h"
#include "maildoc/filters/FilterRuleDescription.h"
#include "maileng/CFilterRule.h"
#include "suite/VMessageBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace {
constexpr std::uint32_t kNoName = 7588;

// Trailing blanks only: leading ones may be how the user lines names up in the editor.
QString WithoutTrailingBlanks(QString name)
{
    // A name such as "Work  " shrinks from end 6 to 4; one made only of blanks ends at 0 and comes
    // back empty, which OnWizardNext refuses.
    qsizetype end = name.size();
    while (end > 0 && name.at(end - 1).isSpace())
        --end;
    name.truncate(end);
    return name;
}
} // namespace

CFilterRuleWizardAddPage::CFilterRuleWizardAddPage(CFilterRule& rule, QWidget* parent)
    : CFilterRuleWizardPage(rule, kDialogId,
                            QStringLiteral("Filter Rule Wizard - Step 3: Verify and Name the Rule"), parent),
      m_description(new QListWidget(this)), m_name(new QLineEdit(this))
{
    auto* looks = new QLabel(QStringLiteral("Your filter rule now looks like this:"), this);
    auto* nameLabel = new QLabel(QStringLiteral("Rule &Name:"), this);
    nameLabel->setBuddy(m_name);
    auto* finish = new QLabel(
        QStringLiteral(
            "If you are finished editing your filter rule, click Finish below to save it in the collection."),
        this);
    finish->setWordWrap(true);
    m_description->setSelectionMode(QAbstractItemView::NoSelection);
    m_description->setFocusPolicy(Qt::NoFocus);
    // Must stay ahead of the setText at the end: the field cuts a longer stored name to 64
    // characters as it is loaded.
    m_name->setMaxLength(kMaxNameLength);
    m_name->setObjectName(QStringLiteral("name"));
    SetControlId(m_description, IDC_DESCRIPTION);
    SetControlId(m_name, IDC_NAME);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(looks);
    layout->addWidget(m_description, 1);
    layout->addWidget(nameLabel);
    layout->addWidget(m_name);
    layout->addSpacing(8);
    layout->addWidget(finish);
    m_name->setText(QString::fromStdString(rule.GetRuleName()));
}

QStringList CFilterRuleWizardAddPage::GetDescription() const
{
    QStringList lines;
    for (int i = 0; i < m_description->count(); ++i)
        lines << m_description->item(i)->text();
    return lines;
}

void CFilterRuleWizardAddPage::OnSetActive()
{
    // addItems appends, so without this a second visit would show the old description above the
    // new one.
    m_description->clear();
    m_description->addItems(DescribeFilterRule(m_rule));
    m_name->setFocus();
}

bool CFilterRuleWizardAddPage::OnWizardNext()
{
    const QString name = WithoutTrailingBlanks(m_name->text());
    if (name.isEmpty()) {
        MailMessageBox(this, kNoName, MB_OK | MB_ICONWARNING);
        m_name->setFocus();
        return false;
    }
    m_rule.SetRuleName(name.toStdString());
    return true;
}
