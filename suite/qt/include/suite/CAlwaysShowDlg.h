#pragma once
// A note with a check box that stops it from being shown again ("Always check ..." / "Don't show
// this again"): a text, an optional icon, buttons with result ids, and the check box. The caller
// reads the check box after Run and stores the choice. Tests script the answers instead of
// showing anything.

#include "suite/CVDialog.h"

#include <QIcon>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;

class CAlwaysShowDlg : public CVDialog
{
    Q_OBJECT
public:
    // buttons: (result id, caption) in order; the first is the default. Escape ends with the last.
    CAlwaysShowDlg(std::uint32_t dialogId, const QString& caption, const QString& text,
                   const QString& checkText, std::vector<std::pair<int, QString>> buttons,
                   QWidget* parent = nullptr, const QIcon& icon = QIcon());

    // Shows the note modally with the check box set as given; the id of the button pressed.
    int Run(bool checked);
    bool IsChecked() const;
    QCheckBox* GetCheckBox() const { return m_check; }

protected:
    void reject() override;

private:
    QCheckBox* m_check;
    std::vector<std::pair<int, QString>> m_buttons;
    int m_result;
};

namespace AlwaysShowScript {
// While answers are queued, Run shows nothing: it returns the next button with the check box as given.
void Push(int button, bool checked);
void Clear();
int Remaining();
// How many notes Run was asked to show (scripted or not) since the last Clear.
int ShownCount();
} // namespace AlwaysShowScript
