#pragma once
// "Check for Default": offers to make this client the system's mail program.

#include <QDialog>

class QCheckBox;

class CCheckDefaultMailDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kDialogId = 6003;
    static constexpr int kYes = 1;
    static constexpr int kNo = 2;
    static constexpr int kAlwaysCheckId = 7031;

    explicit CCheckDefaultMailDlg(QWidget* parent);
    // Shows the dialog modally with the check box set as given; returns kYes or kNo.
    int Run(bool alwaysCheck);
    bool AlwaysCheck() const;

    // The name under which tests script the answer (DialogScript): result kYes/kNo, value "alwaysCheck".
    static constexpr const char* kScriptName = "CheckDefaultMailDlg";

private:
    QCheckBox* m_check;
};
