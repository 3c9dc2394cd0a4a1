/*
 * Turns a rule's conditions into check boxes, text fields and radio buttons, and back again. The
 * table in TextTests drives both directions: its index is shared by m_checks and m_edits, Load
 * matches a condition to a row by field and comparison, and OnLeave writes the ticked rows back.
 * The From address-book test has no text and is handled apart from the table. On Next,
 * OnWizardNext checks and trims the texts first, and the base class calls OnLeave only if it
 * returns true.
 */
#include "maildoc/filters/CFilterRuleWizardConditionPage.h"

#include "maildoc/base/MailMessageBox.h"
#include "maileng/CFilterRule.h"
#include "suite/VMessageBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
constexpr std::uint32_t kNoConditionsQuestion = 7587;
constexpr std::uint32_t kEmptyText = 7653;
} // namespace

const std::array<CFilterRuleWizardConditionPage::TTextTest, 7>& CFilterRuleWizardConditionPage::TextTests()
{
    // Each pair of field and comparison occurs once, which lets Load find a single row for a
    // condition. Adding a row means enlarging this array and both member arrays, whose size is
    // fixed at 7.
    static const std::array<TTextTest, 7> tests = {{
        {1004, 1017, FF_FROM, FC_CONTAINS, "If the From field contains the following text:"},
        {1058, 1022, FF_FROM, FC_NOT_CONTAINS, "If the From field does NOT contain the following text:"},
        {1005, 1020, FF_TO_OR_CC, FC_CONTAINS, "If the To or Cc fields contain the following text:"},
        {1059, 1026, FF_TO_OR_CC, FC_NOT_CONTAINS,
         "If the To or Cc fields do NOT contain the following text:"},
        {1015, 1021, FF_SUBJECT, FC_CONTAINS, "If the Subject field contains the following text:"},
        {1016, 1023, FF_BODY, FC_CONTAINS, "If the message body contains the following text:"},
        {7044, 1027, FF_HEADERS, FC_CONTAINS, "If the message's headers contain the following text:"},
    }};
    return tests;
}

CFilterRuleWizardConditionPage::CFilterRuleWizardConditionPage(CFilterRule& rule, QWidget* parent)
    : CFilterRuleWizardPage(rule, kDialogId,
                            QStringLiteral("Filter Rule Wizard - Step 1: Select the Conditions"), parent),
      m_fromBook(new QCheckBox(QStringLiteral("If the From field contains an address which is:"), this)),
      m_inBook(new QRadioButton(QStringLiteral("in my address book"), this)),
      m_notInBook(new QRadioButton(QStringLiteral("not in my address book"), this)),
      m_all(new QRadioButton(QStringLiteral("Message must satisfy all of the conditions"), this)),
      m_any(new QRadioButton(QStringLiteral("Message must satisfy any of the conditions"), this))
{
    auto* tests = new QGroupBox(
        QStringLiteral("Select the conditions which each incoming message will be checked for:"), this);
    auto* grid = new QGridLayout(tests);
    grid->setColumnStretch(1, 1);
    SetControlId(m_fromBook, IDC_FROM_BOOK);
    SetControlId(m_inBook, IDC_IN_BOOK);
    SetControlId(m_notInBook, IDC_NOT_IN_BOOK);
    // The group makes these two exclude each other whatever their parent is. The all and any
    // buttons have no group and rely on being the only radio buttons inside their own box.
    auto* bookGroup = new QButtonGroup(this);
    bookGroup->addButton(m_inBook);
    bookGroup->addButton(m_notInBook);
    auto* book = new QHBoxLayout;
    book->addSpacing(24);
    book->addWidget(m_inBook);
    book->addSpacing(12);
    book->addWidget(m_notInBook);
    book->addStretch(1);
    grid->addWidget(m_fromBook, 0, 0, 1, 2);
    grid->addLayout(book, 1, 0, 1, 2);
    connect(m_fromBook, &QCheckBox::toggled, this, &CFilterRuleWizardConditionPage::UpdateEnabled);

    // Rows 0 and 1 of the grid hold the address-book test, so the text tests start at row 2 and
    // the last, index 6, lands on row 8.
    for (std::size_t i = 0; i < TextTests().size(); ++i) {
        const TTextTest& t = TextTests()[i];
        m_checks[i] = new QCheckBox(QString::fromUtf8(t.caption), tests);
        m_edits[i] = new QLineEdit(tests);
        SetControlId(m_checks[i], t.checkId);
        SetControlId(m_edits[i], t.editId);
        m_edits[i]->setMinimumWidth(180);
        grid->addWidget(m_checks[i], int(i) + 2, 0);
        grid->addWidget(m_edits[i], int(i) + 2, 1);
        connect(m_checks[i], &QCheckBox::toggled, this, &CFilterRuleWizardConditionPage::UpdateEnabled);
    }

    auto* howMany = new QGroupBox(
        QStringLiteral("How many of these conditions must the message satisfy to activate this rule?"), this);
    auto* howLayout = new QVBoxLayout(howMany);
    SetControlId(m_all, IDC_ALL);
    SetControlId(m_any, IDC_ANY);
    howLayout->addWidget(m_all);
    howLayout->addWidget(m_any);

    // Tab reads the page as the eye does: the address-book test and its choice, each test and its
    // text, then how many must hold (the radio buttons were made first, for the member order).
    QWidget* previous = m_fromBook;
    const auto next = [&previous](QWidget* w) {
        setTabOrder(previous, w);
        previous = w;
    };
    next(m_inBook);
    next(m_notInBook);
    for (std::size_t i = 0; i < m_checks.size(); ++i) {
        next(m_checks[i]);
        next(m_edits[i]);
    }
    next(m_all);
    next(m_any);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tests);
    layout->addWidget(howMany);
    layout->addStretch(1);
    // Comes last because it sets every check box and text field, all of which must exist by now.
    Load();
}

