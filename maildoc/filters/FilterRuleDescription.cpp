/*
 * Builds the list of lines that puts a rule into words, with the wording taken from the string
 * table. DescribeFilterRule sets the order: the conditions, then the action, then the stop line.
 * The helpers report values they have no wording for with 0 or an empty string, and the caller
 * leaves those lines out, except that an unnamed field still gets its condition line.
 */
#include "maildoc/filters/FilterRuleDescription.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/comm/TextFormat.h"
#include "maileng/CFilterRule.h"
#include "maileng/CMailFolderTree.h"
#include "suite/CStringTable.h"

namespace {
const QString kIndent = QStringLiteral("   ");

QString FieldName(std::uint32_t field)
{
    // The whole header block has no name of its own.
    switch (field) {
    case FF_FROM:
        return CStringTable::Load(7605);
    case FF_TO_OR_CC:
        return CStringTable::Load(7606);
    case FF_SUBJECT:
        return CStringTable::Load(7607);
    case FF_BODY:
        return CStringTable::Load(7608);
    default:
        return {};
    }
}

std::uint32_t ComparisonTextId(std::uint32_t comparison)
{
    switch (comparison) {
    case FC_CONTAINS:
        return 7593;
    case FC_NOT_CONTAINS:
        return 7614;
    case FC_IN_ADDRESS_BOOK:
        return 7591;
    case FC_NOT_IN_ADDRESS_BOOK:
        return 7592;
    default:
        return 0;
    }
}

QString ActionLine(const CFilterAction& action)
{
    // A rule can point to a folder that cannot be looked up, so a fixed text stands in for the
    // name and the line is still shown.
    const auto folder = [&action] {
        QString name;
        return GetFilterFolderName(action.GetTargetFolderID(), name) ? name : CStringTable::Load(7629);
    };
    switch (action.GetAction()) {
    case FA_MOVE:
        return FormatString(7597, {folder()});
    case FA_COPY:
        return FormatString(7598, {folder()});
    case FA_DELETE:
        return CStringTable::Load(7599);
    case FA_FORWARD:
        return FormatString(7600, {action.GetText()});
    case FA_REPLY:
        return FormatString(7601, {action.GetText()});
    case FA_NOTHING:
        return CStringTable::Load(7602);
    default:
        return {};
    }
}
} // namespace

bool GetFilterFolderName(FolderID folder, QString& name)
{
    // Cleared first so that each failing return leaves the name empty, whatever the caller passed
    // in.
    name.clear();
    CMailFolderTree* tree = GetMailFolderTree();
    TFolderInfo info;
    if (!tree || folder == INVALID_FOLDER_ID || !tree->GetFolderInfo(folder, info))
        return false;
    name = QString::fromStdString(info.name);
    return true;
}

QStringList DescribeFilterRule(const CFilterRule& rule)
{
    // A rule with two described conditions, a move and the stop flag gives six lines: the all or
    // any heading, two conditions, the line that closes them, the action and the stop line.
    // Without conditions, text 7604 replaces the first four.
    QStringList lines;
    if (!rule.GetFirstConditionPosition()) {
        lines << CStringTable::Load(7604);
    } else {
        lines << CStringTable::Load(rule.AllConditionsMustBeTrue() ? 7594 : 7595);
        for (const CFilterCondition& c : rule.GetConditions())
            if (const std::uint32_t id = ComparisonTextId(c.GetComparison()))
                lines << kIndent + FormatString(id, {FieldName(c.GetField()), c.GetText()});
        lines << CStringTable::Load(7596);
    }
    // An action without wording yields an empty string, and the test avoids a line holding nothing
    // but the indent.
    if (const QString action = ActionLine(rule.GetAction()); !action.isEmpty())
        lines << kIndent + action;
    if (rule.StopIfActionTaken())
        lines << kIndent + CStringTable::Load(7603);
    return lines;
}
