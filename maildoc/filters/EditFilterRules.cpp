#include "maildoc/filters/EditFilterRules.h"

#include "maildoc/filters/CFilterEditorDlg.h"

bool EditFilterRulesModal(QWidget* parent, CFilterRules* rules)
{
    if (!rules)
        return false;
    CFilterEditorDlg dlg(rules, parent);
    dlg.DoModal();
    // Whatever way the editor was left, its rows are the rules now.
    return true;
}
