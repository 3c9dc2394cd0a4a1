#pragma once
// "Name Not Found": a typed name matches no display name, but shares a word (or the start of one)
// with some. The user picks one of them, or makes a new address-book entry with "Add New".
// Its object name is "NameNotFound" (see CAddressChoiceDlg); Add New has the id IDC_ADD_NEW.

#include "maildoc/frames/CAddressChoiceDlg.h"
#include "maileng/CPerson.h"

#include <vector>

class CPersonList;

class CSuggestionsDlg : public CAddressChoiceDlg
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

    // After OK: the picked person, or the one made with Add New.
    const CPerson& GetChoice() const { return m_choice; }

    // Add New: the person dialog, then the address book; true once the new entry is in.
    bool OnAddNew();

protected:
    void TakeLine(int row) override { m_choice = m_similar[static_cast<std::size_t>(row)]; }

private:
    QString m_typed;
    std::vector<CPerson> m_similar;
    CPersonList* m_book;
    CPerson m_choice;
};
