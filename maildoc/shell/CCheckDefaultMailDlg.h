#pragma once
// "Check for Default": offers to make this client the system's mail program. A note with a
// check box of the suite (dialog 6003, help context 0x20000 + 6003), so its answer, help and
// scripted answers are those of every such note.

#include "suite/CAlwaysShowDlg.h"

class CCheckDefaultMailDlg : public CAlwaysShowDlg
{
    Q_OBJECT
public:
    static constexpr int kDialogId = 6003;
    static constexpr int kYes = 1;
    static constexpr int kNo = 2;
    static constexpr int kAlwaysCheckId = 7031;

    explicit CCheckDefaultMailDlg(QWidget* parent);
    // Shows the dialog modally with the check box set as given; returns kYes or kNo (closing the
    // window is No: nothing is registered without a Yes).
    int Run(bool alwaysCheck);
    bool AlwaysCheck() const { return IsChecked(); }
};
