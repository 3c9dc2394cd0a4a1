#pragma once
// "Find Message": one line of text to look for in the subjects and bodies of the listed messages.
// OK trims blanks at both ends; an empty entry is refused with 7669 and the dialog stays open.

#include "suite/CVDialog.h"

class QLineEdit;

class CFindMessageDlg : public CVDialog
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kDialogId = 6051;
    static constexpr std::uint32_t kEditId = 7045;
    // The dialog's object name; its edit is "text".
    static constexpr const char* kScriptName = "FindMessageDlg";

    explicit CFindMessageDlg(const QString& initialText, QWidget* parent = nullptr);

    // True on OK; GetText() then gives the trimmed, non-empty text.
    bool Run();
    QString GetText() const { return m_text; }

    void accept() override;

private:
    // False (after saying so) when the entry is blank.
    bool TakeEntry(const QString& entry);

    QLineEdit* m_edit = nullptr;
    QString m_text;
};
