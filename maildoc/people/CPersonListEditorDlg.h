#pragma once
// The one editor of both person lists (address book, blocked senders): the list with Add, Edit,
// Delete, Help and Close. Every change goes to the engine at once; Close only ends the dialog.
// Its object name is "PersonListEditor".

#include "suite/CVDialog.h"
#include "suite/WindowMessages.h"

#include <QString>

class CPerson;
class CPersonList;
class CPersonListCtrl;
class QLabel;
class QPushButton;

class CPersonListEditorDlg : public CVDialog, public IMessageReceiver
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kDialogId = 6000;
    static constexpr std::uint32_t IDC_LABEL = 7037;
    static constexpr std::uint32_t IDC_ADD = 6026;
    static constexpr std::uint32_t IDC_EDIT = 6027;
    static constexpr std::uint32_t IDC_DELETE = 6028;
    static constexpr std::uint32_t IDC_HELP = 6029;
    static constexpr std::uint32_t kIconId = 6024;
    static constexpr const char* kScriptName = "PersonListEditor";

    struct TUse
    {
        QString caption, label, addCaption, editCaption;
        std::uint32_t helpId = 0;
    };
    static TUse AddressBookUse();    // strings 7582..7585, help 6058
    static TUse BlockedSendersUse(); // strings 7615..7618, help 6059

    CPersonListEditorDlg(const TUse& use, CPersonList* list, QWidget* parent = nullptr);
    ~CPersonListEditorDlg() override;

    int DoModal();

    CPersonListCtrl* GetListCtrl() const { return m_list; }
    QPushButton* GetButton(std::uint32_t id) const;

    // The buttons, as clicking them runs them.
    void OnAdd();
    void OnEdit();
    void OnDelete();
    // Enables the buttons after what the list shows now.
    void UpdateButtons();

    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;

protected:
    bool event(QEvent* e) override;

private:
    // A heap person with what the user entered, or null when cancelled.
    CPerson* AskPerson(const QString& caption, const QString& name, const QString& address);

    TUse m_use;
    CPersonListCtrl* m_list;
    QPushButton* m_add;
    QPushButton* m_edit;
    QPushButton* m_delete;
};
