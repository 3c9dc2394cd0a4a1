#pragma once
// The wizard's first page: which tests an incoming message goes through, and whether all or any
// of them must hold.
// UI thread only.

#include "maildoc/filters/CFilterRuleWizardPage.h"

#include <array>

class QCheckBox;
class QLineEdit;
class QRadioButton;

class CFilterRuleWizardConditionPage : public CFilterRuleWizardPage
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kDialogId = 131;
    static constexpr std::uint32_t IDC_FROM_BOOK = 1049, IDC_IN_BOOK = 1050, IDC_NOT_IN_BOOK = 1051;
    static constexpr std::uint32_t IDC_ALL = 1024, IDC_ANY = 1025;

    // One text test: its check box, its text field, and the condition it stands for.
    struct TTextTest
    {
        std::uint32_t checkId, editId, field, comparison;
        const char* caption;
    };
    // In the order the conditions are written and the texts are checked.
    static const std::array<TTextTest, 7>& TextTests();

    CFilterRuleWizardConditionPage(CFilterRule& rule, QWidget* parent = nullptr);

    QCheckBox* GetCheck(std::uint32_t id) const;
    QLineEdit* GetEdit(std::uint32_t checkId) const;

    bool OnWizardNext() override;
    void OnLeave() override;

private:
    void Load();
    void ClearAll();
    void UpdateEnabled();

    QCheckBox* m_fromBook;
    QRadioButton* m_inBook;
    QRadioButton* m_notInBook;
    std::array<QCheckBox*, 7> m_checks{};
    std::array<QLineEdit*, 7> m_edits{};
    QRadioButton* m_all;
    QRadioButton* m_any;
};
