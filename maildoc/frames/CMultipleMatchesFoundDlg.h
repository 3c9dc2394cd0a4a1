#pragma once
// "Address Verification": a typed name equals the display name of several people; the user picks
// which address was meant. Its object name is "AddressVerification" (see CAddressChoiceDlg).

#include "maildoc/frames/CAddressChoiceDlg.h"
#include "maileng/CPerson.h"

#include <vector>

// One line of the list: the person's address, and who it stands for.
struct TMatchedAddress
{
    QString text;
    PersonID personId = INVALID_PERSON_ID;
};

class CMultipleMatchesFoundDlg : public CAddressChoiceDlg
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kDialogId = 6053;
    static constexpr std::uint32_t IDC_TEXT = 7049;
    static constexpr std::uint32_t IDC_LIST = 7057;
    static constexpr const char* kScriptName = "AddressVerification";

    CMultipleMatchesFoundDlg(const QString& typedText, const std::vector<CPerson>& matches,
                             QWidget* parent = nullptr);

    // The chosen line, after OK.
    const TMatchedAddress& GetChoice() const { return m_choice; }

protected:
    void TakeLine(int row) override { m_choice = m_lines[static_cast<std::size_t>(row)]; }

private:
    std::vector<TMatchedAddress> m_lines;
    TMatchedAddress m_choice;
};
