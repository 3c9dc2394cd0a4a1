#pragma once
// What the two folder dialogs with a tree share: the picker (a select-only folder tree, control
// 7029, filled once when the dialog first shows) and an OK button whose state follows the
// dialog's rule whenever the event loop goes idle, as long as the dialog is visible.
// Thread: UI thread only.

#include "maileng/Types.h"
#include "suite/CVDialog.h"

#include <QMetaObject>

class CMailFolderTreeCtrl;
class QDialogButtonBox;
class QPushButton;

class CFolderPickerDlg : public CVDialog
{
    Q_OBJECT
public:
    CMailFolderTreeCtrl* GetTreeCtrl() const { return m_tree; }
    QPushButton* GetOkButton() const { return m_ok; }
    QPushButton* GetCancelButton() const;
    // Runs the rule now (the idle hook runs it too).
    void UpdateOkButton();

protected:
    CFolderPickerDlg(std::uint32_t dialogId, FolderID initialFolder, QWidget* parent);
    // Whether OK may be pressed while this folder is the picker's selection.
    virtual bool CanChooseFolder(FolderID folder) = 0;

    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

    CMailFolderTreeCtrl* m_tree;
    QDialogButtonBox* m_buttons;
    QPushButton* m_ok;

private:
    FolderID m_initialFolder;
    bool m_filled = false;
    QMetaObject::Connection m_idle;
};