QCheckBox* CFilterRuleWizardConditionPage::GetCheck(std::uint32_t id) const
{
    return Item<QCheckBox>(id);
}

QLineEdit* CFilterRuleWizardConditionPage::GetEdit(std::uint32_t checkId) const
{
    // Looks up by the id of the check box, not of the text field. An id outside the table, the
    // address-book check box included, gives null.
    for (std::size_t i = 0; i < TextTests().size(); ++i)
        if (TextTests()[i].checkId == checkId)
            return m_edits[i];
    return nullptr;
}

void CFilterRuleWizardConditionPage::ClearAll()
{
    m_fromBook->setChecked(false);
    // Ticking one button of the group clears the other, so "in my address book" is the default.
    // The all or any choice is left alone here; Load sets it afterwards.
    m_inBook->setChecked(true);
    for (std::size_t i = 0; i < m_checks.size(); ++i) {
        m_checks[i]->setChecked(false);
        m_edits[i]->clear();
    }
}

void CFilterRuleWizardConditionPage::Load()
{
    ClearAll();
    for (const CFilterCondition& c : m_rule.GetConditions()) {
        // Tested before the table because FF_FROM is also the field of two text rows. Without the
        // continue, the condition would match no row, count as unknown and clear the page.
        if (c.GetField() == FF_FROM &&
            (c.GetComparison() == FC_IN_ADDRESS_BOOK || c.GetComparison() == FC_NOT_IN_ADDRESS_BOOK)) {
            m_fromBook->setChecked(true);
            (c.GetComparison() == FC_IN_ADDRESS_BOOK ? m_inBook : m_notInBook)->setChecked(true);
            continue;
        }
        bool known = false;
        for (std::size_t i = 0; i < TextTests().size(); ++i)
            if (TextTests()[i].field == c.GetField() && TextTests()[i].comparison == c.GetComparison()) {
                m_checks[i]->setChecked(true);
                // When two conditions fit the same row, the later text replaces the earlier one.
                m_edits[i]->setText(QString::fromStdString(c.GetText()));
                known = true;
            }
        // A condition this page cannot show makes what was loaded so far meaningless.
        if (!known)
            ClearAll();
    }
    (m_rule.AllConditionsMustBeTrue() ? m_all : m_any)->setChecked(true);
    // Needed even though the check boxes are connected to it: toggled fires only on a change, so a
    // page loaded with nothing ticked would otherwise keep its text fields enabled.
    UpdateEnabled();
}

void CFilterRuleWizardConditionPage::UpdateEnabled()
{
    // Disabling a control keeps its content, so unticking a test and ticking it again brings back
    // the same text or choice. OnLeave skips whatever is unticked.
    m_inBook->setEnabled(m_fromBook->isChecked());
    m_notInBook->setEnabled(m_fromBook->isChecked());
    for (std::size_t i = 0; i < m_checks.size(); ++i)
        m_edits[i]->setEnabled(m_checks[i]->isChecked());
}

bool CFilterRuleWizardConditionPage::OnWizardNext()
{
    bool any = m_fromBook->isChecked();
    for (QCheckBox* c : m_checks)
        any = any || c->isChecked();
    // The question appears only when nothing is ticked. Answering Yes lets the page pass, and
    // OnLeave then leaves the rule with no conditions at all.
    if (!any && MailMessageBox(this, kNoConditionsQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // Trimming precedes the empty check so that a text of blanks only counts as missing, and it
    // changes the fields themselves so that OnLeave stores the trimmed text.
    for (QLineEdit* e : m_edits)
        e->setText(e->text().trimmed());
    // Stops at the first ticked test without a text, in table order, so the user gets one message
    // and the focus lands on the field it concerns.
    for (std::size_t i = 0; i < m_checks.size(); ++i)
        if (m_checks[i]->isChecked() && m_edits[i]->text().isEmpty()) {
            MailMessageBox(this, kEmptyText, MB_OK | MB_ICONWARNING);
            m_edits[i]->setFocus();
            return false;
        }
    return true;
}

void CFilterRuleWizardConditionPage::OnLeave()
{
    // The list is rebuilt on each leave; without this, leaving the page twice would add the same
    // conditions twice.
    m_rule.RemoveAllConditions();
    if (m_fromBook->isChecked())
        m_rule.AddCondition(
            {FT_USER, FF_FROM, m_inBook->isChecked() ? FC_IN_ADDRESS_BOOK : FC_NOT_IN_ADDRESS_BOOK, {}});
    // Conditions follow table order, not the order they were loaded in: a rule holding Subject and
    // then From contains comes back as From and then Subject.
    for (std::size_t i = 0; i < m_checks.size(); ++i)
        if (m_checks[i]->isChecked())
            m_rule.AddCondition(
                {FT_USER, TextTests()[i].field, TextTests()[i].comparison, m_edits[i]->text().toStdString()});
    m_rule.SetAllConditionsMustBeTrue(m_all->isChecked());
}
