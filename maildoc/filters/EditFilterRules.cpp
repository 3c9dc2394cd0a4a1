// The filter editor for the windows whose Edit Filters command opens it (their own header).

#include "filters/CFilterEditorDlg.h"

#include "read/EditFilters.h"

bool EditFilterRulesModal(QWidget* parent, CFilterRules* rules)
{
    if (!rules)
        return false;
    CFilterEditorDlg dlg(rules, parent);
    dlg.DoModal();
    // Whatever way the editor was left, its rows are the rules now.
    return true;
}
