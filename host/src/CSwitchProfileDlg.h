#pragma once
// Picks the profile to sign on with: one of the existing ones, or a new name.

#include "suite/CVDialog.h"

class QComboBox;
class QLabel;

class CSwitchProfileDlg : public CVDialog
{
    Q_OBJECT
public:
    static constexpr const char* kScriptName = "SwitchProfile";

    CSwitchProfileDlg(const QStringList& profiles, const QString& current, QWidget* parent = nullptr);

    // Shows the dialog (its object name; the name's field is "profile"). True with a usable name
    // in Name() when the user chose OK.
    bool Run();
    QString Name() const;

    void accept() override;

private:
    QComboBox* m_name;
    QLabel* m_error;
};
