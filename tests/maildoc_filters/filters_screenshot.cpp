// Not a test: draws the filter editor over a few rules and each page of the rule wizard offscreen
// into pictures (<out>-editor.png, <out>-conditions.png, <out>-action.png, <out>-verify.png).
// Run it through tests/run-test.sh so the profile lives in a private folder.

#include "FilterTestFixture.h"
#include "maildoc/filters/CFilterEditorDlg.h"
#include "maildoc/filters/CFilterRuleWizard.h"
#include "maildoc/filters/CFilterRuleWizardActionPage.h"
#include "maildoc/filters/CFilterRuleWizardConditionPage.h"

#include <QCheckBox>
#include <QLineEdit>

using namespace FilterTest;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("filters");
    TestHost host;
    if (!StartComponent("shot"))
        return 1;
    const std::uint32_t lists = CreateFolder("Mailing lists");
    std::unique_ptr<CFilterRules> rules = WorkingCopy();
    rules->AddRule(MakeRule("Newsletters to their folder", FRS_ENABLED, {FA_MOVE, lists, {}}));
    rules->AddRule(
        MakeRule("Forward invoices", FRS_DISABLED, {FA_FORWARD, INVALID_FOLDER_ID, "books@example.org"}));
    rules->AddRule(MakeRule("Old project mail", FRS_NEEDS_FOLDER, {FA_MOVE, 4242, {}}));
    int rc = 0;
    {
        CFilterEditorDlg dlg(rules.get());
        dlg.show();
        dlg.GetListCtrl()->SelectRow(2);
        app.processEvents();
        rc |= dlg.grab().save(out + "-editor.png") ? 0 : 2;
    }
    {
        CFilterRule rule = *rules->GetRules().back();
        rule.SetRuleName("Newsletters to their folder");
        rule.SetStopIfActionTaken(false);
        rule.AddCondition({FT_USER, FF_FROM, FC_IN_ADDRESS_BOOK, {}});
        CFilterRuleWizard wizard(&rule);
        wizard.show(); // at the size it gives itself
        app.processEvents();
        rc |= wizard.grab().save(out + "-conditions.png") ? 0 : 2;
        MessageBoxScript::Push(IDOK); // the folder of this rule is gone
        wizard.next();
        app.processEvents();
        rc |= wizard.grab().save(out + "-action.png") ? 0 : 2;
        DialogScript::Push(QStringLiteral("SelectFolderDlg"), IDOK, {{QStringLiteral("folder"), lists}});
        wizard.GetActionPage()->OnBrowseFolder(false);
        wizard.next();
        app.processEvents();
        rc |= wizard.grab().save(out + "-verify.png") ? 0 : 2;
    }
    StopComponent();
    return rc;
}
