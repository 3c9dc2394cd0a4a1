/*
 * Asks for a display name and an e-mail address and closes with OK only when both pass the checks.
 * The constructor builds the form, and accept() runs TryOk(), which hands the edits' texts to
 * CheckPerson() and copies the trimmed results into the members the getters return. Those members
 * stay empty until a check has passed, so the getters are of use only after DoModal() has returned
 * IDOK.
 */
#include "maildoc/people/CEditPersonDlg.h"

#include "maildoc/base/MailMessageBox.h"
#include "maileng/CPersonList.h"
#include "suite/VMessageBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
QLabel* Hint(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setEnabled(false); // drawn gray: an example, not a value
    return label;
}
} // namespace

CEditPersonDlg::CEditPersonDlg(const QString& caption, const QString& displayName, const QString& address,
                               QWidget* parent)
    : CVDialog(kDialogId, parent), m_nameEdit(new QLineEdit(displayName, this)),
      m_addressEdit(new QLineEdit(address, this))
{
    setObjectName(QLatin1String(kScriptName));
    setWindowTitle(caption);
    SetHelpInfo(QStringLiteral("MAILBOX.HLP"), kDialogId);
    SetControlId(m_nameEdit, IDC_DISPLAY_NAME);
    SetControlId(m_addressEdit, IDC_ADDRESS);
    m_nameEdit->setObjectName(QStringLiteral("name"));
    m_addressEdit->setObjectName(QStringLiteral("address"));
    EnableToolTips(true);
    m_nameEdit->setMinimumWidth(280);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Display Name:"), m_nameEdit);
    form->addRow(QString(), Hint(QStringLiteral("For example: Jane Miller"), this));
    form->addRow(QStringLiteral("E-mail Address:"), m_addressEdit);
    form->addRow(QString(), Hint(QStringLiteral("For example: jane.miller@example.com"), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CEditPersonDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CEditPersonDlg::reject);
    form->addRow(buttons);
}

// The first failing check decides the id, and the name is checked before the address. A name of
// only spaces trims to nothing and gives 7638 with the address neither trimmed nor looked at.
// TryOk() relies on 7638 and 7644 being the name's refusals.
std::uint32_t CEditPersonDlg::CheckPerson(QString& displayName, QString& address)
{
    displayName = displayName.trimmed();
    if (displayName.isEmpty())
        return 7638;
    if (!CPersonList::IsValidName(displayName.toStdString()))
        return 7644;
    address = address.trimmed();
    if (address.isEmpty())
        return 7639;
    const std::string utf8 = address.toStdString();
    if (!CPersonList::AddressContainsNoDisallowedCharacters(utf8))
        return 7696;
    if (!CPersonList::AddressIsValidInternetAddress(utf8))
        return 7645;
    return 0;
}

bool CEditPersonDlg::TryOk()
{
    QString name = m_nameEdit->text();
    QString address = m_addressEdit->text();
    if (const std::uint32_t refusal = CheckPerson(name, address)) {
        MailMessageBox(this, refusal, MB_OK | MB_ICONWARNING);
        // Back to the field at fault, as the user would go to correct it.
        (refusal == 7638 || refusal == 7644 ? m_nameEdit : m_addressEdit)->setFocus();
        return false;
    }
    m_name = name;
    m_address = address;
    return true;
}

// The base accept() is not called, so a refused person leaves the dialog open with what was typed.
void CEditPersonDlg::accept()
{
    if (TryOk())
        done(IDOK);
}

int CEditPersonDlg::DoModal()
{
    // Whatever way the dialog was closed, callers see one of two values.
    return exec() == IDOK ? IDOK : IDCANCEL;
}
