/*
 * Offers people similar to a typed name, or lets the user create a new address-book entry. The
 * candidates are copied into m_similar and listed in the same order, so a list row is an index
 * into it. TryOk takes a picked row and OnAddNew a new entry; both set m_choice before the dialog
 * ends with IDOK, and return false to keep it open. DoModal drives the same two functions from
 * scripted answers when there are any.
 */
#include "CSuggestionsDlg.h"

#include "MailMessageBox.h"
#include "people/CEditPersonDlg.h"

#include "maileng/CPersonList.h"
#include "suite/CStringTable.h"
#include "suite/DialogScript.h"
#include "suite/VMessageBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr std::uint32_t kExplanation = 7678;
constexpr std::uint32_t kChooseFirst = 7679;
constexpr std::uint32_t kAddCaption = 7584;
}  // namespace

CSuggestionsDlg::CSuggestionsDlg(const QString& typedText, const std::vector<CPerson>& similar, CPersonList* book,
                                 QWidget* parent)
    : CVDialog(kDialogId, parent), m_typed(typedText), m_similar(similar), m_book(book),
      m_list(new QListWidget(this))
{
    setObjectName(QLatin1String(kScriptName));
    setWindowTitle(QStringLiteral("Name Not Found"));
    SetHelpInfo(QStringLiteral("MAILBOX.HLP"), kDialogId);
    auto* text = new QLabel(CStringTable::Load(kExplanation).replace(QLatin1String("%s"), typedText), this);
    text->setWordWrap(true);
    // Keeps typed characters such as < and > literal instead of letting the label read them as
    // markup.
    text->setTextFormat(Qt::PlainText);
    text->setProperty("controlId", IDC_TEXT);
    SetControlId(m_list, IDC_LIST);
    // Each item is created with m_list as its parent, which appends it and makes the list its
    // owner. The two-argument arg() fills both places in one pass, so a display name that itself
    // contains "%2" is not expanded.
    for (const CPerson& p : m_similar)
        new QListWidgetItem(QStringLiteral("%1 (%2)").arg(QString::fromStdString(p.GetDisplayName()),
                                                          QString::fromStdString(p.GetAddress())),
                            m_list);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setCurrentRow(-1);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CSuggestionsDlg::accept);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* addNew = buttons->addButton(QStringLiteral("Add New"), QDialogButtonBox::ActionRole);
    SetControlId(addNew, IDC_ADD_NEW);
    // A button with ActionRole triggers neither accepted nor rejected, so it needs a connection of
    // its own. If OnAddNew fails, the dialog stays open.
    connect(addNew, &QPushButton::clicked, this, [this] {
        if (OnAddNew())
            done(IDOK);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &CSuggestionsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSuggestionsDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    resize(420, 280);
}

bool CSuggestionsDlg::OnAddNew()
{
    // Without an address book there is nowhere to put an entry, so the person dialog is not even
    // shown.
    if (!m_book)
        return false;
    CEditPersonDlg dlg(CStringTable::Load(kAddCaption), m_typed, QString(), this);
    if (dlg.DoModal() != IDOK)
        return false;
    PersonID id = INVALID_PERSON_ID;
    const std::string name = dlg.GetDisplayName().toStdString();
    const std::string address = dlg.GetAddress().toStdString();
    // A refused entry leaves the dialog open: the user can pick a suggestion or cancel instead.
    if (!m_book->AddPerson(name, address, id))
        return false;
    // Built from what the person dialog returned, not from m_typed, since the user may have
    // changed the name there. The id is the one AddPerson left in its last argument.
    m_choice = CPerson(id, name, address);
    return true;
}

bool CSuggestionsDlg::TryOk()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        MailMessageBox(this, kChooseFirst, MB_OK | MB_ICONWARNING);
        return false;
    }
    // Copies the whole person, so the choice does not depend on the list widget afterwards.
    m_choice = m_similar[static_cast<std::size_t>(m_list->row(selected.front()))];
    return true;
}

void CSuggestionsDlg::accept()
{
    if (TryOk())
        done(IDOK);
}

int CSuggestionsDlg::DoModal()
{
    DialogScript::NoteAsked(QLatin1String(kScriptName));
    DialogScript::Answer answer;
    if (!DialogScript::Take(QLatin1String(kScriptName), answer))
        return exec() == IDOK ? IDOK : IDCANCEL;
    // Each round handles one answer. "addNew" wins over "row" when both are given, and a failed
    // attempt of either kind moves on to the next answer; with none left the result is IDCANCEL.
    for (;;) {
        if (answer.result != IDOK)
            return IDCANCEL;
        if (answer.values.value(QStringLiteral("addNew")).toBool()) {
            if (OnAddNew())
                return IDOK;
        } else {
            m_list->clearSelection();
            // The default of -1 matters: item(-1) is null and nothing gets selected, whereas a
            // missing value read as 0 would pick the first line.
            if (QListWidgetItem* item = m_list->item(answer.values.value(QStringLiteral("row"), -1).toInt()))
                item->setSelected(true);
            if (TryOk())
                return IDOK;
        }
        if (!DialogScript::Take(QLatin1String(kScriptName), answer))
            return IDCANCEL;
    }
}
