#pragma once
// The select-folder dialog: a folder chosen in a select-only folder tree, limited by the
// caller's rule (CSelectFolderClient). Used to move folders, to move or copy messages and to
// choose a filter's target folder.
// Thread: UI thread only.

#include "maildoc/folders/CFolderPickerDlg.h"

#include <QString>

class CSelectFolderClient;
class QLabel;

class CSelectFolderDlg : public CFolderPickerDlg
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kDialogId = 6048;
    // The dialog's object name; its picker is "folder".
    static constexpr const char* kScriptName = "SelectFolderDlg";

    // client may be null (any folder may be chosen); it must outlive the dialog.
    CSelectFolderDlg(const QString& caption, const QString& prompt, FolderID initialFolder,
                     CSelectFolderClient* client, QWidget* parent = nullptr);

    // IDOK or IDCANCEL.
    int DoModal();
    // After the dialog ended: the chosen folder, INVALID_FOLDER_ID after Cancel. While it is
    // open: the picker's current selection (clients check the live selection through it).
    FolderID GetSelectedFolderID() const;
    QLabel* GetPromptLabel() const { return m_prompt; }

public slots:
    void accept() override;
    void reject() override;

protected:
    bool CanChooseFolder(FolderID folder) override;

private:
    void Finish(FolderID chosen);

    QLabel* m_prompt;
    FolderID m_initialFolder;
    CSelectFolderClient* m_client;
    FolderID m_chosen = INVALID_FOLDER_ID;
    bool m_finished = false;
};
