/*
 * Offers similar people for a name that was not found, and ends with one CPerson in m_choice,
 * whichever way it was reached. Picking a row copies it from m_similar; Add New fills it from the
 * person dialog after the address book has accepted the entry.
 */
#include "maildoc/frames/CSuggestionsDlg.h"

#include "maildoc/people/CEditPersonDlg.h"
#include "maileng/CPersonList.h"
#include "suite/CStringTable.h"
#include "suite/VMessageBox.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>

namespace {
constexpr std::uint32_t kExplanation = 7678;
constexpr std::uint32_t kChooseFirst = 7679;
constexpr std::uint32_t kAddCaption = 7584;
} // namespace

CSuggestionsDlg::CSuggestionsDlg(const QString& typedText, const std::vector<CPerson>& similar,
                                 CPersonList* book, QWidget* parent)
    : CAddressChoiceDlg({kDialogId, kScriptName, QStringLiteral("Name Not Found"),
                         CStringTable::Load(kExplanation).replace(QLatin1String("%s"), typedText), IDC_TEXT,
                         IDC_LIST, kChooseFirst},
                        parent),
      m_typed(typedText), m_similar(similar), m_book(book)
{
    // One row for each person, in the order of m_similar, because TakeLine uses the row as its
    // index.
    for (const CPerson& p : m_similar)
        new QListWidgetItem(QStringLiteral("%1 (%2)").arg(QString::fromStdString(p.GetDisplayName()),
                                                          QString::fromStdString(p.GetAddress())),
                            GetList());
    QPushButton* addNew = Buttons()->addButton(QStringLiteral("Add New"), QDialogButtonBox::ActionRole);
    SetControlId(addNew, IDC_ADD_NEW);
    // The button has the action role, which does not close a dialog by itself, so done is called
    // here and only after success.
    connect(addNew, &QPushButton::clicked, this, [this] {
        if (OnAddNew())
            done(IDOK);
    });
}

bool CSuggestionsDlg::OnAddNew()
{
    // Without an address book there is nowhere to store the entry, so the person dialog is not
    // even shown.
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
    // Built only after AddPerson succeeded, with the id it filled in, so a failed attempt leaves
    // m_choice unchanged.
    m_choice = CPerson(id, name, address);
    return true;
}
