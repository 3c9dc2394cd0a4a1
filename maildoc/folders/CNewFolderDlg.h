#pragma once
// The new-folder dialog: a name and, in a select-only folder tree, the parent.
// Thread: UI thread only.

#include "maildoc/folders/CFolderPickerDlg.h"

#include <QString>

class QLineEdit;

class CNewFolderDlg : public CFolderPickerDlg
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kDialogId = 6032;
    // The dialog's object name; its controls are "name" (the edit) and "parent" (the picker).
    static constexpr const char* kScriptName = "NewFolderDlg";

    explicit CNewFolderDlg(QWidget* parent = nullptr);

    // IDOK (GetName, GetParentFolderID hold the result) or IDCANCEL (also for a blank name).
    int DoModal();
    QString GetName() const { return m_name; }
    FolderID GetParentFolderID() const { return m_parent; }
    QLineEdit* GetNameEdit() const { return m_edit; }

public slots:
    void accept() override;
    void reject() override;

protected:
    bool CanChooseFolder(FolderID folder) override;

private:
    int TryOk(FolderID parent);

    QLineEdit* m_edit;
    QString m_name;
    FolderID m_parent = INVALID_FOLDER_ID;
};
