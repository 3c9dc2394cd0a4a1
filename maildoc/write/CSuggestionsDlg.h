#pragma once
// "Name Not Found": a typed name matches no display name, but shares a word (or the start of one)
// with some. The user picks one of them, or makes a new address-book entry with "Add New".
// Tests script it as "NameNotFound" with "row" (the picked line) or "addNew" (true: the button,
// whose person dialog is scripted as "EditPerson"); OK without a choice takes the next answer.

#include "maileng/CPerson.h"
#include "suite/CVDialog.h"

#include <QString>

#include <vector>

class CPersonList;
class QListWidget;

class CSuggestionsDlg : public CVDialog
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kDialogId = 6054;
    static constexpr std::uint32_t IDC_TEXT = 7049;
    static constexpr std::uint32_t IDC_LIST = 1011;
    static constexpr std::uint32_t IDC_ADD_NEW = 7051;
    static constexpr const char* kScriptName = "NameNotFound";

    CSuggestionsDlg(const QString& typedText, const std::vector<CPerson>& similar, CPersonList* book,
                    QWidget* parent = nullptr);

    // IDOK or IDCANCEL.
    int DoModal();
    // After OK: the picked person, or the one made with Add New.
    const CPerson& GetChoice() const { return m_choice; }
    QListWidget* GetList() const { return m_list; }

    // Add New: the person dialog, then the address book; true (and the dialog's end) once the new
    // entry is in.
    bool OnAddNew();
    void accept() override;

private:
    bool TryOk();

    QString m_typed;
    std::vector<CPerson> m_similar;
    CPersonList* m_book;
    CPerson m_choice;
    QListWidget* m_list;
};
