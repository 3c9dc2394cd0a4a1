#pragma once
// "Check for Default": offers to make this client the system's mail program.

#include "suite/CVDialog.h"

class QCheckBox;

class CCheckDefaultMailDlg : public CVDialog
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kDialogId = 6003;
    static constexpr int kYes = 1;
    static constexpr int kNo = 2;
    static constexpr std::uint32_t kAlwaysCheckId = 7031;

    explicit CCheckDefaultMailDlg(QWidget* parent);
    // Shows the dialog modally with the check box set as given; returns kYes or kNo.
    int Run(bool alwaysCheck);
    bool AlwaysCheck() const;

    // The dialog's object name; its buttons have the control ids kYes and kNo, its check box is
    // "alwaysCheck".
    static constexpr const char* kScriptName = "CheckDefaultMailDlg";

private:
    QCheckBox* m_check;
};
