#pragma once
// What the two resolution dialogs share: a text naming what was typed, a list of people to choose
// from with nothing selected at first, OK that insists on a choice (saying so with its own text)
// and a double-click that counts as OK. Tests script a dialog by its name with "row" (the line
// picked; none: OK without a choice, which takes the next scripted answer).

#include "suite/CVDialog.h"

#include <QString>
#include <QVariantMap>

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
        std::uint32_t chooseFirstTextId = 0;  // shown for OK without a choice
    };
    CAddressChoiceDlg(const TSetup& setup, QWidget* parent);

    QDialogButtonBox* Buttons() const { return m_buttons; }
    // The line the user chose.
    virtual void TakeLine(int row) = 0;
    // A scripted answer that is no line (a button of the dialog's own) and what came of it.
    enum class EScriptedAction
    {
        None,       // the answer picks a line
        Done,       // the dialog ended with OK
        StaysOpen,  // the button did not end it
    };
    virtual EScriptedAction TakeScriptedAction(const QVariantMap&) { return EScriptedAction::None; }

private:
    bool TryOk();

    QString m_scriptName;
    std::uint32_t m_chooseFirstTextId;
    QListWidget* m_list;
    QDialogButtonBox* m_buttons;
};
