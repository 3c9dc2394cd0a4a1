#pragma once
// "Address Verification": a typed name equals the display name of several people; the user picks
// which address was meant. Nothing starts selected, and OK without a choice says so and stays.
// Tests script it as "AddressVerification" with "row" (the line the user picked; none: OK
// without a choice, which takes the next scripted answer).

#include "maileng/CPerson.h"
#include "suite/CVDialog.h"

#include <QString>

#include <vector>

class QListWidget;

// One line of the list: the person's address, and who it stands for.
struct TMatchedAddress
{
    QString text;
    PersonID personId = INVALID_PERSON_ID;
};

class CMultipleMatchesFoundDlg : public CVDialog
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kDialogId = 6053;
    static constexpr std::uint32_t IDC_TEXT = 7049;
    static constexpr std::uint32_t IDC_LIST = 7057;
    static constexpr const char* kScriptName = "AddressVerification";

    CMultipleMatchesFoundDlg(const QString& typedText, const std::vector<CPerson>& matches, QWidget* parent = nullptr);

    // IDOK or IDCANCEL.
    int DoModal();
    // The chosen line, after OK.
    const TMatchedAddress& GetChoice() const { return m_choice; }
    QListWidget* GetList() const { return m_list; }

    void accept() override;

private:
    bool TryOk();

    std::vector<TMatchedAddress> m_lines;
    TMatchedAddress m_choice;
    QListWidget* m_list;
};
