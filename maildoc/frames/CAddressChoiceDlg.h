#pragma once
// What the two resolution dialogs share: a text naming what was typed, a list of people to choose
// from with nothing selected at first, OK that insists on a choice (saying so with its own text)
// and a double-click that counts as OK. The list's object name is "row".

#include "suite/CVDialog.h"

#include <QString>

class QDialogButtonBox;
class QListWidget;

class CAddressChoiceDlg : public CVDialog
{
    Q_OBJECT
public:
    // IDOK or IDCANCEL.
    int DoModal();
    QListWidget* GetList() const { return m_list; }
    void accept() override;

protected:
    struct TSetup
    {
        std::uint32_t dialogId = 0;
        const char* scriptName = "";
        QString caption, text;
        std::uint32_t textId = 0, listId = 0;
        std::uint32_t chooseFirstTextId = 0; // shown for OK without a choice
    };
    CAddressChoiceDlg(const TSetup& setup, QWidget* parent);

    QDialogButtonBox* Buttons() const { return m_buttons; }
    // The line the user chose.
    virtual void TakeLine(int row) = 0;

private:
    bool TryOk();

    std::uint32_t m_chooseFirstTextId;
    QListWidget* m_list;
    QDialogButtonBox* m_buttons;
};
