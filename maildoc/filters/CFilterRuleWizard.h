#pragma once
// The filter rule wizard: conditions, action, then the rule in words and its name. It edits a
// working copy of one rule; the editor takes GetRule() after Finish, and Cancel leaves the given
// rule as it was. Its object name is "FilterRuleWizard"; the last page's name edit is "name".
// UI thread only.

#include "maileng/CFilterRule.h"
#include "suite/CVWizard.h"

class CFilterRuleWizardActionPage;
class CFilterRuleWizardAddPage;
class CFilterRuleWizardConditionPage;
class CFilterRuleWizardPage;

class CFilterRuleWizard : public CVWizard
{
    Q_OBJECT
public:
    static constexpr int ID_WIZFINISH = 12325;
    static constexpr std::uint32_t kCaptionId = 7586;
    static constexpr const char* kScriptName = "FilterRuleWizard";
    enum EPage
    {
        kConditionPage,
        kActionPage,
        kAddPage,
    };

    // rule null: a new rule (empty name, enabled, all conditions, stop, no conditions, nothing).
    CFilterRuleWizard(const CFilterRule* rule, QWidget* parent = nullptr);

    // ID_WIZFINISH after Finish, IDCANCEL otherwise.
    int DoModal();
    const CFilterRule& GetRule() const { return m_rule; }
    // Help (its button or F1) on the current page's topic; false when it cannot be opened.
    bool OnHelp();

    CFilterRuleWizardConditionPage* GetConditionPage() const { return m_conditions; }
    CFilterRuleWizardActionPage* GetActionPage() const { return m_action; }
    CFilterRuleWizardAddPage* GetAddPage() const { return m_add; }

    void setVisible(bool visible) override;

private:
    // Every page as large as the largest one asks, so the wizard fits each page whole and keeps its
    // size from page to page.
    void SizeForLargestPage();

    CFilterRuleWizardPage* Page(int id) const;
    void OnPageChanged(int id);

    // Declared before the pages, which keep a reference to it.
    CFilterRule m_rule;
    CFilterRuleWizardConditionPage* m_conditions;
    CFilterRuleWizardActionPage* m_action;
    CFilterRuleWizardAddPage* m_add;
    bool m_sized = false;
};
