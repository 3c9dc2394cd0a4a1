#pragma once
// The folder name dialog: renames a folder, or names a new child folder.
// Thread: UI thread only.

#include "suite/CVDialog.h"

#include <QString>
#include <cstdint>

class QLineEdit;
class QPushButton;

class CRenameFolderDlg : public CVDialog
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kDialogId = 6031;
    static constexpr int kMaxNameLength = 31;
    // The dialog's object name; its edit is "name".
    static constexpr const char* kScriptName = "RenameFolderDlg";

    // rename: "Rename Folder" with the initial name; otherwise "Create New Folder", empty.
    CRenameFolderDlg(const QString& initialName, bool rename, QWidget* parent = nullptr);

    // IDOK (GetName has the trimmed name) or IDCANCEL (also for a blank name).
    int DoModal();
    QString GetName() const { return m_name; }
    QLineEdit* GetNameEdit() const { return m_edit; }
    QPushButton* GetOkButton() const { return m_ok; }

    // The checks of OK, shared with the new-folder dialog, in their order: a name the engine
    // refuses as typed (before trimming) shows 7627 and answers 0, the dialog staying open; a
    // name blank once trimmed answers IDCANCEL; any other answers IDOK with the trimmed name.
    static int CheckName(QWidget* parent, const QString& typed, QString& trimmed);

public slots:
    void accept() override;
    void reject() override;

private:
    // OK's checks on the field: 0 while the dialog stays open, else how it ends.
    int TryOk();

    QLineEdit* m_edit;
    QPushButton* m_ok;
    QString m_name;
};
