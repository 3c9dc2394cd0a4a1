#pragma once
// The filter editor: the rules in processing order, switched on and off in place, added and
// changed through the rule wizard, deleted and moved. It works on the rows' copies; on the way out
// (Close, Escape or the close box alike) they go back into the collection, which the caller saves.
// Tests script the whole editor as "FilterEditor" (result only: nothing is changed).
// UI thread only.

#include "suite/CVDialog.h"
#include "suite/WindowMessages.h"

class CFilterRule;
class CFilterRuleListCtrl;
class CFilterRules;
class QPushButton;

class CFilterEditorDlg : public CVDialog, public IMessageReceiver
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kDialogId = 102;
    static constexpr std::uint32_t IDC_ADD = 6026;
    static constexpr std::uint32_t IDC_EDIT = 6027;
    static constexpr std::uint32_t IDC_DELETE = 6028;
    static constexpr std::uint32_t IDC_MOVE_UP = 1055;
    static constexpr std::uint32_t IDC_MOVE_DOWN = 1056;
    static constexpr std::uint32_t IDC_HELP = 6029;
    static constexpr std::uint32_t IDC_CLOSE = 1002;
    static constexpr const char* kScriptName = "FilterEditor";

    CFilterEditorDlg(CFilterRules* rules, QWidget* parent = nullptr);

    int DoModal();

    CFilterRuleListCtrl* GetListCtrl() const { return m_list; }
    QPushButton* GetButton(std::uint32_t id) const;

    // The buttons, as clicking them runs them.
    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnMoveUp();
    void OnMoveDown();
    void OnClose();
    void UpdateButtons();

    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;

public slots:
    // Escape and the close box end the editor as Close does: the changes are kept.
    void reject() override;

private:
    CFilterRuleListCtrl* m_list;
    QPushButton* m_add;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QPushButton* m_up;
    QPushButton* m_down;
};
