/*
 * Fills the shared address-choice dialog with the addresses of people who have the same name, and
 * puts the typed text into the question in place of %s.
 */
#include "maildoc/frames/CMultipleMatchesFoundDlg.h"

#include "suite/CStringTable.h"

#include <QListWidget>

namespace {
constexpr std::uint32_t kQuestion = 7675;
constexpr std::uint32_t kChooseFirst = 7676;
} // namespace

CMultipleMatchesFoundDlg::CMultipleMatchesFoundDlg(const QString& typedText,
                                                   const std::vector<CPerson>& matches, QWidget* parent)
    : CAddressChoiceDlg({kDialogId, kScriptName, QStringLiteral("Address Verification"),
                         CStringTable::Load(kQuestion).replace(QLatin1String("%s"), typedText), IDC_TEXT,
                         IDC_LIST, kChooseFirst},
                        parent)
{
    // TakeLine uses the list row as an index into m_lines, so both must be filled in the same
    // order.
    for (const CPerson& p : matches) {
        m_lines.push_back({QString::fromStdString(p.GetAddress()), p.GetPersonID()});
        new QListWidgetItem(m_lines.back().text, GetList());
    }
}
