#pragma once
// Enters or changes one person: display name and address, checked on OK in a fixed order, each
// refusal shown and the dialog kept open. Its object name is "EditPerson", its edits "name" and
// "address".

#include "suite/CVDialog.h"

#include <QString>

class QLineEdit;

class CEditPersonDlg : public CVDialog
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kDialogId = 129;
    static constexpr std::uint32_t IDC_DISPLAY_NAME = 7001;
    static constexpr std::uint32_t IDC_ADDRESS = 1003;
    static constexpr const char* kScriptName = "EditPerson";

    CEditPersonDlg(const QString& caption, const QString& displayName, const QString& address,
                   QWidget* parent = nullptr);

    // IDOK or IDCANCEL.
    int DoModal();
    // The trimmed values, after OK.
    const QString& GetDisplayName() const { return m_name; }
    const QString& GetAddress() const { return m_address; }

    // Trims both values and checks them; 0 when they pass, else the id of the text that says why.
    static std::uint32_t CheckPerson(QString& displayName, QString& address);

    void accept() override;

private:
    bool TryOk();

    QLineEdit* m_nameEdit;
    QLineEdit* m_addressEdit;
    QString m_name;
    QString m_address;
};
