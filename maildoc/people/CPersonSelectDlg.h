#pragma once
// Picks persons from a person list (the filter wizard picks senders from the address book). The
// result is the selected persons in row order, empty after Cancel. Its object name is
// "PersonSelect", its list "ids" (whose value is the selected persons' ids).

#include "maileng/CPerson.h"
#include "suite/CVDialog.h"
#include "suite/WindowMessages.h"

#include <vector>

class CPersonList;
class CPersonListCtrl;

class CPersonSelectDlg : public CVDialog, public IMessageReceiver
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kDialogId = 6047;
    static constexpr const char* kScriptName = "PersonSelect";

    CPersonSelectDlg(const QString& caption, const QString& label, CPersonList* list,
                     QWidget* parent = nullptr);

    // IDOK or IDCANCEL.
    int DoModal();
    // The results one by one; false when there is none (left).
    bool GetFirstSelectedPerson(CPerson& person);
    bool GetNextSelectedPerson(CPerson& person);
    const std::vector<CPerson>& GetSelectedPersons() const { return m_result; }

    CPersonListCtrl* GetListCtrl() const { return m_listCtrl; }

    void accept() override;
    void reject() override;

    // The control's requests change nothing here: a picker is for choosing.
    std::intptr_t OnWindowMessage(std::uint32_t, std::uintptr_t, std::intptr_t) override { return 0; }

protected:
    bool event(QEvent* e) override;

private:
    CPersonListCtrl* m_listCtrl;
    std::vector<CPerson> m_result;
    std::size_t m_next = 0;
};
