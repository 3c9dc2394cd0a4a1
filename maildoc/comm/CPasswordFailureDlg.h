#pragma once
// Asks for the password of one account after its server refused the stored one (or none was
// stored). The typed text is only handed back; the caller decides what to do with it.
// Thread: UI thread only.

#include "suite/CVDialog.h"

#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;

class CPasswordFailureDlg : public CVDialog
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kDialogId = 6094;
    static constexpr std::uint32_t kIdPrompt = 7049;
    static constexpr std::uint32_t kIdPassword = 7065;
    static constexpr std::uint32_t kIdSavePassword = 7066;
    // The dialog's object name; its controls are "password" and "save".
    static constexpr const char* kScriptName = "PasswordFailureDlg";

    CPasswordFailureDlg(const QString& account, const QString& server, QWidget* parent = nullptr);

    // IDOK (GetPassword and GetSavePassword hold what the user left) or IDCANCEL.
    int DoModal();
    QString GetPassword() const { return m_password; }
    bool GetSavePassword() const { return m_save; }
    QString GetPromptText() const;

public slots:
    void accept() override;

private:
    QLabel* m_prompt;
    QLineEdit* m_edit;
    QCheckBox* m_saveBox;
    QString m_password;
    bool m_save = false;
};
