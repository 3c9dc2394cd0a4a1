#pragma once
// What the three pages of the filter rule wizard share: the wizard's working rule, controls known
// by their ids with the string-table text of the id as their tip, and the two moments a page
// acts on: when it becomes the current page (from either side) and when it is left (Next after
// its checks passed, or Back), which is when it writes its part into the rule.
// UI thread only.

#include <QWizardPage>
#include <cstdint>

class CFilterRule;

class CFilterRuleWizardPage : public QWizardPage
{
    Q_OBJECT
public:
    CFilterRuleWizardPage(CFilterRule& rule, std::uint32_t dialogId, const QString& caption,
                          QWidget* parent = nullptr);

    // The page's help topic is the dialog id's, as for any dialog.
    std::uint32_t GetDialogId() const { return m_dialogId; }
    const QString& GetCaption() const { return m_caption; }
    QWidget* GetDlgItem(std::uint32_t id) const;
    template <typename T> T* Item(std::uint32_t id) const { return qobject_cast<T*>(GetDlgItem(id)); }

    virtual void OnSetActive() {}
    // The page's checks for Next (and Finish); false keeps the user on the page.
    virtual bool OnWizardNext() { return true; }
    virtual void OnLeave() {}

    bool validatePage() override;
    void cleanupPage() override;

protected:
    // Gives the control its id and, when the string table has a text with that id, its tip.
    void SetControlId(QWidget* control, std::uint32_t id);

    CFilterRule& m_rule;

private:
    std::uint32_t m_dialogId;
    QString m_caption;
};
