#include "maildoc/filters/EditFilterRules.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/base/MailMessageBox.h"
#include "maildoc/filters/CFilterEditorDlg.h"
#include "maileng/CFilterRules.h"
#include "maileng/CMailEngine.h"
#include "suite/VMessageBox.h"

#include <memory>

namespace {
constexpr std::uint32_t kSaveFailedText = 7995;
} // namespace

bool EditFilterRulesModal(QWidget* parent, CFilterRules* rules)
{
    if (!rules)
        return false;
    CFilterEditorDlg dlg(rules, parent);
    dlg.DoModal();
    // Whatever way the editor was left, its rows are the rules now.
    return true;
}

bool EditAndSaveFilterRules(QWidget* parent)
{
    CMailEngine& engine = GetMailEngine();
    CFilterRules* rules = nullptr;
    if (!engine.OpenFilterRules(rules) || !rules)
        return false;
    const std::unique_ptr<CFilterRules> owned(rules);
    if (!EditFilterRulesModal(parent, owned.get()))
        return false;
    // The working copy is the only place the user's edits live: it goes only when they are stored
    // or the user gives them up.
    while (!engine.SaveFilterRules(owned.get()))
        if (MailMessageBox(parent, kSaveFailedText, MB_RETRYCANCEL | MB_ICONWARNING) != IDRETRY)
            return false;
    return true;
}
