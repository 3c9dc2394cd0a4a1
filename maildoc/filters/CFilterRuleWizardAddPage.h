#pragma once
// The wizard's last page: the rule in words, and its name.
// UI thread only.

#include "maildoc/filters/CFilterRuleWizardPage.h"

class QLineEdit;
class QListWidget;

class CFilterRuleWizardAddPage : public CFilterRuleWizardPage
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kDialogId = 134;
    static constexpr std::uint32_t IDC_DESCRIPTION = 1053, IDC_NAME = 1046;
    static constexpr int kMaxNameLength = 64;

    CFilterRuleWizardAddPage(CFilterRule& rule, QWidget* parent = nullptr);

    QListWidget* GetDescriptionList() const { return m_description; }
    QStringList GetDescription() const;
    QLineEdit* GetNameEdit() const { return m_name; }

    void OnSetActive() override;
    // Finish: only a name that is not all blanks names the rule (Back leaves the name field as typed).
    bool OnWizardNext() override;

private:
    QListWidget* m_description;
    QLineEdit* m_name;
};
