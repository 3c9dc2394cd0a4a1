#pragma once
// What the filter tests share: the component on a real engine profile (so rules go through the
// engine's own database), rules made in a line, the editor's rows, and a driver for modal windows.

#include "ComponentStart.h"
#include "ModalTestHelpers.h"
#include "TestHost.h"
#include "config/CMail.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/filters/CFilterRuleListCtrl.h"
#include "maildoc/shell/MailDocComponent.h"
#include "maileng/CFilterRules.h"
#include "maileng/CMailEngine.h"
#include "maileng/CMailFolderTree.h"
#include "suite/CProfileReg.h"
#include "suite/DialogScript.h"
#include "suite/VFileDialog.h"
#include "suite/VMessageBox.h"
#include "suite/VTips.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>

namespace FilterTest {

using ModalTest::AskedTexts;
using ModalTest::WhenModalOpens;

inline bool StartComponent(const std::string& profile)
{
    SetVTipsEnabled(false);
    return StartComponentOnProfile(profile) && GetMailEngine().GetFilterRules() != nullptr;
}

inline void StopComponent()
{
    MailDocComponent::ShutdownDocComponent();
    MessageBoxScript::Clear();
    MessageBoxScript::ClearAsked();
    DialogScript::Clear();
    FileDialogScript::Clear();
}

// The editor's working copy, as the windows that open it get one.
inline std::unique_ptr<CFilterRules> WorkingCopy()
{
    CFilterRules* rules = nullptr;
    if (!GetMailEngine().OpenFilterRules(rules))
        return nullptr;
    return std::unique_ptr<CFilterRules>(rules);
}

inline CFilterRule MakeRule(const std::string& name, std::uint32_t state = FRS_ENABLED,
                            const CFilterAction& action = CFilterAction(FA_NOTHING, INVALID_FOLDER_ID, {}))
{
    CFilterRule rule;
    rule.SetRuleName(name);
    rule.SetState(state);
    rule.AddCondition({FT_USER, FF_SUBJECT, FC_CONTAINS, name});
    rule.SetAction(action);
    return rule;
}

// The profile's rules as the engine keeps them now (and stores them in its database).
inline QStringList SavedNames()
{
    QStringList names;
    for (const auto& rule : GetMailEngine().GetFilterRules()->GetRules())
        names << QString::fromStdString(rule->GetRuleName());
    return names;
}

inline QStringList Names(const CFilterRuleListCtrl* list)
{
    QStringList names;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        names << list->topLevelItem(row)->text(0);
    return names;
}

inline std::uint32_t CreateFolder(const std::string& name)
{
    CMailFolderTree* tree = GetMailFolderTree();
    const TFolderInfo* info = nullptr;
    return tree->CreateNewFolder(tree->GetRootFolderID(), name, &info) && info ? info->id : INVALID_FOLDER_ID;
}

} // namespace FilterTest
