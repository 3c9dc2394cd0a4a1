#pragma once
// "Open Attachment": asks whether a picked attachment is opened in its viewer or saved. The caller
// does either (the preview pane's header bar, the write window's attachment strip).

#include "suite/CVDialog.h"

class QRadioButton;

class COpenAttachmentDlg : public CVDialog
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kDialogId = 6050;
    static constexpr int kChoiceNone = 0;
    static constexpr int kChoiceOpen = 1;
    static constexpr int kChoiceSave = 2;
    // The dialog's object name; the second option is "save".
    static constexpr const char* kScriptName = "OpenAttachmentDlg";

    explicit COpenAttachmentDlg(QWidget* parent = nullptr);

    // Shows the dialog modally, the first option checked; QDialog::Accepted or Rejected.
    int Run();
    // 1 open, 2 save, 0 cancelled or closed.
    int GetChoice() const { return m_choice; }

    void accept() override;
    void reject() override;

private:
    int m_choice = kChoiceNone;
    QRadioButton* m_open = nullptr;
    QRadioButton* m_save = nullptr;
};
