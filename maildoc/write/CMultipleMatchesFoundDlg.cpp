/*
 * Lets the user pick one address out of several people who match a typed name. The constructor
 * fills m_lines and the list widget in the same order, so a list row is also an index into
 * m_lines. The OK button, a double click and a scripted answer all end in TryOk, which stores
 * m_choice or refuses. DoModal uses a scripted answer if one is waiting and otherwise runs the
 * dialog.
 */
#include "CMultipleMatchesFoundDlg.h"

#include "MailMessageBox.h"

#include "suite/CStringTable.h"
#include "suite/DialogScript.h"
#include "suite/VMessageBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr std::uint32_t kQuestion = 7675;
constexpr std::uint32_t kChooseFirst = 7676;
}  // namespace

CMultipleMatchesFoundDlg::CMultipleMatchesFoundDlg(const QString& typedText, const std::vector<CPerson>& matches,
                                                   QWidget* parent)
    : CVDialog(kDialogId, parent), m_list(new QListWidget(this))
{
    setObjectName(QLatin1String(kScriptName));
    setWindowTitle(QStringLiteral("Address Verification"));
    SetHelpInfo(QStringLiteral("MAILBOX.HLP"), kDialogId);
    auto* text = new QLabel(CStringTable::Load(kQuestion).replace(QLatin1String("%s"), typedText), this);
    text->setWordWrap(true);
    // The label contains what the user typed; with automatic format detection, text such as <b>
    // could be shown as markup.
    text->setTextFormat(Qt::PlainText);
    SetControlId(m_list, IDC_LIST);
    EnableToolTips(true);
    text->setProperty("controlId", IDC_TEXT);
    for (const CPerson& p : matches) {
        m_lines.push_back({QString::fromStdString(p.GetAddress()), p.GetPersonID()});
        auto* item = new QListWidgetItem(m_lines.back().text, m_list);
        item->setData(Qt::UserRole, p.GetPersonID());
    }
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setCurrentRow(-1);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CMultipleMatchesFoundDlg::accept);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CMultipleMatchesFoundDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CMultipleMatchesFoundDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    resize(360, 260);
}

bool CMultipleMatchesFoundDlg::TryOk()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        MailMessageBox(this, kChooseFirst, MB_OK | MB_ICONWARNING);
        return false;
    }
    // Holds only while the list stays in insertion order: row 2 must be m_lines[2], so sorting the
    // widget would return the wrong person.
    m_choice = m_lines[static_cast<std::size_t>(m_list->row(selected.front()))];
    return true;
}

void CMultipleMatchesFoundDlg::accept()
{
    // Closing with done(IDOK) makes exec() return the value that DoModal compares against.
    if (TryOk())
        done(IDOK);
}

int CMultipleMatchesFoundDlg::DoModal()
{
    DialogScript::NoteAsked(QLatin1String(kScriptName));
    DialogScript::Answer answer;
    if (!DialogScript::Take(QLatin1String(kScriptName), answer))
        return exec() == IDOK ? IDOK : IDCANCEL;
    // An OK without a usable row shows the warning and takes the next answer: a script of "OK, no
    // row" then "OK, row 1" warns once and returns the second line. When the answers run out the
    // result is IDCANCEL, so a script does not end up waiting for a user.
    for (;;) {
        if (answer.result != IDOK)
            return IDCANCEL;
        // Clears the pick of an earlier round, which would otherwise count for an answer that
        // names no row.
        m_list->clearSelection();
        if (answer.values.contains(QStringLiteral("row")))
            if (QListWidgetItem* item = m_list->item(answer.values.value(QStringLiteral("row")).toInt()))
                item->setSelected(true);
        if (TryOk())
            return IDOK;
        if (!DialogScript::Take(QLatin1String(kScriptName), answer))
            return IDCANCEL;
    }
}
